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

log() { echo "xvfb-session: $*" >&2; }

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  log "Xvfb is not installed; skipping"
  exit 77
fi

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/orvane-xvfb.XXXXXX") || exit 1
xvfb_log="$work_dir/xvfb.log"
xvfb_pid=

cleanup() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

print_log() {
  echo "---- Xvfb log ----" >&2
  cat "$xvfb_log" >&2 2>/dev/null
  echo "---- end of Xvfb log ----" >&2
}

mkfifo "$work_dir/displayfd"
Xvfb -displayfd 3 -screen 0 "${ORVANE_XVFB_SCREEN:-1280x1024x24}" +extension RANDR -nolisten tcp -noreset \
  3>"$work_dir/displayfd" >"$xvfb_log" 2>&1 &
xvfb_pid=$!

number=
if read -r -t "${ORVANE_XVFB_TIMEOUT:-30}" number <"$work_dir/displayfd" && [ -n "$number" ]; then
  :
else
  log "Xvfb did not report a display number"
  print_log
  exit 1
fi

export DISPLAY=":$number"
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY

"$@"
status=$?
if [ $status -ne 0 ]; then
  log "'$*' exited with $status"
  print_log
fi
exit $status
