#!/usr/bin/env bash
# Runs a command against a private Xvfb X server with RandR.
#
#   tests/harness/xvfb-session.sh CMD [ARGS...]
#
# - Starts `Xvfb -displayfd ... -screen 0 ${ORVANE_XVFB_SCREEN:-1280x1024x24} +extension RANDR
#   -nolisten tcp -noreset` (no reset when the last client leaves, which would refuse
#   the next connection for a moment); Xvfb picks a free display number itself and reports it when ready.
# - Exports DISPLAY=:N and XDG_SESSION_TYPE=x11 (WAYLAND_DISPLAY is unset), runs CMD,
#   stops Xvfb and exits with CMD's status. Xvfb's log is printed when something fails.
# - Exits 77 (ctest SKIP_RETURN_CODE) only when Xvfb is not installed.
set -u

session_name=xvfb-session
server_name=Xvfb
# shellcheck source-path=SCRIPTDIR source=session-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/session-common.sh" || exit 1

session_need_command $#
session_require Xvfb Xvfb

session_begin xvfb xvfb.log
work_dir=$session_dir

mkfifo "$work_dir/displayfd"
Xvfb -displayfd 3 -screen 0 "${ORVANE_XVFB_SCREEN:-1280x1024x24}" +extension RANDR -nolisten tcp -noreset \
  3>"$work_dir/displayfd" >"$server_log" 2>&1 &
server_pid=$!

number=
if ! read -r -t "${ORVANE_XVFB_TIMEOUT:-30}" number <"$work_dir/displayfd" || [ -z "$number" ]; then
  session_fail "Xvfb did not report a display number"
fi

export DISPLAY=":$number"
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY

"$@"
session_finish $? "$@"
