#!/usr/bin/env bash
# Orvane's CPU per sensor report with 1, 4, 16 and 64 simulated sensors reporting
# once a second, in a real window: under Xvfb, or with --wayland in a headless
# GNOME compositor with one monitor. Builds a Release tree in build-bench first.
# --spread: 32 and 128 sensors reporting 10 times a second each, at their own
# moments; the main thread's CPU per 100 ms tick and the ratio. --against REV
# also builds the commit REV (in build-bench-REV) and measures it in turns.
# Usage:
#   bash bench/run-report-cost.sh [--wayland] [--seconds N] [--counts 1,4,16,64] [--perf FILE]
#   bash bench/run-report-cost.sh --spread [--against REV] [--rounds N] [--seconds N]
set -euo pipefail
cd "$(dirname "$0")/.."

wayland=0
if [ "${1:-}" = "--wayland" ]; then
  wayland=1
  shift
fi

against=
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

source bench/build-release.sh
bindirs=()
if [ -n "$against" ]; then
  # The other commit's tree, unpacked beside this one and built the same way.
  old_tree="$PWD/build-bench-$against/src"
  if [ ! -d "$old_tree" ]; then
    mkdir -p "$old_tree"
    git archive "$against" | tar -x -C "$old_tree"
  fi
  (cd "$old_tree" && build=../build && bench_build_release 6 orvane orvane-sim-sensor)
  bindirs+=(--bindir "$against=$PWD/build-bench-$against/build/bin")
fi
bench_build_release 6 orvane orvane-sim-sensor
bindirs+=(--bindir "this tree=$PWD/$build/bin")

export PYTHONPATH="$PWD/tests/python${PYTHONPATH:+:$PYTHONPATH}"
command=(/usr/bin/python3 bench/report_cost/report_cost.py "${bindirs[@]}" "${args[@]}")
if [ "$wayland" = 1 ]; then
  echo "bench: starting a headless GNOME compositor and the sensors ..."
  # One monitor: the linked sensor holds it, so every reporting sensor is unlinked.
  exec env QT_QPA_PLATFORM=wayland ORVANE_MUTTER_MONITORS=1280x720 \
    bash tests/harness/gnome-session.sh "${command[@]}"
fi
echo "bench: starting Xvfb and the sensors ..."
exec env QT_QPA_PLATFORM=xcb bash tests/harness/xvfb-session.sh "${command[@]}"
