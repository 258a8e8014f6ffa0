#!/usr/bin/env bash
# Passes only when ThreadSanitizer reports the data race a canary provokes:
#   expect-tsan-report.sh FRAME CMD [ARGS...]
# FRAME is the function the race is in; the report must name it. A canary
# that runs without that report fails: a suppression or a build without
# ThreadSanitizer has made the check blind where the canary's race lies.
set -u
frame=$1
shift
output=$("$@" 2>&1)
status=$?
if grep -q "WARNING: ThreadSanitizer: data race" <<<"$output" && grep -qF "$frame" <<<"$output"; then
  echo "expect-tsan-report: the race in $frame was reported, as it must be"
  exit 0
fi
printf '%s\n' "$output"
echo "expect-tsan-report: ThreadSanitizer did not report the race in $frame (exit status $status):" >&2
echo "  the suppressions (tests/sanitizers/tsan.supp) or the build hide races there" >&2
exit 1
