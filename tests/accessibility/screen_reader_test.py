#!/usr/bin/python3
"""Orvane as a screen reader sees it, through AT-SPI (run inside
tests/harness/xvfb-session.sh and tests/harness/session-bus.sh, with openbox
started here and the accessibility bus started by the session bus on demand).

- the status line is a label whose text is the status, and its change is
  announced (an accessible-name change event) when a sensor registers;
- the main view is a list whose items are named as a sighted user reads them;
- a sensor is linked with the keys alone (Tab to the view, arrows, Space,
  arrows, Enter): the tree and Orvane.conf show the new link.

Usage: screen_reader_test.py --orvane PATH --sim PATH
"""

import argparse
import os
import subprocess
import sys
import tempfile

import pyatspi
from gi.repository import GLib

from orvane_e2e import FakeSysfs, Failure, Process, Sensor, check, sensor_id, stored_links, wait_for


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def orvane_app():
    pump()
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "orvane":
            return app
    return None


def find(root, predicate):
    """The first accessible under root (depth first) that predicate accepts."""
    if root is None:
        return None
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            if predicate(node):
                return node
            stack.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))
        except Exception:  # an item that went while we read it
            continue
    return None


def item_names(view):
    return [view.getChildAtIndex(i).name for i in range(view.childCount)
            if view.getChildAtIndex(i).getRole() == pyatspi.ROLE_LIST_ITEM]


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], timeout=10, check=True)


def focused_name(view):
    pump()
    for i in range(view.childCount):
        child = view.getChildAtIndex(i)
        if child.getState().contains(pyatspi.STATE_FOCUSED):
            return child.name
    return None


def scenario(args, tmp):
    env = dict(os.environ, HOME=tmp)
    wm = Process("openbox", ["openbox", "--sm-disable"], env=env)
    sysfs = FakeSysfs(os.path.join(tmp, "root"))
    config = os.path.join(tmp, "config")
    os.makedirs(config)
    orvane_env = dict(env, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                      ORVANE_SYSFS_ROOT=sysfs.root, ORVANE_DEV_ROOT=sysfs.root, ORVANE_DISPLAY_BACKEND="x11",
                      QT_FORCE_STDERR_LOGGING="1", QT_LOGGING_RULES="orvane.*.debug=true", LANGUAGE="en")
    orvane = Process("orvane", [args.orvane], env=orvane_env)
    sensor = None
    try:
        wait_for(lambda: orvane.find("main window shown"), "Orvane's window")
        app = wait_for(orvane_app, "Orvane on the accessibility bus")

        # The status line says that no sensor is there yet; its change is announced.
        status = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_LABEL
                                       and n.name == "No Zenta found yet"), "the status line's text")
        changes = []
        listener = lambda event: changes.append(event.source.name)  # noqa: E731
        pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name")

        view = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST
                                     and n.name == "Displays and sensors"), "the main view as a list")
        names = wait_for(lambda: item_names(view) if len(item_names(view)) >= 1 else None, "the display items")
        check(names[0].startswith("Display 1, turned 0°"), "the display item's name: %r" % names)

        sensor = Sensor(args.sim, "0xA01")
        sysfs.plug("ttyUSB0", sensor.tty)
        ident = sensor_id(sensor.uid)
        wait_for(lambda: orvane.find("Sensor %s registered" % ident), "the sensor to register")
        sensor.send("orient 2")
        wanted = "Sensor %s, USB, on display 1, reports 90°" % ident
        wait_for(lambda: wanted in item_names(view), "the sensor item %r in %r" % (wanted, item_names(view)))
        wait_for(lambda: pump() or (status.name != "No Zenta found yet" and status.name in changes),
                 "the status line's change announced")
        check(item_names(view)[0].startswith("Display 1, turned ") and item_names(view)[0].endswith(ident),
              "display 1 names its sensor: %r" % item_names(view))

        # A second sensor finds display 1 taken (Xvfb has one monitor) and stays unlinked.
        second = Sensor(args.sim, "0xB02")
        sysfs.plug("ttyUSB1", second.tty)
        other = sensor_id(second.uid)
        unlinked = "Sensor %s, USB, on no display, no report yet" % other
        wait_for(lambda: unlinked in item_names(view), "the unlinked sensor %r in %r" % (unlinked, item_names(view)))

        # Keys alone: Tab to the view, Down to the sensors, Right to the second one, Space, Enter on display 1.
        window = wait_for(lambda: subprocess.run(["xdotool", "search", "--classname", "orvane"],
                                                 capture_output=True, text=True).stdout.split(), "the window")
        subprocess.run(["xdotool", "windowactivate", "--sync", window[-1]], timeout=10)
        for _ in range(12):
            if focused_name(view):
                break
            key("Tab")
        check(focused_name(view) is not None, "Tab reaches the main view")
        for _ in range(6):
            if focused_name(view) == unlinked:
                break
            key("Right" if (focused_name(view) or "").startswith("Sensor") else "Down")
        check(focused_name(view) == unlinked, "the arrows reach the second sensor: %r" % focused_name(view))
        key("space")
        wait_for(lambda: (focused_name(view) or "").startswith("Display 1"), "display 1 chosen to put it on")
        key("Return")

        moved = "Sensor %s, USB, on display 1, no report yet" % other
        wait_for(lambda: moved in item_names(view), "the tree shows the new link: %r" % item_names(view))
        check("Sensor %s, USB, on no display, reports 90°" % ident in item_names(view),
              "the first sensor displaced: %r" % item_names(view))
        number = orvane.find(r"Sensor %s linked to display 1 \(ID (\d+)\)" % other)
        check(number, "the link made by the keys")
        wait_for(lambda: stored_links(config).get(other) == number.group(1),
                 "Orvane.conf stores %s on display %s: %r" % (other, number.group(1), stored_links(config)))
        second.stop()
    finally:
        orvane.stop()
        if sensor:
            sensor.stop()
        wm.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="orvane-a11y-") as tmp:
        try:
            scenario(args, tmp)
        except Failure as error:
            print("FAILED: %s" % error)
            return 1
    print("screen reader: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
