#!/usr/bin/env bash
# A tour of Orvane on a machine without a screen: a headless GNOME compositor with
# two virtual monitors, a simulated sensor on a fake USB-serial port, and Orvane
# turning the first monitor each time the sensor turns; then a simulated Bluetooth
# adapter (the BlueZ double) with a saved BLE sensor that Orvane connects by
# itself and that turns the second monitor. Prints each step's result, saves a
# picture of Orvane's window in English with the Chinese one beside it to
# build/screenshot.png (ORVANE_DEMO_SCREENSHOT picks another file;
# --update-screenshot refreshes the README's docs/screenshot.png), and stops
# everything it started. Needs the build in build/ (scripts/run.sh makes it;
# ORVANE_BUILD picks another tree, e.g. /usr for the installed package). Works
# as root with nothing else running.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${ORVANE_BUILD:-$repo/build}
if [ "${1:-}" = "--update-screenshot" ]; then
  ORVANE_DEMO_SCREENSHOT=$repo/docs/screenshot.png
  shift
fi
screenshot=${ORVANE_DEMO_SCREENSHOT:-$repo/build/screenshot.png}
export ORVANE_DEMO_SCREENSHOT=$screenshot

if [ "${1:-}" != "--inside-session" ]; then
  for program in orvane orvane-sim-sensor; do
    if [ ! -x "$build/bin/$program" ]; then
      echo "demo: $build/bin/$program is missing; build first (bash scripts/run.sh does)" >&2
      exit 1
    fi
  done
  cat <<'EOF'
Orvane demo
  1. start a headless GNOME compositor (mutter) with two virtual monitors
  2. plug in a simulated Zenta sensor on a fake USB-serial port
  3. start Orvane and wait until it has registered the sensor and linked it to a monitor
  4. turn the sensor four times and read the monitors back from the compositor
  5. a simulated Bluetooth adapter with a saved BLE sensor: Orvane connects it by
     itself; turn it and read the second monitor back
  6. save a picture of Orvane's window, in English and (after a restart) in Chinese

EOF
  echo "[1] starting the headless compositor ..."
  # A private bus daemon run as root cannot raise its file limit; that notice is noise
  # here, so stderr passes a filter (the status stays the session's, through pipefail).
  set +e
  { env ORVANE_BUILD="$build" ORVANE_SIM_SENSOR="$build/bin/orvane-sim-sensor" \
      bash tests/harness/gnome-session.sh bash tests/harness/bluez-session.sh \
      bash "$repo/scripts/demo.sh" --inside-session 2>&1 1>&3 3>&- |
      { grep -v --line-buffered "Failed to set fd limit" || true; } >&2; } 3>&1
  exit $?
fi

# --- from here on we run inside the compositor's session bus, with the BlueZ double ----
# --- on a private bus given as the system bus -------------------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-demo.XXXXXX")
sim_pid=
orvane_pid=
cleanup() {
  exec 3>&- || true
  for pid in $orvane_pid $sim_pid; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in $orvane_pid $sim_pid; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log_lines_shown=0
# Orvane's log lines written since the last call, indented.
new_log_lines() {
  local total
  total=$(wc -l <"$work/orvane.log")
  if [ "$total" -gt "$log_lines_shown" ]; then
    sed -n "$((log_lines_shown + 1)),${total}p" "$work/orvane.log" | sed 's/^/      | /'
  fi
  log_lines_shown=$total
}

fail() {
  echo "demo: $*" >&2
  echo "---- Orvane's log ----" >&2
  cat "$work/orvane.log" >&2 2>/dev/null || true
  echo "---- the simulator's log ----" >&2
  cat "$work/sim.log" >&2 2>/dev/null || true
  echo "---- the BlueZ double's events ----" >&2
  tail -n 40 "${BLUEZ_FAKE_LOG:-/dev/null}" >&2 2>/dev/null || true
  exit 1
}

# wait_until SECONDS DESCRIPTION COMMAND...: polls COMMAND until it succeeds.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ -n "$orvane_pid" ] && ! kill -0 "$orvane_pid" 2>/dev/null; then
      fail "Orvane exited while waiting for $what"
    fi
    [ $SECONDS -lt $deadline ] || fail "no $what within $seconds s"
    sleep 0.1
  done
}

count_in_log() { grep -c -E "$1" "$work/orvane.log" 2>/dev/null || true; }

# One line per monitor: connector, transform (and its angle), position.
monitors() {
  gdbus call --session --dest org.gnome.Mutter.DisplayConfig \
    --object-path /org/gnome/Mutter/DisplayConfig \
    --method org.gnome.Mutter.DisplayConfig.GetCurrentState |
    grep -oE "\(-?[0-9]+, -?[0-9]+, [0-9.]+, (uint32 )?[0-9]+, (true|false), \[\('[^']+'" |
    sed -E "s/^\((-?[0-9]+), (-?[0-9]+), [0-9.]+, (uint32 )?([0-9]+), (true|false), \[\('([^']+)'/\6 \4 \1 \2/"
}

print_monitors() {
  local connector transform x y
  while read -r connector transform x y; do
    printf '      %-7s transform %s (%3s°) at %s,%s\n' "$connector" "$transform" \
      "$(( (transform % 4) * 90 ))" "$x" "$y"
  done < <(monitors)
}

transform_of() { monitors | awk -v c="$1" '$1 == c { print $2 }'; }

echo "    monitors as the compositor reports them:"
print_monitors

# --- [2] the sensor -----------------------------------------------------------------------
echo "[2] plugging in a simulated sensor ..."
mkfifo "$work/sim.in"
"$build/bin/orvane-sim-sensor" <"$work/sim.in" >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
exec 3>"$work/sim.in" # keeps the simulator's stdin open for our commands
pty_ready() { [ -s "$work/sim.out" ]; }
wait_until 5 "pseudo-terminal from the simulator" pty_ready
pty=$(head -n 1 "$work/sim.out")

# The port as Orvane would see a USB-serial adapter: a sysfs entry on the usb-serial
# bus and its device node (here a link to the simulator's pseudo-terminal).
root=$work/root
mkdir -p "$root/sys/bus/usb-serial" "$root/sys/devices/usb1/1-1/1-1:1.0/ttyUSB0" \
  "$root/sys/class/tty/ttyUSB0" "$root/dev"
ln -s "$root/sys/bus/usb-serial" "$root/sys/devices/usb1/1-1/1-1:1.0/ttyUSB0/subsystem"
ln -s "$root/sys/devices/usb1/1-1/1-1:1.0/ttyUSB0" "$root/sys/class/tty/ttyUSB0/device"
ln -s "$pty" "$root/dev/ttyUSB0"
echo "    sensor on $pty, presented as the USB-serial port usbserial-ttyUSB0"

# --- [3] Orvane ---------------------------------------------------------------------------
ble_address=AA:BB:CC:DD:EE:01
ble_name=Zenta-Demo
ble_sensor_id=1eb000000 # the UID 0xB1E as Orvane names sensors
# start_orvane PLATFORM [LOCALE]: English unless a locale is given.
start_orvane() {
  mkdir -p "$work/config/Kelvora"
  chmod 700 "$work/config"
  # The BLE sensor is saved already, as if added in the device manager before.
  [ -f "$work/config/Kelvora/Orvane.conf" ] ||
    printf '[General]\nBLEDeviceList=%s=%s\n' "$ble_address" "$ble_name" \
      >"$work/config/Kelvora/Orvane.conf"
  # Made here, before the start: the checks below read it at once, while the
  # background start may not have opened it yet.
  : >"$work/orvane.log"
  env ORVANE_SYSFS_ROOT="$root" ORVANE_DEV_ROOT="$root" ORVANE_DISPLAY_BACKEND=mutter \
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM="$1" QT_FORCE_STDERR_LOGGING=1 NO_AT_BRIDGE=1 \
    LC_ALL="${2:-C.UTF-8}" ORVANE_SCREENSHOT="$work/window.png" \
    "$build/bin/orvane" >>"$work/orvane.log" 2>&1 </dev/null &
  orvane_pid=$!
}

window_shown() { grep -q "main window shown" "$work/orvane.log"; }
started_or_exited() { window_shown || ! kill -0 "$orvane_pid" 2>/dev/null; }

echo "[3] starting Orvane (its window on the compositor's Wayland display) ..."
platform=wayland
start_orvane wayland
deadline=$((SECONDS + 15))
until started_or_exited; do
  [ $SECONDS -lt $deadline ] || break
  sleep 0.1
done
if ! window_shown; then
  echo "    Orvane could not show its window on Wayland; using an offscreen window instead"
  kill -TERM "$orvane_pid" 2>/dev/null || true
  wait "$orvane_pid" 2>/dev/null || true
  mv "$work/orvane.log" "$work/orvane-wayland.log"
  platform=offscreen
  start_orvane offscreen
  wait_until 15 "main window" window_shown
fi

linked() { grep -q -E "takes free display|linked to display" "$work/orvane.log"; }
link_settled() { linked || grep -q "stays unlinked" "$work/orvane.log"; }
echo "    waiting for Orvane to ask the sensor who it is (it asks 5 s after the port appears) ..."
wait_until 40 "registration and link of the sensor" link_settled
linked || fail "Orvane registered the sensor but linked it to no display: it sees no monitors"
new_log_lines

# --- [4] turning the sensor ---------------------------------------------------------------
echo "[4] turning the sensor"
angle_of_code() {
  case $1 in 1) echo 180 ;; 2) echo 90 ;; 3) echo 270 ;; *) echo 0 ;; esac
}
connector= # the linked monitor: the one the first turn moves
for code in 2 1 3 4; do
  angle=$(angle_of_code "$code")
  want=$((angle / 90))
  before=$(count_in_log "Rotation of display")
  shots_before=$(count_in_log "saved to .*window.png")
  monitors_before=$(monitors)
  echo "  - sensor reports orientation $code (the monitor stands turned ${angle}°)"
  echo "orient $code" >&3
  rotated() { [ "$(count_in_log "Rotation of display")" -gt "$before" ]; }
  wait_until 10 "rotation after orientation $code" rotated
  if [ -z "$connector" ]; then
    moved() { [ "$(monitors)" != "$monitors_before" ]; }
    wait_until 5 "monitor turned by Orvane" moved
    connector=$(join <(echo "$monitors_before" | sort) <(monitors | sort) |
      awk '$2 != $5 { print $1; exit }')
    echo "    Orvane turns $connector"
  fi
  turned() { [ "$(transform_of "$connector")" = "$want" ]; }
  wait_until 5 "$connector at transform $want" turned
  sleep 0.3 # lets the redraw's log lines arrive with this step
  print_monitors
  echo "    Orvane's log:"
  new_log_lines
done

# --- [5] the BLE sensor ------------------------------------------------------------------
bluez_control() {
  gdbus call --system --dest com.kelvora.FakeBluez --object-path /com/kelvora/FakeBluez \
    --method "com.kelvora.FakeBluez1.$1" "${@:2}" >/dev/null
}
serial_connector=$connector
echo "[5] adding a simulated Bluetooth adapter's sensor $ble_name ($ble_address), saved in Orvane's list ..."
bluez_control AddSensor "$ble_address" "$ble_name" "['--uid', '0xB1E']"
ble_registered() { grep -q "Sensor $ble_sensor_id registered" "$work/orvane.log"; }
echo "    the sensor advertises once a second until Orvane has connected and registered it ..."
deadline=$((SECONDS + 40))
until ble_registered; do
  [ $SECONDS -lt $deadline ] || fail "the saved BLE sensor was not registered within 40 s"
  bluez_control Advertise "$ble_address" 1 # a connected sensor's advertisement is not seen
  sleep 1
done
two_linked() { [ "$(count_in_log "takes free display|linked to display")" -ge 2 ]; }
wait_until 10 "link of the BLE sensor" two_linked
new_log_lines
connector=$(monitors | awk -v c="$serial_connector" '$1 != c { print $1; exit }')
for code in 2 4; do
  angle=$(angle_of_code "$code")
  want=$((angle / 90))
  before=$(count_in_log "Rotation of display")
  shots_before=$(count_in_log "saved to .*window.png")
  echo "  - BLE sensor reports orientation $code (the monitor stands turned ${angle}°)"
  bluez_control SimCommand "$ble_address" "orient $code"
  wait_until 10 "rotation after orientation $code" rotated
  wait_until 5 "$connector at transform $want" turned
  sleep 0.3
  print_monitors
  echo "    Orvane's log:"
  new_log_lines
done

# --- [6] the picture ----------------------------------------------------------------------
echo "[6] saving a picture of Orvane's window ($platform window) ..."
shot_saved() { [ "$(count_in_log "saved to .*window.png")" -gt "$shots_before" ]; }
wait_until 10 "picture of the window after the last turn" shot_saved
cp "$work/window.png" "$work/window-en.png"
echo "    the English window is saved; restarting Orvane in Chinese (zh_CN) for the second picture ..."
kill -TERM "$orvane_pid" 2>/dev/null || true
wait "$orvane_pid" 2>/dev/null || true
mv "$work/orvane.log" "$work/orvane-en.log"
rm -f "$work/window.png"
start_orvane "$platform" zh_CN.UTF-8
wait_until 15 "main window in Chinese" window_shown
# Both sensors come back: the serial one by itself, the BLE one at its next advertisement.
both_registered() { [ "$(count_in_log "Sensor .* registered")" -ge 2 ] && ble_registered; }
deadline=$((SECONDS + 40))
until both_registered; do
  [ $SECONDS -lt $deadline ] || fail "the two sensors were not registered again within 40 s"
  ble_registered || bluez_control Advertise "$ble_address" 1
  sleep 1
done
# Each sensor tells its orientation again, so both pictures show.
before=$(count_in_log "reports orientation|Rotation of display")
echo "orient 4" >&3
bluez_control SimCommand "$ble_address" "orient 4"
both_reported() { [ "$(count_in_log "reports orientation|Rotation of display")" -ge $((before + 2)) ]; }
wait_until 10 "the orientation reports of both sensors in Chinese" both_reported
# The picture taken after the redraw that shows the link: a newer one, or the last one.
shots_before=$(count_in_log "saved to .*window.png")
deadline=$((SECONDS + 5))
until shot_saved || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
[ -s "$work/window.png" ] || fail "no picture of the Chinese window"
mkdir -p "$(dirname "$screenshot")"
if command -v convert >/dev/null; then
  convert "$work/window-en.png" -background none -gravity east -splice 24x0 "$work/window.png" +append "$screenshot"
else
  cp "$work/window-en.png" "$screenshot"
fi
echo "    saved to $screenshot (English, with the Chinese window beside it)"
echo "demo: done; stopping Orvane, the simulators, the BlueZ double and the compositor"
