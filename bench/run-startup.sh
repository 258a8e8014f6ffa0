#!/usr/bin/env bash
# Times Orvane's start-up to its first painted frame beside a bare Qt window of
# the same size, both on one headless GNOME compositor. Builds a Release tree in
# build-bench first. Usage:
#   bash bench/run-startup.sh [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ORVANE_BENCH_BUILD:-build-bench}
echo "bench: building Orvane (Release) in $build ..."
mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF &&
       cmake --build "$build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target orvane bench_bare_window
     } >"$build/bench-build.log" 2>&1; then
  tail -n 40 "$build/bench-build.log"
  echo "bench: the build failed (whole log: $build/bench-build.log)" >&2
  exit 1
fi

echo "bench: starting a headless GNOME compositor and timing the starts ..."
exec bash tests/harness/gnome-session.sh \
  /usr/bin/python3 bench/startup/startup.py --bindir "$PWD/$build/bin" "$@"
