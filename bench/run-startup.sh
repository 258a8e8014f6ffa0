#!/usr/bin/env bash
# Times Orvane's start-up to its first painted frame beside a bare Qt window of
# the same size, both on one headless GNOME compositor. Builds a Release tree in
# build-bench first. Usage:
#   bash bench/run-startup.sh [--runs N] [--before BINDIR]
# --before times the orvane of another build (the tree before a change) in the
# same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/build-release.sh
bench_build_release 6 orvane bench_bare_window

echo "bench: starting a headless GNOME compositor and timing the starts ..."
exec bash tests/harness/gnome-session.sh \
  /usr/bin/python3 bench/startup/startup.py --bindir "$PWD/$build/bin" "$@"
