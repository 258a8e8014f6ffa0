"""Orvane's window on an X server with openbox managing it, driven as a user would: found by its
class, given the keyboard focus, sent keys and clicks; how it ended checked."""

import re
import subprocess

from .process import Failure, Process, check, wait_for


def run_quiet(*argv):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=10)
    return result.stdout.strip() if result.returncode == 0 else None


def wm_running():
    return "window id" in (run_quiet("xprop", "-root", "_NET_SUPPORTING_WM_CHECK") or "")


def start_openbox(env):
    wm = Process("openbox", ["openbox", "--sm-disable"], env=env)
    wait_for(wm_running, "openbox to manage the screen")
    return wm


def orvane_window():
    """The id of Orvane's top-level window once the window manager manages it."""
    found = run_quiet("xdotool", "search", "--classname", "orvane") or ""
    for window in found.split():
        if wm_state(window):
            return window
    return None


def wm_state(window):
    text = run_quiet("xprop", "-id", window, "WM_STATE") or ""
    for state in ("Iconic", "Normal", "Withdrawn"):
        if "window state: " + state in text:
            return state
    return None


def focus(window, what):
    """Waits until window has the keyboard focus (activated is not yet focused)."""
    subprocess.run(["xdotool", "windowactivate", "--sync", window], timeout=10)
    wait_for(lambda: run_quiet("xdotool", "getwindowfocus", "-f") == window,
             "the keyboard focus on Orvane's window for " + what)


def press(window, key):
    """key, once window has the keyboard focus."""
    focus(window, key)
    subprocess.run(["xdotool", "key", "--clearmodifiers", key], timeout=10)


def click(window, x, y, what):
    """A left click at (x, y) in the window's own coordinates."""
    focus(window, what)
    subprocess.run(["xdotool", "mousemove", "--window", window, "--sync", str(x), str(y), "click", "1"],
                   timeout=10)


def close_with_alt_f4(orvane, window):
    """Alt+F4 until Orvane is gone: openbox now and then lets a synthetic Alt+F4
    through to the window itself (Orvane's log then shows the key events), as
    if it had no binding for it."""
    for _ in range(3):
        press(window, "alt+F4")
        try:
            wait_for(lambda: orvane.proc.poll() is not None, "Orvane to quit", timeout=5)
            return
        except Failure:
            pass


SANITIZER_REPORT = re.compile(r"^(WARNING|ERROR): (ThreadSanitizer|AddressSanitizer|LeakSanitizer)|"
                              r"runtime error: ")


def exits_cleanly(orvane, what):
    wait_for(lambda: orvane.proc.poll() is not None, "Orvane to quit after " + what)
    orvane.stop()  # the rest of its output
    check(not orvane.find(SANITIZER_REPORT.pattern),
          "no sanitizer report after %s:\n%s" % (what, orvane.dump()))
    check(orvane.proc.returncode == 0, "exit status 0 after %s: %d\n%s" % (what, orvane.proc.returncode,
                                                                        orvane.dump()))
    check(orvane.find("Orvane quits"), "the quit is logged after " + what)
