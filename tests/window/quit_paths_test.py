#!/usr/bin/python3
"""Every way a user quits Orvane's window, while its sensors stream: Ctrl+Q,
Alt+F4 (openbox closes the window; there is no tray icon to hide to), the
title bar's close button and the settings menu's Quit. A USB sensor asks for the
display to be turned back and forth and a Bluetooth LE sensor reports on its own thread
when Orvane is asked to quit. Each quit must end Orvane with exit status 0 and
no sanitizer report: built with AddressSanitizer or ThreadSanitizer, a use of
freed memory or a race at quit fails here.

Runs inside tests/harness/xvfb-session.sh, tests/harness/bluez-session.sh (the
BlueZ double as the system bus) and tests/harness/session-bus.sh.

Usage: quit_paths_test.py --orvane PATH --sim PATH [--quit ctrl-q|alt-f4|close-button|menu]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import dbus

sys.dont_write_bytecode = True  # nothing written into the source tree
from orvane_e2e import Failure, FakeSysfs, Process, Sensor, check, sensor_id, wait_for
from orvane_e2e.streamer import Streamer
from orvane_e2e.x11_window import (click, close_with_alt_f4, exits_cleanly, orvane_window, press,
                                   start_openbox)

BLE_ADDRESS = "AA:BB:CC:DD:EE:51"
BLE_NAME = "Zenta-Quit"
BLE_UID = "0xB51"

# Where the title bar's buttons are, in the window: the button group starts 5 px
# down; close at x 10, settings at x 70, each 30 px wide.
CLOSE_BUTTON = (18, 20)
SETTINGS_BUTTON = (85, 20)


def quit_with_menu(orvane, window):
    click(window, *SETTINGS_BUTTON, "the settings button")
    # The menu takes the keyboard: Up from no item picks its last one, Quit.
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "Up", "Return"], timeout=10)


# (key, what, the line Orvane logs, how)
QUITS = [
    ("ctrl-q", "Ctrl+Q", "Quit shortcut pressed", lambda orvane, window: press(window, "ctrl+q")),
    ("alt-f4", "Alt+F4", "no tray icon to bring it back: Orvane quits", close_with_alt_f4),
    ("close-button", "the close button", "Close button clicked",
     lambda orvane, window: click(window, *CLOSE_BUTTON, "the close button")),
    ("menu", "the settings menu's Quit", "Quit chosen from the menu", quit_with_menu),
]


class BleSensor:
    """The BlueZ double's sensor, reporting every interval seconds once connected."""

    def __init__(self):
        bus = dbus.SystemBus()
        self.control = dbus.Interface(bus.get_object("com.kelvora.FakeBluez", "/com/kelvora/FakeBluez"),
                                      "com.kelvora.FakeBluez1")
        self.control.AddSensor(BLE_ADDRESS, BLE_NAME, ["--uid", BLE_UID, "--edition", "6"])
        self.done = threading.Event()
        self.thread = None

    def advertise_until(self, condition, what):
        deadline = time.monotonic() + 60
        while not condition():
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for " + what)
            self.control.Advertise(BLE_ADDRESS, 1)
            time.sleep(0.5)

    def stream(self, interval):
        self.done.clear()

        def run():
            code = 1
            while not self.done.wait(interval):
                code = 4 if code == 2 else 2
                try:
                    self.control.SimCommand(BLE_ADDRESS, "orient %d" % code)
                except dbus.DBusException:
                    pass  # between links

        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()

    def stop(self):
        self.done.set()
        if self.thread:
            self.thread.join(5)
        try:
            self.control.DropLink(BLE_ADDRESS)
        except dbus.DBusException:
            pass


def running(orvane, condition):
    """condition, for wait_for: a failure at once when Orvane has ended (a sanitizer
    stops it at its first report) rather than a time-out."""
    def check_running():
        if orvane.proc.poll() is not None:
            raise Failure("Orvane ended with status %d" % orvane.proc.returncode)
        return condition()
    return check_running


def quit_while_streaming(args, tmp, index, name, logged, quit, ble):
    home = os.path.join(tmp, "home")
    config = os.path.join(tmp, "config%d" % index)
    os.makedirs(os.path.join(config, "Kelvora"))
    with open(os.path.join(config, "Kelvora", "Orvane.conf"), "w", encoding="utf-8") as conf:
        conf.write("[General]\nBLEDeviceList=%s=%s\n" % (BLE_ADDRESS, BLE_NAME))
    sysfs = FakeSysfs(os.path.join(tmp, "root%d" % index))
    sensor = Sensor(args.sim, "0xA5%d" % index)
    sysfs.plug("ttyUSB0", sensor.tty)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb",
               ORVANE_SYSFS_ROOT=sysfs.root, ORVANE_DEV_ROOT=sysfs.root, ORVANE_DISPLAY_BACKEND="x11",
               QT_FORCE_STDERR_LOGGING="1", NO_AT_BRIDGE="1", LANGUAGE="en")
    orvane = Process("orvane", [args.orvane], env=env)
    streamer = None
    try:
        wait_for(running(orvane, lambda: orvane.find("main window shown")), "Orvane's window (%s)" % name,
                 timeout=60)
        window = wait_for(orvane_window, "the managed window (%s)" % name)
        wait_for(running(orvane, lambda: orvane.find("Sensor %s registered" % sensor_id(sensor.uid))),
                 "the USB sensor to register (%s)" % name)
        ble.advertise_until(running(orvane, lambda: orvane.find("Sensor %s registered" % sensor_id(BLE_UID))),
                            "the Bluetooth sensor to register (%s)" % name)
        # Two opposite turns: should the screen turn, it keeps its size and the
        # buttons stay where they are (Xvfb's one CRTC refuses them, Orvane asks each time).
        streamer = Streamer(sensor, 0.05)
        streamer.set(1, 3)
        ble.stream(0.1)
        mark = orvane.mark()
        wait_for(running(orvane, lambda: orvane.count(r"Rotation of display \d+ to", mark) >= 4),
                 "the USB sensor's reports turning the display (%s)" % name)
        quit(orvane, window)
        exits_cleanly(orvane, name)
        check(orvane.find(logged), "%r in the log after %s" % (logged, name))
    except Failure as error:
        raise Failure("%s\n%s" % (error, orvane.dump())) from None
    finally:
        if streamer:
            streamer.stop()
        ble.stop()
        orvane.stop()
        sensor.stop()
    print("quit with %s while streaming: exit 0, no report" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--quit", choices=[key for key, _, _, _ in QUITS],
                        help="only this way of quitting (default: every way)")
    args = parser.parse_args()
    for tool in ("openbox", "xdotool", "xprop"):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool)
            return 77
    check("DBUS_SESSION_BUS_ADDRESS" in os.environ, "a private session bus (tests/harness/session-bus.sh)")
    with tempfile.TemporaryDirectory(prefix="orvane-quit-") as tmp:
        os.makedirs(os.path.join(tmp, "home"))
        env = dict(os.environ, HOME=os.path.join(tmp, "home"))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        wm = start_openbox(env)
        try:
            ble = BleSensor()
            for index, (key, name, logged, quit) in enumerate(QUITS):
                if args.quit in (None, key):
                    quit_while_streaming(args, tmp, index, name, logged, quit, ble)
        except Failure as error:
            print("FAILED: %s" % error)
            return 1
        finally:
            wm.stop()
    print("quit paths: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
