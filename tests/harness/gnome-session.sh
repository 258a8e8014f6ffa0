#!/usr/bin/env bash
# Runs a command inside a real headless GNOME compositor with two virtual monitors.
#
#   tests/harness/gnome-session.sh CMD [ARGS...]
#
# - Starts a private session bus (dbus-run-session) and a fresh 0700 XDG_RUNTIME_DIR.
# - Starts `mutter --wayland --headless --no-x11` with the virtual monitors
#   1280x720 and 1024x768 (change them with ORVANE_MUTTER_MONITORS="WxH WxH ...").
# - Waits, with a deadline, until org.gnome.Mutter.DisplayConfig answers GetCurrentState.
# - Exports WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XDG_CURRENT_DESKTOP=GNOME and
#   XDG_SESSION_TYPE=wayland (DISPLAY is unset) and ORVANE_MUTTER_PID (mutter's pid),
#   runs CMD, stops mutter, and exits
#   with CMD's status. mutter's log is printed when CMD fails or mutter does not start.
# - Exits 77 (ctest SKIP_RETURN_CODE) only when mutter or dbus-run-session is not installed.
# Works as root; nothing else needs to run beforehand.
set -u

session_name=gnome-session
server_name=mutter
# shellcheck source-path=SCRIPTDIR source=session-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/session-common.sh" || exit 1

session_need_command $#

if [ -z "${ORVANE_GNOME_SESSION_INNER:-}" ]; then
  for tool in mutter dbus-run-session gdbus; do
    session_require "$tool" "$tool"
  done
  # A bus of our own: the compositor's names never reach the caller's session.
  exec env ORVANE_GNOME_SESSION_INNER=1 dbus-run-session -- "$0" "$@"
fi
unset ORVANE_GNOME_SESSION_INNER

session_begin gnome mutter.log
runtime_dir=$session_dir

monitors=()
for m in ${ORVANE_MUTTER_MONITORS:-1280x720 1024x768}; do
  monitors+=(--virtual-monitor "$m")
done

export XDG_RUNTIME_DIR="$runtime_dir"
unset DISPLAY WAYLAND_DISPLAY
mutter --wayland --headless --no-x11 "${monitors[@]}" >"$server_log" 2>&1 &
server_pid=$!

display_config_answers() {
  gdbus call --session --timeout 2 --dest org.gnome.Mutter.DisplayConfig \
    --object-path /org/gnome/Mutter/DisplayConfig \
    --method org.gnome.Mutter.DisplayConfig.GetCurrentState >/dev/null 2>&1
}
session_wait_until "${ORVANE_MUTTER_TIMEOUT:-30}" display_config_answers ||
  session_fail "org.gnome.Mutter.DisplayConfig did not answer"
session_wait_until 5 wayland_socket_in "$runtime_dir" ||
  session_fail "mutter made no Wayland socket in $runtime_dir"

export WAYLAND_DISPLAY="$wayland_socket"
# A test may stop and continue the compositor (SIGSTOP, SIGCONT) to see Orvane cope.
export ORVANE_MUTTER_PID="$server_pid"
export XDG_CURRENT_DESKTOP=GNOME
export XDG_SESSION_TYPE=wayland

"$@"
session_finish $? "$@"
