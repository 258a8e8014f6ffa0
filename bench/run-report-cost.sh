#!/usr/bin/env bash
# Orvane's CPU per sensor report with 1, 4, 16 and 64 simulated sensors reporting
# once a second, in a real window: under Xvfb, or with --wayland in a headless
# GNOME compositor with one monitor. Builds a Release tree in build-bench first.
# Usage:
#   bash bench/run-report-cost.sh [--wayland] [--seconds N] [--counts 1,4,16,64] [--perf FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

wayland=0
if [ "${1:-}" = "--wayland" ]; then
  wayland=1
  shift
fi

source bench/build-release.sh
bench_build_release 6 orvane orvane-sim-sensor

export PYTHONPATH="$PWD/tests/python${PYTHONPATH:+:$PYTHONPATH}"
command=(/usr/bin/python3 bench/report_cost/report_cost.py --bindir "$PWD/$build/bin" "$@")
if [ "$wayland" = 1 ]; then
  echo "bench: starting a headless GNOME compositor and the sensors ..."
  # One monitor: the linked sensor holds it, so every reporting sensor is unlinked.
  exec env QT_QPA_PLATFORM=wayland ORVANE_MUTTER_MONITORS=1280x720 \
    bash tests/harness/gnome-session.sh "${command[@]}"
fi
echo "bench: starting Xvfb and the sensors ..."
exec env QT_QPA_PLATFORM=xcb bash tests/harness/xvfb-session.sh "${command[@]}"
