#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus, started for it and stopped
# after it.
#
#   tests/harness/session-bus.sh CMD [ARGS...]
#
# - dbus-run-session starts a dbus-daemon with the session configuration,
#   exports DBUS_SESSION_BUS_ADDRESS, runs CMD and stops the daemon when CMD ends.
# - Exits with CMD's status; 77 (ctest SKIP_RETURN_CODE) only when dbus-run-session
#   is not installed.
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi
if ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "session-bus: dbus-run-session is not installed; skipping" >&2
  exit 77
fi
unset DBUS_SESSION_BUS_ADDRESS
exec dbus-run-session -- "$@"
