#!/usr/bin/python3
"""Orvane end to end: the real program, simulated sensors, a real display server.

Sensors are orvane-sim-sensor processes on pseudo-terminals, presented to Orvane
as USB-serial ports through a small sysfs-like tree.

--session gnome (inside tests/harness/gnome-session.sh: mutter with two virtual
monitors): the first sensor takes the first monitor and the link is stored;
orientation code 2 turns that monitor to 90 degrees (read back from mutter) while
the other stays as it was and adjacent; the same code again does nothing; a
second sensor takes the second monitor; after a restart the links are the same;
with sensors disabled an orientation change turns nothing.

--session x11 (inside tests/harness/xvfb-session.sh): Xvfb refuses every
rotation, so each request fails and goes to the fallback; Orvane keeps running
and keeps handling reports.

--session phoc (inside tests/harness/phoc-session.sh), --session xephyr (inside
tests/harness/xephyr-session.sh) and --session kde (inside
tests/harness/kwin-session.sh): the sensor takes the first display; codes 2, 1,
3 and 4 turn it to 90, 180, 270 and back to 0 degrees, read back with
wlr-randr, xrandr or kscreen-doctor, and every other output stays unturned.

Usage: orvane_e2e.py --session gnome|x11|phoc|xephyr|kde --orvane PATH --sim PATH [--verbose]
       orvane_e2e.py --self-test   (the helpers alone, no server)
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

import dbus

TIMEOUT = 30.0  # seconds for any one condition; registration alone takes about 5 s
BACKENDS = {"gnome": "mutter", "x11": "x11", "phoc": "wlroots", "xephyr": "x11", "kde": "kde"}


class Failure(Exception):
    pass


def wait_for(condition, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


class Process:
    """A child whose merged output is collected line by line."""

    def __init__(self, name, argv, env=None, stdin=False):
        self.name = name
        self.lines = []
        self._lock = threading.Lock()
        self.proc = subprocess.Popen(
            argv, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def find(self, pattern, start=0):
        """The first match of pattern in the lines from index start, or None."""
        regex = re.compile(pattern)
        for line in self.snapshot()[start:]:
            match = regex.search(line)
            if match:
                return match
        return None

    def count(self, pattern, start=0):
        regex = re.compile(pattern)
        return sum(1 for line in self.snapshot()[start:] if regex.search(line))

    def mark(self):
        return len(self.snapshot())

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._reader.join(5)

    def dump(self):
        return "\n".join("  [%s] %s" % (self.name, line) for line in self.snapshot())


class Sensor(Process):
    def __init__(self, sim, uid):
        super().__init__("sim " + uid, [sim, "--uid", uid, "--edition", "6"], stdin=True)
        self.uid = uid
        self.tty = wait_for(lambda: self.snapshot()[0] if self.snapshot() else None,
                            "the simulator's tty")

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()


class FakeSysfs:
    """sys/class/tty/<name>/device/subsystem -> the usb-serial bus; dev/<name> -> a pty."""

    def __init__(self, root):
        self.root = root
        os.makedirs(os.path.join(root, "sys/class/tty"))
        os.makedirs(os.path.join(root, "sys/bus/usb-serial"))
        os.makedirs(os.path.join(root, "dev"))

    def plug(self, name, tty):
        entry = os.path.join(self.root, "sys/class/tty", name)
        os.makedirs(os.path.join(entry, "device"))
        os.symlink("../../../../bus/usb-serial", os.path.join(entry, "device/subsystem"))
        os.symlink(tty, os.path.join(self.root, "dev", name))


def orvane_environment(config_home, root, backend):
    """Orvane's environment in a test: offscreen, its own settings and sysfs-like
    tree, the given display backend, every debug line on stderr."""
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "offscreen",
        "XDG_CONFIG_HOME": config_home,
        "ORVANE_DISPLAY_BACKEND": backend,
        "ORVANE_SYSFS_ROOT": root,
        "ORVANE_DEV_ROOT": root,
        "QT_LOGGING_RULES": "orvane.*.debug=true",
        "QT_FORCE_STDERR_LOGGING": "1",
    })
    return env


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


def logged_number(stored):
    """A stored display ID ("%d", so 2^31 and up are negative) as the log prints it (unsigned)."""
    try:
        return str(int(stored) & 0xFFFFFFFF)
    except ValueError:
        return stored


def stored_links(config_home):
    """The stored links as a dict from sensor ID to display number, written as the log writes
    numbers (unsigned), read from Orvane's settings file."""
    path = os.path.join(config_home, "Kelvora", "Orvane.conf")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as conf:
        for line in conf:
            if line.startswith("SensorDisplayMapList="):
                text = line.split("=", 1)[1].strip()
                if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
                    text = text[1:-1]
                return {sensor: logged_number(display) for sensor, display in
                        (item.split("=", 1) for item in text.split("#") if "=" in item)}
    return {}


def set_setting(config_home, key, value):
    path = os.path.join(config_home, "Kelvora", "Orvane.conf")
    with open(path, encoding="utf-8") as conf:
        lines = [line for line in conf.read().splitlines() if not line.startswith(key + "=")]
    at = lines.index("[General]") + 1 if "[General]" in lines else 0
    if at == 0:
        lines.insert(0, "[General]")
        at = 1
    lines.insert(at, "%s=%s" % (key, value))
    with open(path, "w", encoding="utf-8") as conf:
        conf.write("\n".join(lines) + "\n")


class Run:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.TemporaryDirectory(prefix="orvane-e2e-")
        self.config = os.path.join(self.tmp.name, "config")
        os.makedirs(self.config)
        self.sysfs = FakeSysfs(os.path.join(self.tmp.name, "root"))
        self.sensors = []
        self.orvanes = []
        self.orvane = None

    def start_orvane(self, env=None):
        if env is None:
            env = orvane_environment(self.config, self.sysfs.root, BACKENDS[self.args.session])
        self.orvane = Process("orvane#%d" % (len(self.orvanes) + 1), [self.args.orvane], env=env)
        self.orvanes.append(self.orvane)
        return self.orvane

    def stop_orvane(self):
        self.orvane.stop()

    def add_sensor(self, uid, port):
        sensor = Sensor(self.args.sim, uid)
        self.sensors.append(sensor)
        self.sysfs.plug(port, sensor.tty)
        return sensor

    def displays(self, orvane):
        """Orvane's display numbers by position, from its log."""
        found = {}
        for line in orvane.snapshot():
            match = re.search(r"Display (\d+) \((\S+)\) added at position (\d+)", line)
            if match:
                found[int(match.group(3))] = (match.group(1), match.group(2))
        return found

    def rotations(self, orvane, start=0):
        return orvane.count(r"Rotation of display \d+ to", start)

    def close(self):
        if self.orvane:
            self.orvane.stop()
        for sensor in self.sensors:
            sensor.stop()
        self.tmp.cleanup()

    def dump(self):
        parts = [p.dump() for p in self.orvanes + self.sensors]
        if self.args.session == "gnome":
            try:
                parts.append("  mutter: %r" % mutter_monitors())
            except dbus.DBusException as error:
                parts.append("  mutter: %s" % error)
        parts.append("  stored links: %r" % stored_links(self.config))
        return "\n".join(parts)


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_registered(orvane, sensor, start=0):
    wait_for(lambda: orvane.find(r"Sensor %s registered" % sensor_id(sensor.uid), start),
             "sensor %s to register" % sensor.uid)


def sensor_id(uid_text):
    uid = int(uid_text, 0)
    return "".join("%x" % ((uid >> (8 * i)) & 0xFF) for i in range(8))


def scenario(run):
    initial = wait_for(lambda: len(mutter_monitors()) == 2 and mutter_monitors(),
                       "two monitors from mutter")
    check(all(m[4] == 0 for m in initial.values()), "monitors start unrotated: %r" % initial)

    a = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    displays = wait_for(lambda: len(run.displays(orvane)) == 2 and run.displays(orvane),
                        "two display items (Orvane lists no display without a display backend)")
    first_number, first_connector = displays[0]
    second_number, second_connector = displays[1]
    check(set(initial) == {first_connector, second_connector},
          "display items name mutter's monitors: %r" % displays)

    # The first sensor takes the first display, and the link is stored at once.
    wait_registered(orvane, a)
    wait_for(lambda: stored_links(run.config) == {sensor_id(a.uid): first_number},
             "the stored link %s=%s" % (sensor_id(a.uid), first_number))

    # Code 2 turns the first monitor to 90 degrees; the other stays and is adjacent.
    a.send("orient 2")
    state = wait_for(lambda: mutter_monitors()[first_connector][4] == 1 and mutter_monitors(),
                     "%s at transform 1" % first_connector)
    check(state[second_connector][4] == 0, "the other monitor unturned: %r" % state)
    check(adjacent(state[first_connector], state[second_connector]),
          "monitors adjacent: %r" % state)
    check(orvane.find(r"Rotation of display %s to 90 degrees \(options 0x00300400\)" % first_number),
          "the rotation request is logged with its options")

    # The same code again does nothing. A report sent after it shows it was handled.
    before = run.rotations(orvane)
    mark = orvane.mark()
    a.send("orient 2")
    a.send("info")
    wait_for(lambda: orvane.find(r"Sensor %s registered again" % sensor_id(a.uid), mark),
             "the report that follows the repeated code")
    check(run.rotations(orvane) == before, "a repeated code turns nothing")

    # A second sensor, plugged in now, takes the second monitor.
    b = run.add_sensor("0xB02", "ttyUSB1")
    wait_registered(orvane, b)
    expected = {sensor_id(a.uid): first_number, sensor_id(b.uid): second_number}
    wait_for(lambda: stored_links(run.config) == expected, "both links stored: %r" % expected)
    b.send("orient 1")
    wait_for(lambda: mutter_monitors()[second_connector][4] == 2,
             "%s at transform 2" % second_connector)
    state = mutter_monitors()
    check(state[first_connector][4] == 1, "the first monitor stays at 90: %r" % state)
    check(adjacent(state[first_connector], state[second_connector]),
          "monitors adjacent: %r" % state)

    # After a restart the links are the same: each sensor turns its own monitor.
    run.stop_orvane()
    orvane = run.start_orvane()
    wait_registered(orvane, a)
    wait_registered(orvane, b)
    check(stored_links(run.config) == expected, "links unchanged after restart")
    check(not orvane.find(r"takes free display"), "no sensor needed a new display")
    b.send("orient 4")
    wait_for(lambda: mutter_monitors()[second_connector][4] == 0,
             "%s back at transform 0" % second_connector)
    a.send("orient 3")
    wait_for(lambda: mutter_monitors()[first_connector][4] == 3,
             "%s at transform 3" % first_connector)
    check(mutter_monitors()[second_connector][4] == 0, "the second monitor stays at 0")

    # With sensors disabled the item changes and the monitor does not.
    run.stop_orvane()
    set_setting(run.config, "SystemSetting_disableSensor", "true")
    orvane = run.start_orvane()
    wait_registered(orvane, a)
    mark = orvane.mark()
    a.send("orient 2")
    wait_for(lambda: orvane.find(r"Sensor %s reports orientation 2; sensors are disabled"
                                 % sensor_id(a.uid), mark),
             "the disabled report")
    check(run.rotations(orvane) == 0, "no rotation while sensors are disabled")
    check(mutter_monitors()[first_connector][4] == 3, "the first monitor stays at 270")


def scenario_x11(run):
    a = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    displays = wait_for(lambda: run.displays(orvane),
                        "a display item (Orvane lists no display without a display backend)")
    number = displays[0][0]
    wait_registered(orvane, a)
    wait_for(lambda: stored_links(run.config).get(sensor_id(a.uid)) == number,
             "the stored link to display %s" % number)

    # The refused request is followed by the fallback, for the same display and angle.
    for code, angle in ((2, 90), (1, 180)):
        mark = orvane.mark()
        a.send("orient %d" % code)
        result = wait_for(
            lambda: orvane.find(r"Rotation of display %s to %d degrees .*: result (-?\d+)"
                                % (number, angle), mark),
            "the rotation request to %d degrees" % angle)
        check(result.group(1) != "0", "Xvfb refuses the rotation")
        wait_for(lambda: orvane.find(r"(No second way to turn|Fallback rotation of) display %s "
                                     r"to %d degrees" % (number, angle), mark),
                 "the fallback for display %s at %d degrees" % (number, angle))
        check(orvane.proc.poll() is None, "Orvane still runs")

    # Still handling reports afterwards.
    mark = orvane.mark()
    a.send("info")
    wait_for(lambda: orvane.find(r"Sensor %s registered again" % sensor_id(a.uid), mark),
             "a later report")
    check(orvane.proc.poll() is None, "Orvane still runs")


def self_test():
    """The helpers above on their own, without any server."""
    with tempfile.TemporaryDirectory(prefix="orvane-e2e-self-") as config:
        os.makedirs(os.path.join(config, "Kelvora"))
        with open(os.path.join(config, "Kelvora", "Orvane.conf"), "w", encoding="utf-8") as conf:
            conf.write("[General]\nSensorDisplayMapList=a010=-1294967296#b020=12345\n")
        links = stored_links(config)
        # Display 3000000000 is logged unsigned and stored as "%d" of its 32 bits.
        check(links == {"a010": "3000000000", "b020": "12345"}, "stored links read back: %r" % links)
    check(sensor_id("0xA01") == "1a000000", "sensor id of 0xA01: %s" % sensor_id("0xA01"))
    print("self-test: all checks passed")
    return 0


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
    """kscreen-doctor's outputs: name -> (x, y, angle)."""
    env = dict(os.environ, KSCREEN_BACKEND="KWayland", KSCREEN_BACKEND_INPROCESS="1", QT_QPA_PLATFORM="wayland")
    text = subprocess.run(["kscreen-doctor", "-o"], capture_output=True, text=True, timeout=20, env=env).stdout
    text = re.sub(r"\x1b\[[0-9;]*m", "", text)
    angles = {1: 0, 2: 90, 4: 180, 8: 270}  # KScreen's None, Left, Inverted, Right
    result = {}
    for match in re.finditer(r"Output: \d+ (\S+) .*Geometry: (-?\d+),(-?\d+) \d+x\d+ .*Rotation: (\d+)", text):
        result[match.group(1)] = (int(match.group(2)), int(match.group(3)), angles.get(int(match.group(4)), -1))
    return result


OUTPUT_READERS = {"phoc": wlr_randr_outputs, "xephyr": xrandr_outputs, "kde": kscreen_outputs}


def scenario_turn(run, outputs):
    initial = wait_for(outputs, "the server's outputs")
    check(all(o[2] == 0 for o in initial.values()), "outputs start unturned: %r" % initial)
    a = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    displays = wait_for(lambda: len(run.displays(orvane)) == len(initial) and run.displays(orvane),
                        "a display item per output")
    number, connector = displays[0]
    check(connector in initial, "the first display item names an output: %r" % displays)
    wait_registered(orvane, a)
    wait_for(lambda: stored_links(run.config) == {sensor_id(a.uid): number},
             "the stored link %s=%s" % (sensor_id(a.uid), number))

    for code, angle in ((2, 90), (1, 180), (3, 270), (4, 0)):
        a.send("orient %d" % code)
        state = wait_for(lambda: outputs().get(connector, (0, 0, -1))[2] == angle and outputs(),
                         "%s at %d degrees" % (connector, angle))
        check(all(o[2] == 0 for name, o in state.items() if name != connector),
              "the other outputs unturned: %r" % state)
    check(outputs() == initial, "back at 0 degrees, the layout is the first one: %r" % outputs())
    check(orvane.proc.poll() is None, "Orvane still runs")


def main():
    if sys.argv[1:] == ["--self-test"]:
        try:
            return self_test()
        except Failure as error:
            print("FAILED: %s" % error)
            return 1
    parser = argparse.ArgumentParser()
    parser.add_argument("--session", choices=tuple(BACKENDS), default="gnome")
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--verbose", action="store_true", help="print every log at the end")
    args = parser.parse_args()

    run = Run(args)
    try:
        if args.session == "gnome":
            scenario(run)
        elif args.session == "x11":
            scenario_x11(run)
        else:
            scenario_turn(run, OUTPUT_READERS[args.session])
    except (Failure, dbus.DBusException, KeyError, subprocess.SubprocessError) as error:
        print("FAILED: %s: %s" % (type(error).__name__, error))
        print(run.dump())
        run.close()
        return 1
    if args.verbose:
        print(run.dump())
    run.close()
    print("%s end to end: all checks passed" % args.session)
    return 0


if __name__ == "__main__":
    sys.exit(main())
