#!/usr/bin/python3
"""Orvane's window under a real window manager (openbox on Xvfb; run inside
tests/harness/xvfb-session.sh and tests/harness/session-bus.sh). No tray icon
is there, so:

- hide at start minimises the window, on every start (the request must wait
  until the window manager has taken the window, or it is lost);
- closing through the window manager (Alt+F4) quits Orvane;
- Ctrl+Q quits Orvane.

It also checks that Orvane's window sends its pixels over the X connection and
shares no image memory with the X server (a round trip before each repaint).

Usage: window_manager_test.py --orvane PATH [--starts N]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from orvane_e2e import Failure, Process, check, wait_for
from orvane_e2e.x11_window import (close_with_alt_f4, exits_cleanly, orvane_window, press, run_quiet,
                                   start_openbox, wm_state)


def desktop_entry_key(key):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                        "com.kelvora.Orvane.desktop")
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            if line.startswith(key + "="):
                return line.split("=", 1)[1].strip()
    raise Failure("no %s in the desktop entry" % key)


class Session:
    def __init__(self, orvane):
        self.orvane = orvane
        self.tmp = tempfile.TemporaryDirectory(prefix="orvane-wm-")
        self.home = os.path.join(self.tmp.name, "home")
        os.makedirs(self.home)
        env = dict(os.environ, HOME=self.home)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.wm = start_openbox(env)

    def start(self, hide_at_start):
        config = tempfile.mkdtemp(dir=self.tmp.name)
        os.makedirs(os.path.join(config, "Kelvora"))
        with open(os.path.join(config, "Kelvora", "Orvane.conf"), "w") as conf:
            conf.write("[General]\nSystemSetting_minMe=%s\n" % ("true" if hide_at_start else "false"))
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb",
                   QT_FORCE_STDERR_LOGGING="1", ORVANE_SYSFS_ROOT=config, ORVANE_DEV_ROOT=config,
                   NO_AT_BRIDGE="1", ORVANE_DISPLAY_BACKEND="x11")
        # The test's private bus (session-bus.sh) has no tray host. Without a bus,
        # libdbus would start one through the X server (dbus-launch), which at
        # times never answers.
        check("DBUS_SESSION_BUS_ADDRESS" in env, "a private session bus (tests/harness/session-bus.sh)")
        orvane = Process("orvane", [self.orvane], env=env)
        wait_for(lambda: orvane.find("main window shown"), "Orvane's window")
        check(orvane.find("No system tray here"), "no tray icon under a bare openbox")
        return orvane

    def close(self):
        self.wm.stop()
        self.tmp.cleanup()


def shared_memory_mappings(pid):
    """Shared mappings of memory made for the X server's images (MIT-SHM)."""
    with open("/proc/%d/maps" % pid) as maps:
        fields = [line.split(None, 5) for line in maps]
    return [f[5].strip() for f in fields
            if len(f) == 6 and f[1].endswith("s") and f[5].startswith(("/memfd:", "/SYSV"))]


def scenario(session, starts):
    for start in range(starts):
        orvane = session.start(hide_at_start=True)
        window = wait_for(orvane_window, "the managed window (start %d)" % (start + 1))
        wait_for(lambda: wm_state(window) == "Iconic",
                 "the window minimised at start %d (WM_STATE %s)" % (start + 1, wm_state(window)),
                 timeout=10)
        orvane.stop()

    orvane = session.start(hide_at_start=False)
    window = wait_for(orvane_window, "the managed window")
    check(wm_state(window) == "Normal", "shown normally without hide at start")
    shared = shared_memory_mappings(orvane.proc.pid)
    check(not shared, "no image memory shared with the X server: %s" % shared)
    # The launcher matches the window to its desktop entry by the window's class.
    wm_class = run_quiet("xprop", "-id", window, "WM_CLASS") or ""
    check('"%s"' % desktop_entry_key("StartupWMClass") in wm_class.split("=", 1)[-1].split(", ")[-1],
          "WM_CLASS %r ends with the desktop entry's StartupWMClass" % wm_class)
    close_with_alt_f4(orvane, window)
    exits_cleanly(orvane, "Alt+F4")
    check(orvane.find("no tray icon to bring it back: Orvane quits"), "closed, not hidden")

    orvane = session.start(hide_at_start=False)
    window = wait_for(orvane_window, "the managed window")
    press(window, "ctrl+q")
    exits_cleanly(orvane, "Ctrl+Q")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--starts", type=int, default=6)
    args = parser.parse_args()
    for tool in ("openbox", "xdotool", "xprop"):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool)
            return 77
    session = Session(args.orvane)
    orvanes = []
    try:
        scenario(session, args.starts)
    except Failure as error:
        print("FAILED: %s" % error)
        print(session.wm.dump())
        for line in subprocess.run(["xdotool", "search", "--classname", "orvane"],
                                   capture_output=True, text=True).stdout.split():
            print("  window %s: %s" % (line, wm_state(line)))
        return 1
    finally:
        session.close()
    print("window manager: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
