#!/usr/bin/env bash
# Runs the threaded tests (label "threads", the ThreadSanitizer canaries
# among them) of a ThreadSanitizer build:
#   scripts/run-tsan-tests.sh BUILD_DIR [JOBS]
# A failed test runs again, at most twice, only when every ThreadSanitizer
# report of its failed try lies in Qt or the system alone, with no frame of
# Orvane's own code (scripts/tsan-may-retry.py decides); any other failure
# fails at once. Every try's reports stay in the log; the last line counts
# the tests as ctest does, with a test that passed on a retry as passed.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=${2:-$(nproc)}
tries=3

ctest_args=(--test-dir "$build" --output-on-failure --timeout 300 --test-output-size-failed 4000000)
total=$(ctest --test-dir "$build" -N -L threads | sed -n 's/^Total Tests: //p')
# The closing count, failed being those of the last try.
finish() {
  echo "run-tsan-tests: tests passed, $1 tests failed out of $total"
  [ "$1" -eq 0 ]
  exit
}

ctest "${ctest_args[@]}" -j "$jobs" -L threads && finish 0
for ((try = 2; try <= tries; try++)); do
  mapfile -t failed < <(sed -n 's/^[0-9]*://p' "$build/Testing/Temporary/LastTestsFailed.log")
  python3 scripts/tsan-may-retry.py "$build" || finish "${#failed[@]}"
  pattern=$(printf '^%s$|' "${failed[@]}")
  echo "run-tsan-tests: try $try of ${failed[*]}"
  ctest "${ctest_args[@]}" -j "$jobs" -R "${pattern%|}" && finish 0
done
mapfile -t failed < <(sed -n 's/^[0-9]*://p' "$build/Testing/Temporary/LastTestsFailed.log")
echo "run-tsan-tests: still failing after $tries tries: ${failed[*]}" >&2
finish "${#failed[@]}"
