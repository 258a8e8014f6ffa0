#!/usr/bin/env bash
# Builds Orvane and runs it. In a graphical session it simply starts Orvane.
# Without one (a server, a container, CI) it brings up a headless GNOME
# compositor with two virtual monitors and a simulated sensor, runs Orvane
# there, turns the sensor and prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh run
# Only what runs: no tests, no benchmarks.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"

if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
  exec build/bin/orvane "$@"
fi
echo "run: no graphical session here; running the headless demo instead"
bash scripts/bootstrap.sh demo
exec bash scripts/demo.sh
