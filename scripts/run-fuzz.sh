#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time:
#   scripts/run-fuzz.sh [build-dir] [target...]
# (default build-fuzz, every target in fuzz/CMakeLists.txt). FUZZ_SECONDS
# (default 12) bounds each target's run. Exits non-zero on a crash; the
# crashing input is kept in build-dir/fuzz-artifacts/. docs/fuzzing.md says
# how to run one for hours.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-fuzz}
shift || true
seconds=${FUZZ_SECONDS:-12}
jobs=${FUZZ_JOBS:-6}
mapfile -t targets < <(if [ $# -gt 0 ]; then printf '%s\n' "$@"; else
  sed -n 's/^orvane_fuzz_target(\([a-z_]*\).*/\1/p' fuzz/CMakeLists.txt; fi)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
  -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/%/_fuzzer}"

status=0
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus in the build dir; the seeds stay as committed.
  work="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target/"
  log="$build/fuzz-$target.log"
  mkdir -p "$work" "$artifacts"
  echo "run-fuzz: $target for ${seconds}s"
  # The fuzzer's progress lines go to a log; its end (and any crash report) is
  # shown. Each has a private session bus, which the D-Bus readers' fuzzers use.
  if ! bash tests/harness/session-bus.sh "$build/bin/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "run-fuzz: $target found a crash, kept in $artifacts; the full log is $log"
    status=1
    continue
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log" || true
done
exit $status
