#!/usr/bin/env bash
# Orvane's CPU per sensor report with 1, 4, 16 and 64 simulated sensors reporting
# once a second, in a real window under Xvfb. Builds a Release tree in
# build-bench first. Usage:
#   bash bench/run-report-cost.sh [--seconds N] [--counts 1,4,16,64]
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/build-release.sh
bench_build_release 6 orvane orvane-sim-sensor

echo "bench: starting Xvfb and the sensors ..."
exec env QT_QPA_PLATFORM=xcb bash tests/harness/xvfb-session.sh \
  /usr/bin/python3 bench/report_cost/report_cost.py --bindir "$PWD/$build/bin" "$@"
