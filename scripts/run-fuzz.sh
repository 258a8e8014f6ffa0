#!/usr/bin/env bash
# Builds the reassembler's fuzz target with clang and runs it for a bounded
# time: scripts/run-fuzz.sh [build-dir] (default build-fuzz).
# FUZZ_SECONDS (default 60) bounds the run. Exits non-zero on a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-6}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target data_coming_process_fuzzer

# New inputs go to a scratch corpus in the build dir; the seeds stay as committed.
work="$build/fuzz-corpus/data_coming_process"
artifacts="$build/fuzz-artifacts/"
mkdir -p "$work" "$artifacts"
echo "run-fuzz: fuzzing for ${seconds}s; crash inputs go to $artifacts"
# The fuzzer's progress lines go to a log; its end (and any crash report) is shown.
log="$build/fuzz.log"
if ! "$build/bin/data_coming_process_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$work" "$root/fuzz/corpus/data_coming_process" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "run-fuzz: the fuzzer found a crash; the full log is $log"
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log" || true
