#!/usr/bin/env bash
# Times one orientation change on a headless GNOME compositor: Orvane's own
# share, end to end from the sensor's write to MonitorsChanged, and the same
# change made the way auto-rotate scripts make it (two gdbus calls), and the
# floor: one bare ApplyMonitorsConfig from the benchmark itself. Then Orvane's
# share on every display backend in the same run: mutter, KWin, phoc and Xephyr.
# Builds a Release tree in build-bench first. With --ble the sensor is a saved
# Bluetooth LE sensor behind the BlueZ double. Usage:
#   bash bench/run-rotation-latency.sh [--ble] [--turns N]
# (--ble applies to the GNOME part; --turns to both.)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/build-release.sh
bench_build_release 4 orvane orvane-sim-sensor

echo "bench: starting a headless GNOME compositor and timing the turns ..."
ble_session=()
for arg in "$@"; do
  if [ "$arg" = "--ble" ]; then
    ble_session=(bash tests/harness/bluez-session.sh)
    export ORVANE_SIM_SENSOR="$PWD/$build/bin/orvane-sim-sensor"
  fi
done
status=0
bash tests/harness/gnome-session.sh "${ble_session[@]}" \
  /usr/bin/python3 bench/rotation_latency/rotation_latency.py --bindir "$PWD/$build/bin" "$@" || status=$?

turns=()
while [ $# -gt 0 ]; do
  case $1 in
    --turns) turns=(--turns "$2"); shift 2 ;;
    *) shift ;;
  esac
done
echo
echo "bench: Orvane's share on each display backend ..."
PYTHONPATH="$PWD/tests/python${PYTHONPATH:+:$PYTHONPATH}" bash tests/harness/session-bus.sh \
  /usr/bin/python3 bench/rotation_latency/backend_share.py --bindir "$PWD/$build/bin" "${turns[@]}" || status=$?
exit "$status"
