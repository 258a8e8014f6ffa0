#!/usr/bin/env bash
# Runs a command inside a real headless sway (wlroots) compositor with two outputs.
#
#   tests/harness/sway-session.sh CMD [ARGS...]
#
# - sway refuses to run as root: as root, the unprivileged user ${ORVANE_TEST_USER:-orvane-test}
#   is created when missing (useradd), and sway and CMD run as that user (setpriv).
#   Run as an ordinary user, both run as that user.
# - A fresh 0700 XDG_RUNTIME_DIR owned by that user; sway with WLR_BACKENDS=headless,
#   WLR_LIBINPUT_NO_DEVICES=1, WLR_RENDERER=pixman and two outputs (HEADLESS-1 1280x720,
#   HEADLESS-2 1024x768; `swaymsg create_output` adds the second when needed).
# - Waits, with a deadline, until swaymsg answers and both outputs exist; exports
#   WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR, XDG_CURRENT_DESKTOP=sway and
#   XDG_SESSION_TYPE=wayland (DISPLAY unset), runs CMD, stops sway and exits with CMD's
#   status. sway's log is printed when something fails.
# - CMD must be readable and runnable by that user (the build tree usually is).
# - Exits 77 (ctest SKIP_RETURN_CODE) only when sway is not installed.
set -u

session_name=sway-session
server_name=sway
server_log_tail=200
# shellcheck source-path=SCRIPTDIR source=session-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/session-common.sh" || exit 1

session_need_command $#
session_require sway sway swaymsg

session_test_user

session_begin sway sway.log
runtime_dir=$session_dir
chown "$uid:$gid" "$runtime_dir"

cat >"$runtime_dir/config" <<'CONFIG'
output HEADLESS-1 resolution 1280x720 position 0 0
output HEADLESS-2 resolution 1024x768 position 1280 0
CONFIG
chown "$uid:$gid" "$runtime_dir/config" "$runtime_dir"

session_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK
  HOME="$runtime_dir" XDG_RUNTIME_DIR="$runtime_dir" XDG_CONFIG_HOME="$runtime_dir"
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2)

"${as_user[@]}" "${session_env[@]}" sway -c "$runtime_dir/config" >"$server_log" 2>&1 &
server_pid=$!

swaymsg_as_user() {
  "${as_user[@]}" env SWAYSOCK="$swaysock" swaymsg "$@"
}

# A probe: sets swaysock once sway's IPC socket exists and answers.
sway_answers() {
  local s
  for s in "$runtime_dir"/sway-ipc.*.sock; do
    [ -S "$s" ] && swaysock="$s"
  done
  [ -n "$swaysock" ] && swaymsg_as_user -t get_outputs >/dev/null 2>&1
}

count_outputs() {
  swaymsg_as_user -t get_outputs -r | grep -c '"name": "HEADLESS-'
}
has_two_outputs() { [ "$(count_outputs)" -ge 2 ]; }

swaysock=
session_wait_until "${ORVANE_SWAY_TIMEOUT:-30}" sway_answers ||
  session_fail "sway did not answer on its IPC socket"

if ! has_two_outputs; then
  swaymsg_as_user create_output >/dev/null
fi
session_wait_until 5 has_two_outputs || session_fail "sway has fewer than two outputs"

session_wait_until 5 wayland_socket_in "$runtime_dir" || session_fail "sway made no Wayland socket"

session_user_command "$@"

"${as_user[@]}" env -u DISPLAY "${sanitizer_env[@]}" HOME="$runtime_dir" XDG_RUNTIME_DIR="$runtime_dir" \
  XDG_CONFIG_HOME="$runtime_dir" WAYLAND_DISPLAY="$wayland_socket" SWAYSOCK="$swaysock" \
  XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland "${command[@]}"
session_finish $? "$@"
