#!/usr/bin/python3
"""Showing a display's number leaves the keyboard focus where it is: the real
Orvane under openbox on Xvfb (run inside tests/harness/xvfb-session.sh and
tests/harness/session-bus.sh). While `orvane --identify 1` shows the number
window, the window manager's active window (_NET_ACTIVE_WINDOW) stays the one
the user was typing in: another program's window, then Orvane's own.

Usage: identify_focus_test.py --orvane PATH
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from orvane_e2e import Failure, Process, check, wait_for
from orvane_e2e.x11_window import focus, orvane_window, run_quiet, start_openbox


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
    other = None
    orvane = None
    try:
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=tmp, QT_QPA_PLATFORM="xcb", QT_FORCE_STDERR_LOGGING="1",
                   QT_LOGGING_RULES="orvane.*.debug=true", ORVANE_SYSFS_ROOT=tmp, ORVANE_DEV_ROOT=tmp,
                   NO_AT_BRIDGE="1", ORVANE_DISPLAY_BACKEND="x11")
        orvane = Process("orvane", [args.orvane], env=env)
        wait_for(lambda: orvane.find("Control interface published"), "Orvane's control interface")
        main_window = wait_for(orvane_window, "Orvane's managed window")

        # Another program has the focus, as the terminal the command is typed in would.
        other = Process("xmessage", ["xmessage", "-name", "typing-here", "typing here"], env=env)
        typing = wait_for(lambda: (run_quiet("xdotool", "search", "--classname", "typing-here") or "").split(),
                          "the other program's window")[0]
        identify_keeps_focus(args, orvane, typing, "another program's window")
        identify_keeps_focus(args, orvane, main_window, "Orvane's window")
    finally:
        for process in (other, orvane, wm):
            if process:
                process.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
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
    print("identify focus: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
