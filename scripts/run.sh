#!/usr/bin/env bash
# Builds Orvane and runs it. In a graphical session it simply starts Orvane.
# Without one (a server, a container, CI) it brings up a headless GNOME
# compositor with two virtual monitors and a simulated sensor, runs Orvane
# there, turns the sensor and prints what happened.
#
# Run it as yourself: only apt needs root, and scripts/bootstrap.sh asks sudo
# for that alone. Orvane's window is never started as root in your session.
set -euo pipefail
cd "$(dirname "$0")/.."

graphical=false
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
  graphical=true
fi
if $graphical && [ "$(id -u)" -eq 0 ]; then
  echo "run: not starting Orvane's window as root. Run scripts/run.sh as your own user;" >&2
  echo "     it asks sudo for installing packages only." >&2
  exit 1
fi

bash scripts/bootstrap.sh run
# Only what runs: no tests, no benchmarks.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"

if $graphical; then
  exec build/bin/orvane "$@"
fi
echo "run: no graphical session here; running the headless demo instead"
bash scripts/bootstrap.sh demo
exec bash scripts/demo.sh "$@"
