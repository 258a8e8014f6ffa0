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

build=${ORVANE_BENCH_BUILD:-build-bench}
echo "bench: building Orvane (Release) in $build ..."
mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF &&
       cmake --build "$build" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --target orvane orvane-sim-sensor
     } >"$build/bench-build.log" 2>&1; then
  tail -n 40 "$build/bench-build.log"
  echo "bench: the build failed (whole log: $build/bench-build.log)" >&2
  exit 1
fi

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
