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

log() { echo "sway-session: $*" >&2; }

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi
if ! command -v sway >/dev/null 2>&1 || ! command -v swaymsg >/dev/null 2>&1; then
  log "sway is not installed; skipping"
  exit 77
fi

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user="${ORVANE_TEST_USER:-orvane-test}"
  if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null 2>&1 || {
      log "cannot create the user $user"
      exit 1
    }
  fi
  uid=$(id -u "$user")
  gid=$(id -g "$user")
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
else
  uid=$(id -u)
  gid=$(id -g)
fi

runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/orvane-sway.XXXXXX") || exit 1
chmod 0700 "$runtime_dir"
chown "$uid:$gid" "$runtime_dir"
sway_log="$runtime_dir/sway.log"
sway_pid=

cleanup() {
  if [ -n "$sway_pid" ] && kill -0 "$sway_pid" 2>/dev/null; then
    kill -TERM "$sway_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$sway_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
  fi
  rm -rf "$runtime_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

print_log() {
  echo "---- sway log ----" >&2
  tail -n 200 "$sway_log" >&2 2>/dev/null
  echo "---- end of sway log ----" >&2
}

cat >"$runtime_dir/config" <<'CONFIG'
output HEADLESS-1 resolution 1280x720 position 0 0
output HEADLESS-2 resolution 1024x768 position 1280 0
CONFIG
chown "$uid:$gid" "$runtime_dir/config" "$runtime_dir"

session_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK
  HOME="$runtime_dir" XDG_RUNTIME_DIR="$runtime_dir" XDG_CONFIG_HOME="$runtime_dir"
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2)

"${as_user[@]}" "${session_env[@]}" sway -c "$runtime_dir/config" >"$sway_log" 2>&1 &
sway_pid=$!

swaysock=
ready=0
deadline=$((SECONDS + ${ORVANE_SWAY_TIMEOUT:-30}))
while [ $SECONDS -lt $deadline ]; do
  if ! kill -0 "$sway_pid" 2>/dev/null; then
    log "sway exited before it was ready"
    break
  fi
  for s in "$runtime_dir"/sway-ipc.*.sock; do
    [ -S "$s" ] && swaysock="$s"
  done
  if [ -n "$swaysock" ] && "${as_user[@]}" env SWAYSOCK="$swaysock" swaymsg -t get_outputs >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ $ready -ne 1 ]; then
  log "sway did not answer on its IPC socket"
  print_log
  exit 1
fi

count_outputs() {
  "${as_user[@]}" env SWAYSOCK="$swaysock" swaymsg -t get_outputs -r | grep -c '"name": "HEADLESS-'
}
if [ "$(count_outputs)" -lt 2 ]; then
  "${as_user[@]}" env SWAYSOCK="$swaysock" swaymsg create_output >/dev/null
fi
for _ in $(seq 50); do
  [ "$(count_outputs)" -ge 2 ] && break
  sleep 0.1
done
if [ "$(count_outputs)" -lt 2 ]; then
  log "sway has fewer than two outputs"
  print_log
  exit 1
fi

socket=
for s in "$runtime_dir"/wayland-*; do
  case "$s" in *.lock) continue ;; esac
  [ -S "$s" ] && socket=$(basename "$s") && break
done
if [ -z "$socket" ]; then
  log "sway made no Wayland socket"
  print_log
  exit 1
fi

"${as_user[@]}" env -u DISPLAY HOME="$runtime_dir" XDG_RUNTIME_DIR="$runtime_dir" \
  XDG_CONFIG_HOME="$runtime_dir" WAYLAND_DISPLAY="$socket" SWAYSOCK="$swaysock" \
  XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland "$@"
status=$?
if [ $status -ne 0 ]; then
  log "'$*' exited with $status"
  print_log
fi
exit $status
