#!/usr/bin/env bash
# Times one orientation change on a headless GNOME compositor: Orvane's own
# share, end to end from the sensor's write to MonitorsChanged, and the same
# change made the way auto-rotate scripts make it (two gdbus calls), and the
# floor: one bare ApplyMonitorsConfig from the benchmark itself.
# Builds a Release tree in build-bench first. With --ble the sensor is a saved
# Bluetooth LE sensor behind the BlueZ double. Usage:
#   bash bench/run-rotation-latency.sh [--ble] [--turns N]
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
exec bash tests/harness/gnome-session.sh "${ble_session[@]}" \
  /usr/bin/python3 bench/rotation_latency/rotation_latency.py --bindir "$PWD/$build/bin" "$@"
