#!/usr/bin/env bash
# Runs a command inside a real KDE Plasma compositor (kwin_wayland) with virtual outputs.
#
#   tests/harness/kwin-session.sh CMD [ARGS...]
#
# - Starts a private session bus (dbus-run-session), a fresh 0700 XDG_RUNTIME_DIR
#   that is also HOME (KWin writes its settings there), and `kwin_wayland --virtual
#   --output-count ${ORVANE_KWIN_OUTPUTS:-2} --no-lockscreen` (1024x768 each, side by
#   side) on the socket orvane-kwin, with QT_QPA_PLATFORM=offscreen.
# - kwin_wayland carries a file capability that containers refuse to exec: it runs
#   from a copy without it, under the same file name (KWin picks its platform
#   plugin by that name).
# - Waits, with a deadline, for the Wayland socket; exports WAYLAND_DISPLAY,
#   XDG_RUNTIME_DIR, XDG_CURRENT_DESKTOP=KDE and XDG_SESSION_TYPE=wayland (DISPLAY
#   unset), ORVANE_KWIN_PID_FILE (holds the running KWin's pid) and ORVANE_KWIN_START
#   (a script that starts KWin again on the same socket, for a test that kills it),
#   runs CMD, stops KWin and exits with CMD's status. KWin's log is printed when CMD
#   fails or KWin does not start.
# - Exits 77 (ctest SKIP_RETURN_CODE) only when kwin_wayland or dbus-run-session is
#   not installed. Works as root.
set -u

session_name=kwin-session
server_name=kwin_wayland
server_log_tail=200
# shellcheck source-path=SCRIPTDIR source=session-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/session-common.sh" || exit 1

session_need_command $#

if [ -z "${ORVANE_KWIN_SESSION_INNER:-}" ]; then
  session_require kwin_wayland kwin_wayland
  session_require dbus-run-session dbus-run-session
  # A bus of our own: KWin's names never reach the caller's session.
  exec env ORVANE_KWIN_SESSION_INNER=1 dbus-run-session -- "$0" "$@"
fi
unset ORVANE_KWIN_SESSION_INNER

session_begin kwin kwin.log
runtime_dir=$session_dir

mkdir "$runtime_dir/bin"
cp "$(command -v kwin_wayland)" "$runtime_dir/bin/kwin_wayland" || session_fail "cannot copy kwin_wayland"

socket=orvane-kwin
# A script that starts KWin in the background on that socket, so a test can kill it
# and start it again as a user's session would (ORVANE_KWIN_START); the running
# KWin's pid is in ORVANE_KWIN_PID_FILE.
pid_file="$runtime_dir/kwin.pid"
start_script="$runtime_dir/start-kwin.sh"
{
  printf '#!/bin/sh\n'
  printf 'cd %q || exit 1\n' "$runtime_dir"
  printf 'env -u DISPLAY -u WAYLAND_DISPLAY HOME=%q XDG_RUNTIME_DIR=%q XDG_CONFIG_HOME=%q QT_QPA_PLATFORM=offscreen' \
    "$runtime_dir" "$runtime_dir" "$runtime_dir/.config"
  printf ' %q' "$runtime_dir/bin/kwin_wayland" --virtual --output-count "${ORVANE_KWIN_OUTPUTS:-2}" \
    --no-lockscreen --socket "$socket"
  printf ' >>%q 2>&1 &\n' "$server_log"
  printf 'echo $! >%q\n' "$pid_file"
} >"$start_script"
chmod 0755 "$start_script"
# Whichever KWin runs at the end is the one to stop.
trap 'server_pid=$(cat "$pid_file" 2>/dev/null); session_cleanup' EXIT
"$start_script" || session_fail "cannot start kwin_wayland"
server_pid=$(cat "$pid_file")

socket_ready() { [ -S "$runtime_dir/$socket" ]; }
session_wait_until "${ORVANE_KWIN_TIMEOUT:-30}" socket_ready || session_fail "KWin made no Wayland socket"

export HOME="$runtime_dir"
export XDG_RUNTIME_DIR="$runtime_dir"
export WAYLAND_DISPLAY="$socket"
export XDG_CURRENT_DESKTOP=KDE
export XDG_SESSION_TYPE=wayland
export ORVANE_KWIN_START="$start_script"
export ORVANE_KWIN_PID_FILE="$pid_file"
unset DISPLAY

"$@"
session_finish $? "$@"
