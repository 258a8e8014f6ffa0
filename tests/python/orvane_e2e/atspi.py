"""Orvane as a screen reader reads it through AT-SPI, and keys sent through the X server."""

import subprocess

import pyatspi
from gi.repository import GLib


def pump():
    """Lets the AT-SPI events that came in reach their listeners."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], timeout=10, check=True)


def orvane_view():
    """Orvane's list of items on the accessibility bus, or None."""
    pump()
    desktop = pyatspi.Registry.getDesktop(0)
    stack = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    while stack:
        node = stack.pop()
        try:
            if node.getRole() == pyatspi.ROLE_LIST and node.name == "Displays and sensors":
                return node
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:  # gone while read
            continue
    return None


def focused_item(view):
    """The name of the view's item that has the focus, or None."""
    pump()
    for i in range(view.childCount):
        child = view.getChildAtIndex(i)
        if child.getState().contains(pyatspi.STATE_FOCUSED):
            return child.name
    return None
