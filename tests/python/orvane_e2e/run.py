"""One end-to-end run: Orvane's settings and sysfs-like tree, its sensors and its processes."""

import argparse
import os
import re
import subprocess
import tempfile

import dbus

from .outputs import mutter_monitors
from .process import Failure, FakeSysfs, Process, Sensor, orvane_environment, wait_for
from .settings import sensor_id, stored_links

BACKENDS = {"gnome": "mutter", "x11": "x11", "phoc": "wlroots", "xephyr": "x11", "kde": "kde"}


class Run:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.TemporaryDirectory(prefix="orvane-e2e-")
        self.config = os.path.join(self.tmp.name, "config")
        os.makedirs(self.config)
        self.sysfs = FakeSysfs(os.path.join(self.tmp.name, "root"))
        self.sensors = []
        self.orvanes = []
        self.orvane = None

    def start_orvane(self, env=None):
        if env is None:
            env = orvane_environment(self.config, self.sysfs.root, BACKENDS[self.args.session])
        self.orvane = Process("orvane#%d" % (len(self.orvanes) + 1), [self.args.orvane], env=env)
        self.orvanes.append(self.orvane)
        return self.orvane

    def stop_orvane(self):
        self.orvane.stop()

    def add_sensor(self, uid, port, options=()):
        """A simulated sensor on the port; options go to orvane-sim-sensor (--on-change: it
        reports only when it turns, as a real sensor does)."""
        sensor = Sensor(self.args.sim, uid, options)
        self.sensors.append(sensor)
        self.sysfs.plug(port, sensor.tty)
        return sensor

    def displays(self, orvane):
        """Orvane's display numbers by position, from its log."""
        found = {}
        for line in orvane.snapshot():
            match = re.search(r"Display (\d+) \((\S+)\) added at position (\d+)", line)
            if match:
                found[int(match.group(3))] = (match.group(1), match.group(2))
        return found

    def rotations(self, orvane, start=0):
        return orvane.count(r"Rotation of display \d+ to", start)

    def close(self):
        if self.orvane:
            self.orvane.stop()
        for sensor in self.sensors:
            sensor.stop()
        self.tmp.cleanup()

    def dump(self):
        parts = [p.dump() for p in self.orvanes + self.sensors]
        if self.args.session == "gnome":
            try:
                parts.append("  mutter: %r" % mutter_monitors())
            except dbus.DBusException as error:
                parts.append("  mutter: %s" % error)
        parts.append("  stored links: %r" % stored_links(self.config))
        return "\n".join(parts)


class WaylandRun(Run):
    """Orvane's window on the GNOME compositor rather than offscreen, so that a number
    window finds its monitor."""

    def start_orvane(self, env=None):
        env = orvane_environment(self.config, self.sysfs.root, "mutter")
        env["QT_QPA_PLATFORM"] = "wayland"
        return super().start_orvane(env)


def wait_registered(orvane, sensor, start=0):
    wait_for(lambda: orvane.find(r"Sensor %s registered" % sensor_id(sensor.uid), start),
             "sensor %s to register" % sensor.uid)


# What a failed check raises: the checks' own failures and those of the buses and tools they drive.
CHECK_ERRORS = (Failure, dbus.DBusException, KeyError, ValueError, StopIteration, subprocess.SubprocessError)


def run_checks(run, what, scenario, verbose=False):
    """Runs scenario(), says how it ended (with every log when it failed, or with verbose),
    closes the run and returns the exit status."""
    try:
        scenario()
    except CHECK_ERRORS as error:
        print("FAILED: %s: %s" % (type(error).__name__, error))
        print(run.dump())
        run.close()
        return 1
    if verbose:
        print(run.dump())
    run.close()
    print("%s: all checks passed" % what)
    return 0


def scenario_args(session):
    """The arguments every end-to-end script takes: the programs under test; session names
    the desktop the run stands in (BACKENDS)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    args.session = session
    return args
