#!/usr/bin/env bash
# Runs a command with a BlueZ double on a private bus given as the system bus,
# started for it and stopped after it.
#
#   tests/harness/bluez-session.sh [--fake-arg ARG]... CMD [ARGS...]
#
# - A dbus-daemon of its own (system bus type, policy open to this user) is
#   exported as DBUS_SYSTEM_BUS_ADDRESS; tests/harness/fake_bluez.py owns
#   org.bluez on it (each --fake-arg is passed to it, e.g. --fake-arg --no-bluez)
#   and is ready before CMD starts. Its event lines go to $BLUEZ_FAKE_LOG.
# - ORVANE_SIM_SENSOR names the simulator the double runs behind its sensors;
#   by default orvane-sim-sensor in $ORVANE_BUILD/bin or on PATH.
# - Exits with CMD's status, printing the double's and the bus's log when it
#   failed; 77 (ctest SKIP_RETURN_CODE) when dbus-daemon or /usr/bin/python3 is
#   missing.
set -u

session_name=bluez-session
server_name="BlueZ double"
# shellcheck source-path=SCRIPTDIR source=session-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/session-common.sh" || exit 1

fake_args=()
while [ "${1:-}" = "--fake-arg" ]; do
  fake_args+=("$2")
  shift 2
done
session_need_command $#
session_require dbus-daemon dbus-daemon
session_require "/usr/bin/python3" /usr/bin/python3

if [ -z "${ORVANE_SIM_SENSOR:-}" ]; then
  if [ -n "${ORVANE_BUILD:-}" ] && [ -x "$ORVANE_BUILD/bin/orvane-sim-sensor" ]; then
    ORVANE_SIM_SENSOR=$ORVANE_BUILD/bin/orvane-sim-sensor
  else
    ORVANE_SIM_SENSOR=$(command -v orvane-sim-sensor || echo orvane-sim-sensor)
  fi
fi
export ORVANE_SIM_SENSOR

session_begin bluez bluez.log
bus_pid=
bus_cleanup() {
  session_cleanup
  if [ -n "$bus_pid" ]; then kill -TERM "$bus_pid" 2>/dev/null; wait "$bus_pid" 2>/dev/null; fi
}
trap bus_cleanup EXIT

cat >"$session_dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=$session_dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$session_dir/bus.conf" --nofork --nopidfile --print-address=3 \
  3>"$session_dir/address" 2>"$session_dir/bus.log" &
bus_pid=$!
has_address() { [ -s "$session_dir/address" ]; }
session_wait_until 10 has_address || session_fail "the private system bus did not start"
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$session_dir/address")
export DBUS_SYSTEM_BUS_ADDRESS

BLUEZ_FAKE_LOG=${BLUEZ_FAKE_LOG:-$session_dir/events.log}
export BLUEZ_FAKE_LOG
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/fake_bluez.py" "${fake_args[@]}" \
  >"$BLUEZ_FAKE_LOG" 2>"$server_log" </dev/null &
server_pid=$!
is_ready() { grep -q '^READY' "$BLUEZ_FAKE_LOG" 2>/dev/null; }
session_wait_until 15 is_ready || session_fail "the BlueZ double did not get ready"
session_log "BlueZ double on $DBUS_SYSTEM_BUS_ADDRESS"

"$@"
session_finish $? "$@"
