#!/usr/bin/python3
"""A touch screen that follows its display on GNOME, end to end: the real Orvane
against a headless mutter with two monitors (inside tests/harness/gnome-session.sh),
a touch screen in Orvane's sysfs-like tree, and real GSettings (a keyfile backend
in the test's configuration folder) read back with `gsettings get`:
- nothing is written while no device is tied to a display;
- `orvane --input "ELAN Touchscreen" 2` writes display 2's monitor
  [vendor, product, serial] as mutter lists it into the touch screen's `output`
  key, stored and shown by `orvane --status --json`;
- `orvane --input-clear` puts the key's default back.

Usage: input_mapping_gnome_e2e.py --orvane PATH --sim PATH
"""

import json
import os
import subprocess
import sys

import dbus

from orvane_e2e import Run, check, orvane_cli, orvane_environment, run_checks, scenario_args, wait_for

DEVICE = "ELAN Touchscreen"
SETTINGS = "org.gnome.desktop.peripherals.touchscreen:/org/gnome/desktop/peripherals/touchscreens/04f3:2234/"
SCHEMA = "/usr/share/glib-2.0/schemas/org.gnome.desktop.peripherals.gschema.xml"


def add_touchscreen(root):
    entry = os.path.join(root, "sys/class/input/input3")
    os.makedirs(os.path.join(entry, "id"))
    os.makedirs(os.path.join(entry, "capabilities"))
    for name, text in (("name", DEVICE), ("id/vendor", "04f3"), ("id/product", "2234"), ("properties", "2"),
                       ("capabilities/abs", "260800000000003"), ("capabilities/key", "400 0 0 0 0 0")):
        with open(os.path.join(entry, name), "w", encoding="utf-8") as f:
            f.write(text + "\n")


def monitor_identities():
    """connector -> [vendor, product, serial], as mutter lists its monitors."""
    config = dbus.Interface(dbus.SessionBus().get_object("org.gnome.Mutter.DisplayConfig",
                                                         "/org/gnome/Mutter/DisplayConfig"),
                            "org.gnome.Mutter.DisplayConfig")
    _serial, monitors, _logical, _props = config.GetCurrentState()
    return {str(identity[0]): [str(v) for v in identity[1:4]] for identity, _modes, _p in monitors}


class GnomeRun(Run):
    def start_orvane(self, env=None):
        env = orvane_environment(self.config, self.sysfs.root, "mutter")
        env.update({"GSETTINGS_BACKEND": "keyfile"})
        return super().start_orvane(env)


def gsettings_output(config):
    env = dict(os.environ, GSETTINGS_BACKEND="keyfile", XDG_CONFIG_HOME=config)
    return subprocess.run(["gsettings", "get", SETTINGS, "output"], capture_output=True, text=True, timeout=10,
                          env=env).stdout.strip()


def scenario(run, args):
    if not os.path.exists(SCHEMA):
        print("SKIP: gsettings-desktop-schemas is not installed")
        sys.exit(77)
    add_touchscreen(run.sysfs.root)
    orvane = run.start_orvane()
    displays = wait_for(lambda: len(run.displays(orvane)) == 2 and run.displays(orvane), "two display items")
    _number, connector = displays[1]
    wait_for(lambda: orvane.find(r"Control interface published"), "the control interface")
    keyfile = os.path.join(run.config, "glib-2.0", "settings", "keyfile")
    check(not os.path.exists(keyfile), "nothing written to GSettings at start")

    got, _out, err = orvane_cli(args, "--input", DEVICE, "2")
    check(got == 0, "--input: %d %r" % (got, err))
    vendor, product, serial = monitor_identities()[connector]
    wanted = "['%s', '%s', '%s']" % (vendor, product, serial)
    wait_for(lambda: gsettings_output(run.config) == wanted,
             "the touch screen's output %s (has %s)" % (wanted, gsettings_output(run.config)))
    state = json.loads(orvane_cli(args, "--status", "--json")[1])
    check([d["inputs"] for d in state["displays"]] == [[], [DEVICE]], "--status --json: %r" % state["displays"])

    got, _out, err = orvane_cli(args, "--input-clear", DEVICE)
    check(got == 0, "--input-clear: %d %r" % (got, err))
    wait_for(lambda: gsettings_output(run.config) == "['', '', '']", "the default output again")


def main():
    args = scenario_args("gnome")
    run = GnomeRun(args)
    return run_checks(run, "input mapping on GNOME", lambda: scenario(run, args))


if __name__ == "__main__":
    sys.exit(main())
