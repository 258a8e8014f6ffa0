#!/usr/bin/env bash
# Builds Orvane and runs every test:
#   1. all tests under AddressSanitizer + UndefinedBehaviorSanitizer,
#   2. the threaded tests (label "threads") under ThreadSanitizer,
#   3. each fuzz target (one per reader of outside input) for a bounded time,
#   4. the Debian package: built, checked by lintian, installed into a throwaway
#      root (ORVANE_PACKAGE_INSTALL=system: on this machine), validated and run
#      in the demo.
# Run it as yourself: scripts/bootstrap.sh asks sudo for apt only.
# It starts with the translation check (scripts/check-translations.sh), the
# layout check of every C++ file (scripts/check-format.sh) and the check that
# the build enforces the layers (scripts/check-layers.sh).
# Tests that need servers (D-Bus, mutter, Xvfb, sway) start them themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The tests' windows go to their own servers; none is started as root where a
# session of yours could receive it.
if { [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; } && [ "$(id -u)" -eq 0 ]; then
  echo "test: run scripts/test.sh as your own user in a graphical session;" >&2
  echo "      it asks sudo for installing packages only." >&2
  exit 1
fi

bash scripts/bootstrap.sh test

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"

status=0
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs ctest, keeping its closing count for the summary line.
run_ctest() {
  ctest "$@" 2>&1 | tee -a "$summary"
}

echo "== every visible text has its English and Chinese translation"
bash scripts/check-translations.sh || status=1

echo "== every C++ file laid out as .clang-format says"
bash scripts/check-format.sh || status=1

echo "== an include that runs up the layers fails the build"
bash scripts/check-layers.sh || status=1

echo "== build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_ASAN=ON -DORVANE_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
echo "== all tests (ASan + UBSan)"
run_ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 || status=1

echo "== build with ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_TSAN=ON -DORVANE_WERROR=ON >/dev/null
cmake --build build-tsan -j "$jobs"
echo "== threaded tests (TSan), the canaries among them"
# A failed test runs again only when its reports lie in Qt or the system alone.
bash scripts/run-tsan-tests.sh build-tsan "$jobs" | tee build-tsan/run-tsan-tests.log || status=1
grep '^run-tsan-tests: tests passed' build-tsan/run-tsan-tests.log >>"$summary" || true

if [ -x scripts/run-fuzz.sh ] || [ -f scripts/run-fuzz.sh ]; then
  echo "== fuzzing each reader of outside input for ${FUZZ_SECONDS:=12} s"
  FUZZ_SECONDS=$FUZZ_SECONDS bash scripts/run-fuzz.sh build-fuzz || status=1
fi

echo "== the Debian package: build, lintian, install, validate, run the demo from it"
bash scripts/check-package.sh || status=1

failed=0
total=0
while read -r f t; do
  failed=$((failed + f))
  total=$((total + t))
done < <(sed -n -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$summary")
if [ $status -ne 0 ] && [ $failed -eq 0 ]; then
  failed=1 # a build or the fuzzer failed
fi
echo "tests: $((total - failed)) passed, $failed failed"
exit $status
