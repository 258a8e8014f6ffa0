#!/usr/bin/python3
"""The state view end to end: the real Orvane and a simulated sensor on a
headless GNOME compositor (inside tests/harness/gnome-session.sh, whose private
session bus Orvane publishes on). The test reads com.kelvora.Orvane.State over
that bus while the sensor turns a display, waits for its Changed signal, checks
that the view refuses writes, and runs `orvane --status` (table and JSON).

Usage: state_view_e2e.py --orvane PATH --sim PATH
"""

import argparse
import json
import os
import subprocess
import sys
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

from orvane_e2e import Failure, Process, Run, check, mutter_monitors, run_checks, sensor_id, wait_for

STATE = "com.kelvora.Orvane.State"


class StateView:
    def __init__(self):
        self.bus = dbus.SessionBus()
        self.changes = 0
        self.bus.add_signal_receiver(self._changed, signal_name="Changed",
                                     dbus_interface=STATE, path="/com/kelvora/Orvane/State")

    def _changed(self):
        self.changes += 1

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def read(self):
        """(sensors, displays) as plain lists of dicts, or None while Orvane is not there."""
        self.pump()
        try:
            props = dbus.Interface(self.bus.get_object("com.kelvora.Orvane", "/com/kelvora/Orvane/State"),
                                   "org.freedesktop.DBus.Properties").GetAll(STATE)
        except dbus.DBusException:
            return None
        def value(v):
            if isinstance(v, dbus.String):
                return str(v)
            if isinstance(v, dbus.Array):
                return [str(item) for item in v]
            return int(v)
        plain = lambda rows: [{str(k): value(v) for k, v in row.items()} for row in rows]
        return plain(props["Sensors"]), plain(props["Displays"])

    def refuses_writes(self):
        props = dbus.Interface(self.bus.get_object("com.kelvora.Orvane", "/com/kelvora/Orvane/State"),
                               "org.freedesktop.DBus.Properties")
        try:
            props.Set(STATE, "Sensors", dbus.Array([], signature="a{sv}"))
        except dbus.DBusException:
            return True
        return False


def status(args, *extra):
    result = subprocess.run([args.orvane, "--status", *extra], capture_output=True, text=True,
                            timeout=30, env=dict(os.environ, LC_ALL="C.UTF-8"))
    return result.returncode, result.stdout, result.stderr


def scenario(run, args):
    view = StateView()
    monitors = wait_for(lambda: len(mutter_monitors()) == 2 and mutter_monitors(), "two monitors")
    code, _out, err = status(args)
    check(code == 1 and "not running" in err, "--status before Orvane runs: %d %r" % (code, err))

    sensor = run.add_sensor("0xA01", "ttyUSB0")
    run.start_orvane()
    ident = sensor_id(sensor.uid)

    def linked():
        state = view.read()
        if not state:
            return None
        sensors, displays = state
        return (len(displays) == 2 and sensors and sensors[0]["id"] == ident
                and sensors[0]["display"] == 1 and state)

    sensors, displays = wait_for(linked, "the sensor linked to display 1 in the state view")
    check(sensors[0]["connection"] == "serial", "a serial sensor: %r" % sensors)
    check(sensors[0]["orientation"] == -1, "no orientation before the first report: %r" % sensors)
    check({d["connector"] for d in displays} == set(monitors), "connectors from mutter: %r" % displays)
    first = next(d for d in displays if d["index"] == 1)
    check(first["sensor"] == ident and first["angle"] == 0, "display 1 holds the sensor: %r" % first)
    check(all(d["width"] > 0 and d["height"] > 0 for d in displays), "sizes: %r" % displays)
    check(view.refuses_writes(), "the state view is read-only")

    # The sensor turns display 1: the view follows and says so with Changed.
    changes = view.changes
    sensor.send("orient 2")

    def turned():
        state = view.read()
        if not state:
            return None
        sensors, displays = state
        shown = next(d for d in displays if d["index"] == 1)
        return sensors[0]["orientation"] == 90 and shown["angle"] == 90 and state

    sensors, displays = wait_for(turned, "the turn in the state view")
    wait_for(lambda: (view.pump(), view.changes > changes)[1], "a Changed signal")
    check(mutter_monitors()[first["connector"]][4] == 1, "mutter agrees")

    code, out, err = status(args)
    check(code == 0, "--status: %d %s" % (code, err))
    check(ident in out and "90\u00b0" in out and first["connector"] in out,
          "the table names the sensor, its angle and the connector:\n" + out)
    code, out, err = status(args, "--json")
    check(code == 0, "--status --json: %d %s" % (code, err))
    parsed = json.loads(out)
    check(parsed == {"sensors": sensors, "displays": displays, "paused": False},
          "the JSON is the state view: %r vs %r" % (parsed, (sensors, displays)))

    # Every change is signalled, read or not: gdbus monitor, which never reads the
    # view, sees a Changed for each turn.
    monitor = Process("gdbus monitor", ["gdbus", "monitor", "--session", "--dest", "com.kelvora.Orvane",
                                        "--object-path", "/com/kelvora/Orvane/State"])
    try:
        wait_for(lambda: monitor.find(r"Monitoring signals"), "gdbus monitor to listen")
        mark = monitor.mark()
        connector = first["connector"]
        seen = lambda: monitor.count(r"com\.kelvora\.Orvane\.State\.Changed", mark)
        for step, (code, transform) in enumerate((("1", 2), ("4", 0), ("3", 3)), start=1):
            sensor.send("orient " + code)
            wait_for(lambda: mutter_monitors()[connector][4] == transform,
                     "%s at transform %d, the view unread" % (connector, transform))
            wait_for(lambda: seen() >= step, "Changed number %d in gdbus monitor" % step)
        # A report that changes nothing says nothing (each turn above may have said it twice:
        # the sensor's new orientation, then the monitor's new angle).
        time.sleep(1.0)
        before = seen()
        sensor.send("orient 3")
        time.sleep(1.0)
        check(seen() == before, "no Changed for a report that changed nothing: %d after %d\n%s"
              % (seen(), before, monitor.dump()))
    finally:
        monitor.stop()

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    args.session = "gnome"
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)

    run = Run(args)
    return run_checks(run, "state view end to end", lambda: scenario(run, args))


if __name__ == "__main__":
    sys.exit(main())
