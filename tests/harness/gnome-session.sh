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
#   XDG_SESSION_TYPE=wayland (DISPLAY is unset), runs CMD, stops mutter, and exits
#   with CMD's status. mutter's log is printed when CMD fails or mutter does not start.
# - Exits 77 (ctest SKIP_RETURN_CODE) only when mutter or dbus-run-session is not installed.
# Works as root; nothing else needs to run beforehand.
set -u

log() { echo "gnome-session: $*" >&2; }

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

if [ -z "${ORVANE_GNOME_SESSION_INNER:-}" ]; then
  for tool in mutter dbus-run-session gdbus; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      log "$tool is not installed; skipping"
      exit 77
    fi
  done
  # A bus of our own: the compositor's names never reach the caller's session.
  exec env ORVANE_GNOME_SESSION_INNER=1 dbus-run-session -- "$0" "$@"
fi
unset ORVANE_GNOME_SESSION_INNER

runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/orvane-gnome.XXXXXX") || exit 1
chmod 0700 "$runtime_dir"
mutter_log="$runtime_dir/mutter.log"
mutter_pid=

cleanup() {
  if [ -n "$mutter_pid" ] && kill -0 "$mutter_pid" 2>/dev/null; then
    kill -TERM "$mutter_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$mutter_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$mutter_pid" 2>/dev/null
    wait "$mutter_pid" 2>/dev/null
  fi
  rm -rf "$runtime_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

print_log() {
  echo "---- mutter log ($mutter_log) ----" >&2
  cat "$mutter_log" >&2 2>/dev/null
  echo "---- end of mutter log ----" >&2
}

monitors=()
for m in ${ORVANE_MUTTER_MONITORS:-1280x720 1024x768}; do
  monitors+=(--virtual-monitor "$m")
done

export XDG_RUNTIME_DIR="$runtime_dir"
unset DISPLAY WAYLAND_DISPLAY
mutter --wayland --headless --no-x11 "${monitors[@]}" >"$mutter_log" 2>&1 &
mutter_pid=$!

ready=0
deadline=$((SECONDS + ${ORVANE_MUTTER_TIMEOUT:-30}))
while [ $SECONDS -lt $deadline ]; do
  if ! kill -0 "$mutter_pid" 2>/dev/null; then
    log "mutter exited before it was ready"
    break
  fi
  if gdbus call --session --timeout 2 --dest org.gnome.Mutter.DisplayConfig \
      --object-path /org/gnome/Mutter/DisplayConfig \
      --method org.gnome.Mutter.DisplayConfig.GetCurrentState >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ $ready -ne 1 ]; then
  log "org.gnome.Mutter.DisplayConfig did not answer"
  print_log
  exit 1
fi

socket=
for _ in $(seq 50); do
  for s in "$runtime_dir"/wayland-*; do
    case "$s" in *.lock) continue ;; esac
    [ -S "$s" ] && socket=$(basename "$s") && break
  done
  [ -n "$socket" ] && break
  sleep 0.1
done
if [ -z "$socket" ]; then
  log "mutter made no Wayland socket in $runtime_dir"
  print_log
  exit 1
fi

export WAYLAND_DISPLAY="$socket"
export XDG_CURRENT_DESKTOP=GNOME
export XDG_SESSION_TYPE=wayland

"$@"
status=$?
if [ $status -ne 0 ]; then
  log "'$*' exited with $status"
  print_log
fi
exit $status
