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

session_name=session-bus
# shellcheck source-path=SCRIPTDIR source=session-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/session-common.sh" || exit 1

session_need_command $#
session_require dbus-run-session dbus-run-session
unset DBUS_SESSION_BUS_ADDRESS
exec dbus-run-session -- "$@"
