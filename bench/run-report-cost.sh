#!/usr/bin/env bash
# Orvane's CPU per sensor report with 1, 4, 16 and 64 simulated sensors reporting
# once a second, in a real window under Xvfb. Builds a Release tree in
# build-bench first. Usage:
#   bash bench/run-report-cost.sh [--seconds N] [--counts 1,4,16,64]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ORVANE_BENCH_BUILD:-build-bench}
echo "bench: building Orvane (Release) in $build ..."
mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF &&
       cmake --build "$build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target orvane orvane-sim-sensor
     } >"$build/bench-build.log" 2>&1; then
  tail -n 40 "$build/bench-build.log"
  echo "bench: the build failed (whole log: $build/bench-build.log)" >&2
  exit 1
fi

echo "bench: starting Xvfb and the sensors ..."
exec env QT_QPA_PLATFORM=xcb bash tests/harness/xvfb-session.sh \
  /usr/bin/python3 bench/report_cost/report_cost.py --bindir "$PWD/$build/bin" "$@"
