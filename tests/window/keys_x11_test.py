#!/usr/bin/python3
"""The real Orvane under openbox on Xvfb, driven by keys through the X server
(run inside tests/harness/xvfb-session.sh and tests/harness/session-bus.sh):

- Shift+F10 on a sensor opens its menu, as a screen reader finds it through
  AT-SPI: the display it is on, marked and not to be chosen, and the mounting
  offsets with the current one checked; Down, Down, Enter stores 180 degrees in
  Orvane.conf, and the focus is back on the sensor;
- while `orvane --identify 1` shows the number window, the window manager's
  active window (_NET_ACTIVE_WINDOW) stays the one the user was typing in:
  another program's window, then Orvane's own.

Usage: keys_x11_test.py --orvane PATH --sim PATH
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

from orvane_e2e import FakeSysfs, Failure, Process, Sensor, check, sensor_id, wait_for
from orvane_e2e.atspi import focused_item, key, orvane_view, pump
from orvane_e2e.x11_window import focus, orvane_window, run_quiet, start_openbox


def menu_as_read(item):
    """The entries of the menu that holds item: name, [x] when checked, (off) when not to be chosen."""
    entries = []
    menu = item.parent
    for i in range(menu.childCount):
        entry = menu.getChildAtIndex(i)
        states = entry.getState()
        entries.append(entry.name + (" [x]" if states.contains(pyatspi.STATE_CHECKED) else "")
                       + ("" if states.contains(pyatspi.STATE_SENSITIVE) else " (off)"))
    return entries


def stored_offsets(config):
    path = os.path.join(config, "Kelvora", "Orvane.conf")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as conf:
        for line in conf:
            if line.startswith("SensorMountingOffsetList="):
                return line.split("=", 1)[1].strip().strip('"')
    return None


def menu_by_keys(orvane, main_window, config, ident):
    view = wait_for(orvane_view, "Orvane's items on the accessibility bus")
    focus(main_window, "Tab")
    for _ in range(12):
        if focused_item(view):
            break
        key("Tab")
    check((focused_item(view) or "").startswith("Display 1"), "Tab reaches display 1: %r" % focused_item(view))
    key("Down")
    wait_for(lambda: (focused_item(view) or "").startswith("Sensor " + ident), "Down to the sensor on display 1")

    focused = []
    listener = lambda event: focused.append(event.source)  # noqa: E731
    pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
    try:
        key("shift+F10")
        key("Down")  # past the display it is on, which cannot be chosen
        def entry(name):
            pump()
            return next((s for s in reversed(focused) if s.getRole() == pyatspi.ROLE_MENU_ITEM and s.name == name),
                        None)
        mounted = wait_for(lambda: entry("Mounted turned by"), "the sensor's menu, on \"Mounted turned by\"")
        check(menu_as_read(mounted) == ["On display 1 [x] (off)", "Mounted turned by"],
              "the sensor's menu: %r" % menu_as_read(mounted))
        key("Right")
        upright = wait_for(lambda: entry("0°"), "the offsets, on 0°")
        check(menu_as_read(upright) == ["0° [x]", "90°", "180°", "270°"], "the offsets: %r" % menu_as_read(upright))
        for name in ("Down", "Down", "Return"):
            key(name)
    finally:
        pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:focused")
    wait_for(lambda: stored_offsets(config) == "%s=180" % ident,
             "Orvane.conf stores 180 degrees: %r" % stored_offsets(config))
    wait_for(lambda: (focused_item(view) or "").startswith("Sensor " + ident), "the focus back on the sensor")


def active_window():
    return run_quiet("xdotool", "getactivewindow")


def number_window():
    found = run_quiet("xdotool", "search", "--name", "^Orvane: display 1$") or ""
    return found.split()[0] if found else None


def identify_keeps_focus(args, orvane, typing_in, what):
    """Runs --identify 1 and samples the active window until the number window is gone."""
    focus(typing_in, what)
    mark = orvane.mark()
    result = subprocess.run([args.orvane, "--identify", "1"], capture_output=True, text=True, timeout=30,
                            env=dict(os.environ, LC_ALL="C.UTF-8"))
    check(result.returncode == 0, "--identify 1: %d %s" % (result.returncode, result.stderr))
    wait_for(lambda: orvane.find(r"Number 1 shown on monitor", mark), "the number window painted")
    shown = wait_for(number_window, "the number window mapped")
    seen = set()
    deadline = time.monotonic() + 5
    while number_window() and time.monotonic() < deadline:
        seen.add(active_window())
        time.sleep(0.05)
    check(not number_window(), "the number window closes after its 2 seconds")
    seen.add(active_window())
    check(seen == {typing_in}, "%s keeps the focus while the number shows: active windows %r (number window %s)"
          % (what, sorted(w or "none" for w in seen), shown))
    check(not orvane.find(r"requestActivate\(\) called", mark), "Orvane asks for no focus:\n" + orvane.dump())


def scenario(args, tmp):
    env = dict(os.environ, HOME=tmp)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    wm = start_openbox(env)
    sysfs = FakeSysfs(os.path.join(tmp, "root"))
    config = os.path.join(tmp, "config")
    os.makedirs(config)
    sensor = other = orvane = None
    try:
        sensor = Sensor(args.sim, "0xA01")
        sysfs.plug("ttyUSB0", sensor.tty)
        ident = sensor_id(sensor.uid)
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb", QT_FORCE_STDERR_LOGGING="1",
                   QT_LOGGING_RULES="orvane.*.debug=true", ORVANE_SYSFS_ROOT=sysfs.root,
                   ORVANE_DEV_ROOT=sysfs.root, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANGUAGE="en",
                   ORVANE_DISPLAY_BACKEND="x11")
        orvane = Process("orvane", [args.orvane], env=env)
        wait_for(lambda: orvane.find("Control interface published"), "Orvane's control interface")
        wait_for(lambda: orvane.find("Sensor %s registered" % ident), "the sensor to register")
        main_window = wait_for(orvane_window, "Orvane's managed window")
        menu_by_keys(orvane, main_window, config, ident)

        # Another program has the focus, as the terminal the command is typed in would.
        other = Process("xmessage", ["xmessage", "-name", "typing-here", "typing here"], env=env)
        typing = wait_for(lambda: (run_quiet("xdotool", "search", "--classname", "typing-here") or "").split(),
                          "the other program's window")[0]
        identify_keeps_focus(args, orvane, typing, "another program's window")
        identify_keeps_focus(args, orvane, main_window, "Orvane's window")
    except Failure:
        if orvane:
            print(orvane.dump())
        raise
    finally:
        for process in (other, orvane, sensor, wm):
            if process:
                process.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    for tool in ("openbox", "xdotool", "xmessage"):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool)
            return 77
    with tempfile.TemporaryDirectory(prefix="orvane-identify-") as tmp:
        try:
            scenario(args, tmp)
        except Failure as error:
            print("FAILED: %s" % error)
            return 1
    print("keys on X11: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
