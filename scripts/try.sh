#!/usr/bin/env bash
# Try Orvane without a sensor: one simulated Zenta sensor, plugged in as a
# USB-serial port, and Orvane linking it to your first display; then you turn
# the sensor by typing its orientation codes:
#
#   2 = the monitor turned 90°    1 = 180°    3 = 270°    4 = upright (0°)
#
#   scripts/try.sh               in your own graphical session if there is one
#                                (it turns your real display; 4 turns it back),
#                                else in a headless GNOME compositor it starts
#   scripts/try.sh --headless    always in a headless compositor, never on your screen
#   scripts/try.sh --codes "2 1 3 4"
#                                send these codes one after the other instead of
#                                asking, then turn the display upright and quit
#   scripts/try.sh --quit-running
#                                quit an Orvane that already runs in this session
#                                first (it is started again by you, not by this script)
#
# It uses its own settings folder and temporary files (your stored links and
# settings are never read or changed) and removes them at the end. Orvane runs
# once per session, so an Orvane that already runs must be quit first. Programs
# come from build/ (scripts/run.sh builds it), ORVANE_BUILD, or the installed
# package in /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

headless=false
quit_running=false
codes=
inside=false
while [ $# -gt 0 ]; do
  case $1 in
    --headless) headless=true ;;
    --quit-running) quit_running=true ;;
    --codes) codes=${2:?--codes needs a list such as "2 1 3 4"}; shift ;;
    --inside-session) inside=true ;;
    -h | --help) sed -n '2,/^[^#]/{/^#/!q;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "try: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
for code in $codes; do
  case $code in
    1 | 2 | 3 | 4) ;;
    *) echo "try: $code is not an orientation code: codes are 1, 2, 3 and 4 (see --help)" >&2; exit 2 ;;
  esac
done

find_build() {
  local dir
  for dir in "${ORVANE_BUILD:-}" "$repo/build" /usr; do
    if [ -n "$dir" ] && [ -x "$dir/bin/orvane" ] && [ -x "$dir/bin/orvane-sim-sensor" ]; then
      echo "$dir"
      return
    fi
  done
}

if ! $inside; then
  build=$(find_build)
  if [ -z "$build" ]; then
    echo "try: no Orvane build found; building one in build/ (as scripts/run.sh does) ..."
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF \
      -DORVANE_BENCH=OFF >/dev/null
    cmake --build build -j "$(nproc)"
    build=$repo/build
  fi
  export ORVANE_BUILD=$build
  args=()
  [ -n "$codes" ] && args+=(--codes "$codes")
  if ! $headless && { [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; }; then
    # An Orvane already running here would take our start as "come forward".
    if [ "$("$build/bin/orvane" --status >/dev/null 2>&1; echo $?)" = 0 ]; then
      if ! $quit_running; then
        echo "try: Orvane already runs in this session. Quit it first (its close button," >&2
        echo "     Ctrl+Q, or its tray menu), or run: scripts/try.sh --quit-running" >&2
        exit 1
      fi
      owner_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID com.kelvora.Orvane |
        sed -n -E 's/^\(uint32 ([0-9]+),\)$/\1/p')
      [ -n "$owner_pid" ] || { echo "try: could not find the running Orvane's process" >&2; exit 1; }
      echo "try: quitting the running Orvane (process $owner_pid) ..."
      kill -TERM "$owner_pid"
      for _ in $(seq 100); do
        "$build/bin/orvane" --status >/dev/null 2>&1 || break
        sleep 0.1
      done
    fi
    echo "try: in your graphical session; this turns your real first display (4 turns it back)"
    exec bash "$0" --inside-session "${args[@]}"
  fi
  echo "try: starting a headless GNOME compositor with two virtual monitors ..."
  # A private bus daemon run as root cannot raise its file limit: that notice is noise.
  exec bash tests/harness/gnome-session.sh bash "$repo/scripts/try.sh" --inside-session "${args[@]}" \
    2> >(grep -v --line-buffered "Failed to set fd limit" >&2)
fi

# --- inside the session ----------------------------------------------------------------
build=$ORVANE_BUILD
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-try.XXXXXX")
sim_pid=
orvane_pid=
turned=false
cleanup() {
  # Never leave the display turned: an interrupted run turns it upright first.
  if $turned && [ -n "$orvane_pid" ] && kill -0 "$orvane_pid" 2>/dev/null; then
    turn 4 >/dev/null || true
  fi
  exec 3>&- 2>/dev/null || true
  for pid in $orvane_pid $sim_pid; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in $orvane_pid $sim_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${ORVANE_TRY_KEEP_LOG:-}" ] && trap 'cp "$work/orvane.log" "$ORVANE_TRY_KEEP_LOG"; cleanup' EXIT
trap 'exit 130' INT TERM

mkfifo "$work/sim.in"
"$build/bin/orvane-sim-sensor" --uid 0x0A01 --edition 6 <"$work/sim.in" >"$work/sim.out" \
  2>"$work/sim.log" &
sim_pid=$!
exec 3>"$work/sim.in"
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
pty=$(head -n 1 "$work/sim.out")
[ -n "$pty" ] || { echo "try: the simulator gave no terminal:" >&2; cat "$work/sim.log" >&2; exit 1; }
bash scripts/fake-usb-sensor.sh "$work/root" plug "$pty" ttyUSB0 >/dev/null

mkdir -m 700 "$work/config"
platform=()
[ -z "${WAYLAND_DISPLAY:-}${DISPLAY:-}" ] && platform=(QT_QPA_PLATFORM=offscreen)
env "${platform[@]}" XDG_CONFIG_HOME="$work/config" ORVANE_SYSFS_ROOT="$work/root" \
  ORVANE_DEV_ROOT="$work/root" QT_FORCE_STDERR_LOGGING=1 \
  NO_AT_BRIDGE=1 "$build/bin/orvane" >"$work/orvane.log" 2>&1 </dev/null &
orvane_pid=$!
echo "try: Orvane runs (log: $work/orvane.log); it asks the sensor who it is about 5 s after"
echo "     the port appears, then links it to the first free display ..."
for _ in $(seq 400); do
  grep -q -E "takes free display|linked to display|stays unlinked" "$work/orvane.log" && break
  kill -0 "$orvane_pid" 2>/dev/null || { cat "$work/orvane.log" >&2; exit 1; }
  sleep 0.1
done
grep -q -E "takes free display|linked to display" "$work/orvane.log" ||
  { echo "try: the sensor was linked to no display:" >&2; cat "$work/orvane.log" >&2; exit 1; }
"$build/bin/orvane" --status || true

turn() {
  local before
  if [ "$1" = 4 ]; then turned=false; else turned=true; fi
  before=$(grep -c "Rotation of display\|sensors are disabled\|linked to no display" "$work/orvane.log" || true)
  echo "orient $1" >&3
  for _ in $(seq 100); do
    [ "$(grep -c "Rotation of display\|sensors are disabled\|linked to no display" "$work/orvane.log" || true)" -gt "$before" ] && break
    sleep 0.1
  done
  grep "orvane.rotation" "$work/orvane.log" | tail -n 1 | sed 's/^/    /'
}

if [ -n "$codes" ]; then
  for code in $codes; do
    echo "try: the sensor reports orientation $code"
    turn "$code"
  done
  if $turned; then
    echo "try: turning the display upright"
    turn 4
  fi
  "$build/bin/orvane" --status || true
  exit 0
fi

echo
echo "Type an orientation code and Enter: 2 = 90°, 1 = 180°, 3 = 270°, 4 = upright (0°)."
echo "s shows what Orvane sees (orvane --status); q (or Ctrl+D) turns the display upright and quits."
while read -r -p "code> " code; do
  case $code in
    1 | 2 | 3 | 4) turn "$code" ;;
    s) "$build/bin/orvane" --status || true ;;
    q) break ;;
    "") ;;
    *) echo "    codes are 1, 2, 3 and 4 (2 = 90°, 1 = 180°, 3 = 270°, 4 = 0°)" ;;
  esac
done
echo "try: turning the display upright and quitting"
turn 4 >/dev/null
