#!/usr/bin/python3
"""Orvane end to end over Bluetooth LE: the real program, the BlueZ double with a
simulated sensor behind it, and a headless GNOME compositor.

Runs inside tests/harness/gnome-session.sh and, within it,
tests/harness/bluez-session.sh (the double on a private bus given as the system
bus). A sensor saved in the stored list ("BLEDeviceList") advertises; its first
connect fails after BlueZ's 20 s time-out, the next one works: Orvane registers
it and turns its monitor; device information naming another sensor over its
link is ignored. The peripheral drops
the link: the sensor leaves the window. It advertises again: registered again,
once with the GATT objects kept over the disconnect (BlueZ's default) and once
with them removed (Cache = no). Orvane is restarted while BlueZ keeps the sensor
connected (a connected sensor does not advertise): adopted and registered again.

Usage: orvane_ble_e2e.py --orvane PATH [--verbose]
"""

import argparse
import json
import os
import sys
import tempfile
import time

import dbus

sys.dont_write_bytecode = True  # nothing written into the source tree
from orvane_e2e import (Failure, Process, check, mutter_monitors, orvane_environment, run_checks,
                        sensor_id, stored_links, wait_for)

ADDRESS = "AA:BB:CC:DD:EE:01"
NAME = "Zenta-E2E"
UID = "0xB1E"


class Fake:
    """The BlueZ double's control interface."""

    def __init__(self):
        bus = dbus.SystemBus()
        self.control = dbus.Interface(bus.get_object("com.kelvora.FakeBluez", "/com/kelvora/FakeBluez"),
                                      "com.kelvora.FakeBluez1")

    def events(self, kind=None, method=None):
        found = []
        for event in json.loads(str(self.control.Events())):
            if kind and event.get("event") != kind:
                continue
            if method and event.get("method") != method:
                continue
            found.append(event)
        return found

    def advertise_until_connected(self, what):
        """Advertises once a second (as a sensor does, more slowly) until Orvane connects."""
        before = len(self.events("call", "Connect"))
        deadline = time.monotonic() + 30
        while len(self.events("call", "Connect")) == before:
            if time.monotonic() > deadline:
                raise Failure("Orvane never connected the advertising sensor (%s)" % what)
            self.control.Advertise(ADDRESS, 1)
            until = time.monotonic() + 1.0
            while time.monotonic() < until and len(self.events("call", "Connect")) == before:
                time.sleep(0.05)


class Run:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.TemporaryDirectory(prefix="orvane-ble-e2e-")
        self.config = os.path.join(self.tmp.name, "config")
        os.makedirs(os.path.join(self.config, "Kelvora"))
        with open(os.path.join(self.config, "Kelvora", "Orvane.conf"), "w", encoding="utf-8") as conf:
            conf.write("[General]\nBLEDeviceList=%s=%s\n" % (ADDRESS, NAME))
        self.root = os.path.join(self.tmp.name, "root")  # no serial ports at all
        os.makedirs(os.path.join(self.root, "sys/class/tty"))
        os.makedirs(os.path.join(self.root, "dev"))
        self.orvanes = []
        self.orvane = None

    def start_orvane(self):
        env = orvane_environment(self.config, self.root, "mutter")
        self.orvane = Process("orvane#%d" % (len(self.orvanes) + 1), [self.args.orvane], env=env)
        self.orvanes.append(self.orvane)
        return self.orvane

    def close(self):
        if self.orvane:
            self.orvane.stop()
        self.tmp.cleanup()

    def dump(self):
        parts = [p.dump() for p in self.orvanes]
        try:
            parts.append("  mutter: %r" % mutter_monitors())
        except dbus.DBusException as error:
            parts.append("  mutter: %s" % error)
        log = os.environ.get("BLUEZ_FAKE_LOG")
        if log and os.path.exists(log):
            with open(log, encoding="utf-8") as events:
                parts.append("  BlueZ double: " + "  ".join(events.readlines()[-60:]))
        return "\n".join(parts)


def turned(transform):
    return wait_for(lambda: any(m[4] == transform for m in mutter_monitors().values()),
                    "a monitor at transform %d" % transform)


def scenario(run, fake):
    wait_for(lambda: len(mutter_monitors()) == 2, "two monitors from mutter")
    fake.control.AddSensor(ADDRESS, NAME, ["--uid", UID, "--edition", "6"])
    sid = sensor_id(UID)
    registered = r"Sensor %s registered" % sid
    removed = r"Sensor %s removed" % sid

    orvane = run.start_orvane()
    wait_for(lambda: fake.events("call", "StartDiscovery"), "Orvane's discovery")
    filters = fake.events("call", "SetDiscoveryFilter")
    check(filters and filters[-1]["filter"] == {"Transport": "le", "DuplicateData": True},
          "the discovery filter: %r" % filters)
    # The first connect is BlueZ's ordinary failure: the sensor went out of
    # range and BlueZ gives up after its 20 s time-out. The attempt's
    # device-information window has passed by then; the next connect must still
    # ask the sensor (a write to FFE1) and register it.
    fake.control.SetDelays(20.0, 0.05, 2.0)
    fake.control.FailNext("Connect", "Failed", "le-connection-abort-by-local")
    fake.advertise_until_connected("the first advertisement")
    wait_for(lambda: orvane.find(r"Connecting to BLE sensor %s failed" % ADDRESS),
             "BlueZ's connect time-out", timeout=40)
    fake.control.SetDelays(0.05, 0.05, 2.0)
    fake.advertise_until_connected("the advertisement after the failed connect")
    wait_for(lambda: fake.events("write"), "a device-information request after the failed connect")
    wait_for(lambda: orvane.find(registered), "the saved sensor to register")
    fake.control.SimCommand(ADDRESS, "orient 2")
    turned(1)

    # Device information naming another sensor over the same link (line noise
    # can make one that passes the checksum) is ignored: the sensor's next
    # report turns its own monitor, no other sensor gets a link, and the link's
    # end below removes the sensor it registered.
    own = [connector for connector, monitor in mutter_monitors().items() if monitor[4] == 1]
    check(len(own) == 1, "one monitor turned: %r" % mutter_monitors())
    mark = orvane.mark()
    fake.control.SimCommand(ADDRESS, "info 0xBAD0F00D")
    fake.control.SimCommand(ADDRESS, "orient 3")
    wait_for(lambda: mutter_monitors()[own[0]][4] == 3, "the sensor's own monitor at transform 3")
    check(orvane.find(r"names sensor uid 0xbad0f00d, but the link serves sensor uid %s" % UID.lower(), mark),
          "the device information of another sensor logged with both IDs")
    check(all(m[4] == 0 for c, m in mutter_monitors().items() if c != own[0]),
          "the other monitor unturned: %r" % mutter_monitors())
    check(set(stored_links(run.config)) == {sid}, "only the sensor's link stored: %r" % stored_links(run.config))
    check(not orvane.find(r"Sensor %s registered" % sensor_id("0xBAD0F00D")), "no made-up sensor")

    for cache in (True, False):
        fake.control.SetCache(cache)
        what = "GATT objects %s" % ("kept" if cache else "removed")
        mark = orvane.mark()
        fake.control.DropLink(ADDRESS)
        wait_for(lambda: orvane.find(removed, mark), "the sensor to leave the window (%s)" % what)
        fake.advertise_until_connected("the advertisement after the drop (%s)" % what)
        wait_for(lambda: orvane.find(registered, mark), "the sensor registered again (%s)" % what)
        code, transform = (1, 2) if cache else (3, 3)
        fake.control.SimCommand(ADDRESS, "orient %d" % code)
        turned(transform)

    # Orvane restarted; BlueZ keeps the LE link and the sensor does not advertise.
    orvane.stop()
    connects = len(fake.events("call", "Connect"))
    orvane = run.start_orvane()
    wait_for(lambda: orvane.find(registered), "the connected sensor adopted and registered")
    check(fake.control.Advertise(ADDRESS, 1) == 0, "a connected sensor does not advertise")
    fake.control.SimCommand(ADDRESS, "orient 4")
    turned(0)
    check(orvane.proc.poll() is None, "Orvane still runs")
    print("adopted with %d Connect call(s) after the restart"
          % (len(fake.events("call", "Connect")) - connects))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--verbose", action="store_true", help="print every log at the end")
    args = parser.parse_args()
    if not os.environ.get("DBUS_SYSTEM_BUS_ADDRESS"):
        sys.exit("orvane_ble_e2e: run it inside tests/harness/bluez-session.sh")

    run = Run(args)
    return run_checks(run, "BLE end to end", lambda: scenario(run, Fake()), args.verbose)


if __name__ == "__main__":
    sys.exit(main())
