"""What a display server shows of its outputs: mutter over D-Bus, wlr-randr, xrandr, kscreen-doctor."""

import os
import re
import subprocess

import dbus

def mutter_monitors():
    """connector -> (x, y, width, height, transform) of the current layout."""
    bus = dbus.SessionBus()
    config = dbus.Interface(
        bus.get_object("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig"),
        "org.gnome.Mutter.DisplayConfig")
    _serial, monitors, logical_monitors, properties = config.GetCurrentState()
    physical_layout = int(properties.get("layout-mode", 1)) == 2
    sizes = {}
    for identity, modes, _props in monitors:
        for mode in modes:
            if mode[6].get("is-current", False):
                sizes[str(identity[0])] = (int(mode[1]), int(mode[2]))
    result = {}
    for x, y, scale, transform, _primary, identities, _props in logical_monitors:
        for identity in identities:
            width, height = sizes[str(identity[0])]
            if int(transform) % 2 == 1:
                width, height = height, width
            if not physical_layout:
                width, height = int(round(width / scale)), int(round(height / scale))
            result[str(identity[0])] = (int(x), int(y), width, height, int(transform))
    return result


def adjacent(a, b):
    ax, ay, aw, ah, _ = a
    bx, by, bw, bh, _ = b
    overlap_y = ay < by + bh and by < ay + ah
    overlap_x = ax < bx + bw and bx < ax + aw
    side = (ax + aw == bx or bx + bw == ax) and overlap_y
    stacked = (ay + ah == by or by + bh == ay) and overlap_x
    return (side or stacked) and not (overlap_x and overlap_y)


def wlr_randr_outputs():
    """wlr-randr's outputs: name -> (x, y, angle)."""
    text = subprocess.run(["wlr-randr"], capture_output=True, text=True, timeout=10).stdout
    result, name, x, y = {}, None, 0, 0
    for line in text.splitlines():
        head = re.match(r"^(\S+) \"", line)
        position = re.match(r"^\s+Position: (-?\d+),(-?\d+)", line)
        transform = re.match(r"^\s+Transform: (\S+)", line)
        if head:
            name = head.group(1)
        elif position:
            x, y = int(position.group(1)), int(position.group(2))
        elif transform and name:
            angle = 0 if transform.group(1) == "normal" else int(transform.group(1))
            result[name] = (x, y, angle)
    return result


def xrandr_outputs():
    """xrandr's connected outputs: name -> (x, y, angle), the turn read as a clockwise angle."""
    text = subprocess.run(["xrandr"], capture_output=True, text=True, timeout=10).stdout
    angles = {"normal": 0, "left": 90, "inverted": 180, "right": 270}
    result = {}
    for match in re.finditer(r"^(\S+) connected (?:primary )?\d+x\d+\+(\d+)\+(\d+) (?:(normal|left|inverted|right) )?\(",
                             text, re.MULTILINE):
        result[match.group(1)] = (int(match.group(2)), int(match.group(3)), angles[match.group(4) or "normal"])
    return result


def kscreen_outputs():
    """kscreen-doctor's outputs that are on: name -> (x, y, angle)."""
    env = dict(os.environ, KSCREEN_BACKEND="KWayland", KSCREEN_BACKEND_INPROCESS="1", QT_QPA_PLATFORM="wayland")
    text = subprocess.run(["kscreen-doctor", "-o"], capture_output=True, text=True, timeout=20, env=env).stdout
    text = re.sub(r"\x1b\[[0-9;]*m", "", text)
    angles = {1: 0, 2: 90, 4: 180, 8: 270}  # KScreen's None, Left, Inverted, Right
    result = {}
    for match in re.finditer(r"Output: \d+ (\S+) (\S+) .*Geometry: (-?\d+),(-?\d+) \d+x\d+ .*Rotation: (\d+)", text):
        if match.group(2) != "disabled":
            result[match.group(1)] = (int(match.group(3)), int(match.group(4)), angles.get(int(match.group(5)), -1))
    return result
