#!/usr/bin/python3
"""What the Orca screen reader speaks of Orvane, and what it finds in the
accessibility tree (run inside tests/harness/xvfb-session.sh and
tests/harness/session-bus.sh; openbox and Orca are started here, the
accessibility bus by the session bus on demand).

- one application on the desktop, its window a frame whose title Orca reads;
- the status line spoken once per change while the focus stays on a button;
- Tab into the view, a closed menu and items that went: the focused item and
  the item count as shown;
- a sensor picked up, carried and put down with the keys, each step spoken;
  the items' actions and descriptions; the AT-SPI action picks a sensor up;
- the mounting offset named in the sensor's name;
- the link made with the keys alone is stored in Orvane.conf.

Xvfb has one monitor, so every link here is to display 1.

Usage: screen_reader_test.py --orvane PATH --sim PATH
With ORVANE_ORCA_LOG_COPY=FILE, Orca's whole debug log is copied there when a check fails.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

from orca_speech import Orca
from orvane_e2e import FakeSysfs, Failure, Process, Sensor, check, sensor_id, stored_links, wait_for

PICKED_UP = "Sensor %s picked up: choose a display with the arrow keys, Enter links, Escape cancels"
NOTICE = "^notification "  # how Orca speaks what Orvane tells without moving the focus


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def applications():
    pump()
    desktop = pyatspi.Registry.getDesktop(0)
    apps = (desktop.getChildAtIndex(i) for i in range(desktop.childCount))
    return [app for app in apps if app is not None]


def orvane_app():
    found = [app for app in applications() if app.name == "Orvane"]
    return found[0] if found else None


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


def items(view):
    pump()
    children = (view.getChildAtIndex(i) for i in range(view.childCount))
    return [child for child in children if child is not None and child.getRole() == pyatspi.ROLE_LIST_ITEM]


def item_names(view):
    return [item.name for item in items(view)]


def item_named(view, start):
    return next((item for item in items(view) if item.name.startswith(start)), None)


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], timeout=10, check=True)


def focused_name(view):
    for item in items(view):
        if item.getState().contains(pyatspi.STATE_FOCUSED):
            return item.name
    return None


def focused_anywhere(app):
    pump()
    node = find(app, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED))
    return node.name if node is not None else None


def actions_of(node):
    action = node.queryAction()
    return {action.getName(i): i for i in range(action.nActions)}


class Session:
    """Openbox, Orca and Orvane, with the sensors a test plugs."""

    def __init__(self, args, tmp):
        self.args = args
        env = dict(os.environ, HOME=tmp)
        self.wm = Process("openbox", ["openbox", "--sm-disable"], env=env)
        self.orca = Orca(tmp, env)
        self.sysfs = FakeSysfs(os.path.join(tmp, "root"))
        self.config = os.path.join(tmp, "config")
        os.makedirs(self.config)
        # GNOME's desktop name makes Qt load its GTK platform theme, as in a GNOME session.
        self.env = dict(env, XDG_CONFIG_HOME=self.config, QT_QPA_PLATFORM="xcb", XDG_CURRENT_DESKTOP="GNOME",
                        ORVANE_SYSFS_ROOT=self.sysfs.root, ORVANE_DEV_ROOT=self.sysfs.root,
                        ORVANE_DISPLAY_BACKEND="x11", QT_FORCE_STDERR_LOGGING="1",
                        QT_LOGGING_RULES="orvane.*.debug=true", LANGUAGE="en")
        self.orvane = Process("orvane", [args.orvane], env=self.env)
        self.sensors = {}

    def plug(self, port, uid):
        sensor = Sensor(self.args.sim, uid)
        self.sensors[port] = sensor
        start = self.orvane.mark()
        self.sysfs.plug(port, sensor.tty)
        ident = sensor_id(uid)
        wait_for(lambda: self.orvane.find("Sensor %s registered" % ident, start), "sensor %s to register" % ident)
        sensor.send("orient 4")  # 0°: Xvfb turns nothing, so nothing else enters the status line
        return ident

    def unplug(self, port):
        self.sysfs.unplug(port)
        self.sensors.pop(port).stop()

    def command(self, *argv):
        return subprocess.run([self.args.orvane, *argv], env=self.env, capture_output=True, text=True, timeout=30)

    def stop(self):
        self.orvane.stop()
        for sensor in self.sensors.values():
            sensor.stop()
        self.orca.stop()
        self.wm.stop()


def tab_to(reached, what):
    """Presses Tab until reached() says the focus is where it should be."""
    for _ in range(12):
        if reached():
            return
        key("Tab")
        time.sleep(0.3)
    raise Failure("Tab never reached " + what)


def check_one_application_and_frames(session, app):
    names = [a.name for a in applications() if a.name.lower() == "orvane"]
    check(names == ["Orvane"], "Orvane is one application on the desktop: %r" % names)
    windows = [(app.getChildAtIndex(i).getRoleName(), app.getChildAtIndex(i).name) for i in range(app.childCount)]
    check(("frame", "Orvane") in windows, "the main window is a frame titled Orvane: %r" % windows)

    # Openbox activates the window as it appears (or here, if it did not).
    window = wait_for(lambda: subprocess.run(["xdotool", "search", "--classname", "orvane"],
                                             capture_output=True, text=True).stdout.split(), "the window")
    subprocess.run(["xdotool", "windowactivate", "--sync", window[-1]], timeout=10)
    session.orca.wait_said(r"^Orvane frame", 0, "Orca to read the window's title")
    # The status line, as it stood before Orca could hear it, follows the title.
    session.orca.wait_said(NOTICE + "No Zenta found yet", 0, "Orca to speak the status line at start")

    # The identify window shows over the monitor: a frame with its title, not a filler.
    subprocess.run([session.args.orvane, "--identify", "1"], env=session.env, timeout=30)
    frame = wait_for(lambda: find(app, lambda n: n.name == "Orvane: display 1"), "the identify window")
    check(frame.getRoleName() == "frame", "the identify window is a frame: %s" % frame.getRoleName())


def check_status_line_spoken(session, app):
    """The focus on a title-bar button; a sensor comes and goes."""
    tab_to(lambda: focused_anywhere(app) == "Hide", "the Hide button")
    ident = session.plug("ttyUSB0", "0xA01")
    view = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST), "the main view")
    wait_for(lambda: any(name.startswith("Sensor %s" % ident) for name in item_names(view)), "the sensor item")
    # Xvfb turns no display: the status line says so, once, though the labels are
    # refreshed again when a second sensor registers.
    mark = session.orca.mark()
    session.sensors["ttyUSB0"].send("orient 2")
    session.orca.wait_said(NOTICE + re.escape("Display 1 (screen) could not be turned to 90°"), mark,
                           "Orca to speak the status line's error")
    session.plug("ttyUSB1", "0xB02")
    time.sleep(1.5)
    said = [s for s in session.orca.spoken(mark) if "could not be turned" in s]
    check(len(said) == 1, "the error spoken once: %r" % session.orca.spoken(mark))

    mark = session.orca.mark()
    session.unplug("ttyUSB1")
    session.unplug("ttyUSB0")
    session.orca.wait_said(NOTICE + "No Zenta found yet", mark, "Orca to speak the status line")
    check(focused_anywhere(app) == "Hide", "the focus stays on the button: %r" % focused_anywhere(app))
    # Spoken once: redraws and label refreshes that follow say it no more.
    time.sleep(1.5)
    said = [s for s in session.orca.spoken(mark) if "No Zenta found yet" in s]
    check(len(said) == 1, "the status line spoken once: %r" % session.orca.spoken(mark))


def check_focus_in_view(session, app):
    first = session.plug("ttyUSB0", "0xA01")
    second = session.plug("ttyUSB1", "0xB02")
    view = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST), "the main view")
    on_display = "Display 1, turned 0°, sensor %s" % first
    wait_for(lambda: on_display in item_names(view) and len(item_names(view)) == 3, "three items: %r" % item_names(view))

    # Tab into the view: the list, then the item that has the focus.
    mark = session.orca.mark()
    tab_to(lambda: focused_name(view) == on_display, "the main view")
    session.orca.wait_said(r"List with 3 items", mark, "Orca to read the list")
    session.orca.wait_said("^" + on_display, mark, "Orca to read the focused item on Tab")

    # A menu that closes gives the focus back to the item.
    mark = session.orca.mark()
    key("Menu")
    key("Down")
    session.orca.wait_said(r"^Show its number on the monitor", mark, "the display's menu to open")
    mark = session.orca.mark()
    key("Escape")
    session.orca.wait_said("^" + on_display, mark, "Orca to read the focused item after the menu")

    # An item goes: Tab out and back in counts the items shown.
    session.unplug("ttyUSB1")
    wait_for(lambda: len(item_names(view)) == 2, "the second sensor to go: %r" % item_names(view))
    key("shift+Tab")
    mark = session.orca.mark()
    key("Tab")
    session.orca.wait_said("^" + on_display, mark, "Orca to read the focused item after an item went")
    said = " ".join(session.orca.spoken(mark))
    check("List with 2 items" in said, "the list counts the items shown: %r" % said)
    return first, second


def check_carry_spoken(session, app, first, second):
    """The second sensor is carried to display 1 with the keys."""
    session.plug("ttyUSB1", "0xB02")
    view = find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST)
    unlinked = "Sensor %s, USB, on no display, reports 0°" % second
    wait_for(lambda: unlinked in item_names(view), "the unlinked sensor %r in %r" % (unlinked, item_names(view)))
    for _ in range(6):
        if focused_name(view) == unlinked:
            break
        key("Right" if (focused_name(view) or "").startswith("Sensor") else "Down")
        time.sleep(0.2)
    check(focused_name(view) == unlinked, "the arrows reach the second sensor: %r" % focused_name(view))

    # The items say what they offer.
    sensor = item_named(view, unlinked)
    check(sensor.description, "the sensor item has a description")
    offered = actions_of(sensor)
    check({"Pick up", "Mounting"} <= set(offered), "the sensor's actions: %r" % sorted(offered))
    display = item_named(view, "Display 1")
    check(display.description, "the display item has a description")
    check("Identify" in actions_of(display), "the display's actions: %r" % sorted(actions_of(display)))

    mark = session.orca.mark()
    key("space")
    session.orca.wait_said(NOTICE + PICKED_UP % second, mark, "Orca to say the sensor is picked up")
    session.orca.wait_said(r"^Display 1, turned 0°", mark, "Orca to say the display under the sensor")
    check("Link" in actions_of(display), "a display takes the carried sensor: %r" % sorted(actions_of(display)))
    mark = session.orca.mark()
    key("Return")
    session.orca.wait_said(NOTICE + "Sensor %s linked to display 1" % second, mark, "Orca to say the link")

    moved = "Sensor %s, USB, on display 1, reports 0°" % second
    wait_for(lambda: moved in item_names(view), "the tree shows the new link: %r" % item_names(view))
    number = session.orvane.find(r"Sensor %s linked to display 1 \(ID (\d+)\)" % second)
    check(number, "the link made by the keys")
    wait_for(lambda: stored_links(session.config).get(second) == number.group(1),
             "Orvane.conf stores %s on display %s: %r" % (second, number.group(1), stored_links(session.config)))

    # The action list does what the keys do: the first sensor picked up, then put back.
    displaced = item_named(view, "Sensor %s" % first)
    mark = session.orca.mark()
    displaced.queryAction().doAction(actions_of(displaced)["Pick up"])
    session.orca.wait_said(NOTICE + PICKED_UP % first, mark, "Orca to say the action picked the sensor up")
    mark = session.orca.mark()
    key("Escape")
    session.orca.wait_said(NOTICE + "Sensor %s put back" % first, mark, "Orca to say the carry was cancelled")


def check_mounting_named(session, app, first):
    view = find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST)
    result = session.command("--mount", first, "90")
    check(result.returncode == 0, "orvane --mount: %s%s" % (result.stdout, result.stderr))
    wanted = "Sensor %s, USB, on no display, reports 0°, mounted turned 90°" % first
    wait_for(lambda: wanted in item_names(view), "the mounting in the sensor's name: %r" % item_names(view))
    # Orca reads no name change of a list item: the focus leaves the view and comes back.
    check(focused_name(view) == wanted, "the focus on the sensor put back: %r" % focused_name(view))
    key("shift+Tab")
    time.sleep(0.3)
    mark = session.orca.mark()
    key("Tab")
    session.orca.wait_said("^" + re.escape(wanted), mark, "Orca to read the mounting with the sensor")

    # Its Mounting action opens the sensor's menu, as the Menu key does.
    sensor = item_named(view, wanted)
    mark = session.orca.mark()
    sensor.queryAction().doAction(actions_of(sensor)["Mounting"])
    time.sleep(0.5)
    key("Down")
    session.orca.wait_said(r"^Link to display 1", mark, "the sensor's menu to open from its action")
    key("Escape")


def scenario(args, tmp):
    session = Session(args, tmp)
    try:
        wait_for(lambda: session.orvane.find("main window shown"), "Orvane's window")
        app = wait_for(orvane_app, "Orvane on the accessibility bus")
        check_one_application_and_frames(session, app)
        check_status_line_spoken(session, app)
        first, second = check_focus_in_view(session, app)
        check_carry_spoken(session, app, first, second)
        check_mounting_named(session, app, first)
    except Failure:
        print("Orca said:\n  " + "\n  ".join(session.orca.spoken()))
        if os.environ.get("ORVANE_ORCA_LOG_COPY"):
            shutil.copy(session.orca.log, os.environ["ORVANE_ORCA_LOG_COPY"])
        print(session.orvane.dump()[-6000:])
        raise
    finally:
        session.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    if shutil.which("orca") is None:
        print("Orca is not installed; skipping")
        return 77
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
