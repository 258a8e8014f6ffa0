#!/usr/bin/env bash
# Presents a running orvane-sim-sensor to Orvane as a plugged-in USB-serial
# sensor, through a small sysfs-like tree, without root and without udev.
#
#   scripts/fake-usb-sensor.sh ROOT plug PTY [NAME]   # NAME defaults to ttyUSB0
#   scripts/fake-usb-sensor.sh ROOT unplug [NAME]
#
# Then start Orvane with ORVANE_SYSFS_ROOT=ROOT ORVANE_DEV_ROOT=ROOT. Example:
#
#   orvane-sim-sensor > /tmp/sim.out &            # first line: the pty, e.g. /dev/pts/3
#   scripts/fake-usb-sensor.sh /tmp/fake-usb plug "$(head -n1 /tmp/sim.out)"
#   ORVANE_SYSFS_ROOT=/tmp/fake-usb ORVANE_DEV_ROOT=/tmp/fake-usb orvane
#   scripts/fake-usb-sensor.sh /tmp/fake-usb unplug  # Orvane shows "Serial Port Disconnected"
#
# Plugging and unplugging while Orvane runs are seen at once (Orvane watches
# ROOT/dev). The port is named usbserial-NAME.
set -euo pipefail

usage() {
  sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

[ $# -ge 2 ] || usage
root=$1
action=$2
case "$action" in
  plug)
    [ $# -ge 3 ] || usage
    pty=$3
    name=${4:-ttyUSB0}
    [ -c "$pty" ] || { echo "fake-usb-sensor: $pty is not a character device (a pty from orvane-sim-sensor?)" >&2; exit 1; }
    ;;
  unplug)
    name=${3:-ttyUSB0}
    ;;
  *) usage ;;
esac
case "$name" in
  */*|.*|'') echo "fake-usb-sensor: \"$name\" is not a tty name" >&2; exit 1 ;;
esac

entry="$root/sys/class/tty/$name"
node="$root/dev/$name"
if [ "$action" = plug ]; then
  # The kernel's order: the sysfs entry first, then the device node.
  mkdir -p "$entry/device" "$root/sys/bus/usb-serial" "$root/dev"
  ln -sfn ../../../../bus/usb-serial "$entry/device/subsystem"
  ln -sfn "$pty" "$node"
  echo "fake-usb-sensor: usbserial-$name -> $pty under $root"
else
  rm -f "$node"
  rm -rf "$entry"
  echo "fake-usb-sensor: usbserial-$name unplugged from $root"
fi
