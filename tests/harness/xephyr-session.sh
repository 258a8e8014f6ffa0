#!/usr/bin/env bash
# Runs a command against a private Xephyr X server, whose one output RandR can turn.
#
#   tests/harness/xephyr-session.sh CMD [ARGS...]
#
# - Starts a large Xvfb (`-screen 0 4000x3000x24`) to host Xephyr's window, then
#   `Xephyr -screen ${ORVANE_XEPHYR_SCREEN:-1024x768} +extension RANDR -nolisten tcp
#   -noreset` on it. Each server picks a free display number and reports it when
#   ready (-displayfd). Xephyr's screen may grow up to the host's size, so a turned
#   output fits (Xvfb alone refuses every turn: use xvfb-session.sh for that).
# - Exports DISPLAY=:N (Xephyr's) and XDG_SESSION_TYPE=x11 (WAYLAND_DISPLAY is unset),
#   runs CMD, stops both servers and exits with CMD's status. The servers' log is
#   printed when something fails.
# - Exits 77 (ctest SKIP_RETURN_CODE) only when Xvfb or Xephyr is not installed.
set -u

session_name=xephyr-session
server_name="Xephyr and Xvfb"
# shellcheck source-path=SCRIPTDIR source=session-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/session-common.sh" || exit 1

session_need_command $#
session_require Xvfb Xvfb
session_require Xephyr Xephyr

session_begin xephyr xephyr.log
work_dir=$session_dir
timeout=${ORVANE_XEPHYR_TIMEOUT:-30}

# start_x NAME ARGS...: starts an X server with -displayfd and sets number to its display.
start_x() {
  local fifo="$work_dir/displayfd-$1"
  shift
  mkfifo "$fifo"
  "$@" -displayfd 3 3>"$fifo" >>"$server_log" 2>&1 &
  started_pid=$!
  number=
  read -r -t "$timeout" number <"$fifo" && [ -n "$number" ]
}

start_x host Xvfb -screen 0 4000x3000x24 -nolisten tcp -noreset ||
  session_fail "Xvfb did not report a display number"
helper_pids+=("$started_pid")
host=":$number"

DISPLAY="$host" start_x nested Xephyr -screen "${ORVANE_XEPHYR_SCREEN:-1024x768}" +extension RANDR \
  -nolisten tcp -noreset || { server_pid=$started_pid; session_fail "Xephyr did not report a display number"; }
server_pid=$started_pid

export DISPLAY=":$number"
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY

"$@"
session_finish $? "$@"
