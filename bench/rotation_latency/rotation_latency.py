#!/usr/bin/python3
"""Latency of one orientation change on a headless GNOME compositor.

Runs inside a session bus that has a headless mutter (tests/harness/gnome-session.sh).
Starts orvane-sim-sensor on a pseudo-terminal presented as a USB-serial port, runs
Orvane on it with the latency trace on, and turns the sensor many times. Per turn:

  (a) Orvane alone: the serial chunk that carried the frame read, to the rotation
      request sent (from Orvane's orvane.latency trace);
  (b) end to end: the simulator's write of the frame, to MonitorsChanged;
  (c) the same change the way script-based auto-rotate tools make it: spawn
      `gdbus call ... GetCurrentState` for the serial, then `gdbus call ...
      ApplyMonitorsConfig`, measured to MonitorsChanged;
  (d) the floor: the same change as one bare ApplyMonitorsConfig sent from this
      process (configuration computed beforehand, asynchronous call), measured
      from the send to MonitorsChanged. Nothing that turns a display over D-Bus
      can be faster; (b) is compared with it.
(c) and (d) take turns: each turn of the sensor is followed by one of them.

With --ble (inside tests/harness/bluez-session.sh as well) the sensor is a saved
Bluetooth LE sensor behind the BlueZ double instead, and (a) starts at the BLE
notification that carried the frame, read by Orvane; (b) then includes the
double's relay of the simulator's bytes into notifications.

Every time is CLOCK_MONOTONIC microseconds (Python's monotonic clock and C++'s
steady_clock on Linux), so times from the three processes compare directly.
"""

import argparse
import json
import math
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

import kernel_trace

BUS_NAME = "org.gnome.Mutter.DisplayConfig"
OBJECT_PATH = "/org/gnome/Mutter/DisplayConfig"
GDBUS = ["gdbus", "call", "--session", "--dest", BUS_NAME, "--object-path", OBJECT_PATH,
         "--method"]

# Sensor code -> the monitor's clockwise turn, and its Mutter transform (angle / 90).
TURNS = [(2, 90), (1, 180), (3, 270), (4, 0)]

CHUNK_RE = re.compile(r"orvane\.latency: chunk .* at (\d+) us")
SENT_RE = re.compile(r"orvane\.latency: rotation request .* sent at (\d+) us")
RETURNED_RE = re.compile(r"orvane\.latency: rotation request .* returned (-?\d+) at (\d+) us")
SIM_SENT_RE = re.compile(r"^sent (\d+) orientation (\d+)$")

BLE_ADDRESS = "AA:BB:CC:DD:EE:01"
BLE_NAME = "Zenta-Bench"


def now_us():
    return time.monotonic_ns() // 1000


class BenchError(Exception):
    pass


class Lines:
    """Reads a pipe line by line from the GLib loop and timestamps each line."""

    def __init__(self, stream, sink, log=None):
        self.stream = stream
        self.sink = sink
        self.log = log
        self.pending = b""
        os.set_blocking(stream.fileno(), False)
        GLib.io_add_watch(stream.fileno(), GLib.PRIORITY_DEFAULT,
                          GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, self.on_ready)

    def on_ready(self, fd, condition):
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            return True
        if not data:
            return False
        self.pending += data
        *lines, self.pending = self.pending.split(b"\n")
        for raw in lines:
            line = raw.decode("utf-8", "replace")
            if self.log:
                self.log.write(line + "\n")
                self.log.flush()
            self.sink(line)
        return True


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="orvane-bench-")
        self.loop_context = GLib.MainContext.default()
        self.monitors_changed = []      # receipt times of MonitorsChanged
        self.sim_sent = []              # (time, code) per frame written by the simulator
        self.chunks = []                # Orvane: serial chunk received
        self.requests = []              # Orvane: rotation request sent
        self.returns = []               # Orvane: (time, result) rotation request returned
        self.processes = []
        self.orvane_log_path = os.path.join(self.work, "orvane.log")
        self.pty = None
        self.orvane = None

        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        self.bus = dbus.SessionBus()
        self.bus.add_signal_receiver(self.on_monitors_changed, signal_name="MonitorsChanged",
                                     dbus_interface=BUS_NAME, path=OBJECT_PATH)
        self.config = dbus.Interface(self.bus.get_object(BUS_NAME, OBJECT_PATH), BUS_NAME)
        # Wakes the blocking loop now and then, so deadlines and exits are seen.
        GLib.timeout_add(20, lambda: True)

    # --- event sinks -------------------------------------------------------------------

    def on_monitors_changed(self):
        self.monitors_changed.append(now_us())

    def on_sim_line(self, line):
        m = SIM_SENT_RE.match(line)
        if m:
            self.sim_sent.append((int(m.group(1)), int(m.group(2))))

    def on_orvane_line(self, line):
        m = CHUNK_RE.search(line)
        if m:
            self.chunks.append(int(m.group(1)))
            return
        m = SENT_RE.search(line)
        if m:
            self.requests.append(int(m.group(1)))
            return
        m = RETURNED_RE.search(line)
        if m:
            self.returns.append((int(m.group(2)), int(m.group(1))))

    # --- helpers -----------------------------------------------------------------------

    def wait_for(self, condition, seconds, what):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise BenchError("timed out after %.0f s waiting for %s" % (seconds, what))
            for proc, name in self.processes:
                if proc.poll() is not None:
                    raise BenchError("%s exited with status %s while waiting for %s"
                                     % (name, proc.returncode, what))
            # Blocks until something arrives, so a signal is stamped the moment it is read.
            self.loop_context.iteration(True)

    def settle(self, seconds=0.05):
        """Lets every party finish reacting to the last change before the next timing."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.loop_context.iteration(True)

    def state(self):
        serial, monitors, logical, _props = self.config.GetCurrentState()
        current_modes = {}
        for (connector, _v, _p, _s), modes, _mprops in monitors:
            for mode in modes:
                if mode[6].get("is-current", False):
                    current_modes[str(connector)] = (str(mode[0]), int(mode[1]), int(mode[2]))
        outputs = []
        for x, y, scale, transform, primary, specs, _lprops in logical:
            connector = str(specs[0][0])
            outputs.append({"connector": connector, "x": int(x), "y": int(y),
                            "scale": float(scale), "transform": int(transform),
                            "primary": bool(primary), "mode": current_modes[connector]})
        return int(serial), outputs

    @staticmethod
    def layout(outputs, connector, transform):
        """The monitors left to right at y 0, one of them turned: Mutter re-lays nothing."""
        placed = []
        x = 0
        for out in sorted(outputs, key=lambda o: (o["x"], o["y"])):
            t = transform if out["connector"] == connector else out["transform"]
            _mode, w, h = out["mode"]
            width = h if t % 2 else w
            placed.append(dict(out, x=x, y=0, transform=t))
            x += int(round(width / out["scale"]))
        return placed

    def apply(self, serial, placed):
        self.config.ApplyMonitorsConfig(
            dbus.UInt32(serial), dbus.UInt32(1),
            [(dbus.Int32(o["x"]), dbus.Int32(o["y"]), dbus.Double(o["scale"]),
              dbus.UInt32(o["transform"]), dbus.Boolean(o["primary"]),
              [(o["connector"], o["mode"][0], dbus.Dictionary({}, signature="sv"))])
             for o in placed],
            dbus.Dictionary({}, signature="sv"))

    @staticmethod
    def gdbus_config_text(placed):
        parts = ["(%d, %d, %r, %d, %s, [('%s', '%s', @a{sv} {})])"
                 % (o["x"], o["y"], o["scale"], o["transform"], "true" if o["primary"] else "false",
                    o["connector"], o["mode"][0]) for o in placed]
        return "[" + ", ".join(parts) + "]"

    def transform_of(self, connector):
        return next(o["transform"] for o in self.state()[1] if o["connector"] == connector)

    # --- the parts ---------------------------------------------------------------------

    def fake_usb_serial(self, pty):
        root = os.path.join(self.work, "root")
        bus = os.path.join(root, "sys/bus/usb-serial")
        device = os.path.join(root, "sys/devices/usb1/1-1/1-1:1.0/ttyUSB0")
        os.makedirs(bus)
        os.makedirs(device)
        os.makedirs(os.path.join(root, "sys/class/tty/ttyUSB0"))
        os.symlink(bus, os.path.join(device, "subsystem"))
        os.symlink(device, os.path.join(root, "sys/class/tty/ttyUSB0/device"))
        os.makedirs(os.path.join(root, "dev"))
        os.symlink(pty, os.path.join(root, "dev/ttyUSB0"))
        return root

    def start(self):
        if self.args.ble:
            self.start_ble()
            return
        bindir = self.args.bindir
        sim = subprocess.Popen([os.path.join(bindir, "orvane-sim-sensor"), "--send-times"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=open(os.path.join(self.work, "sim.log"), "w"))
        self.sim = sim
        self.processes.append((sim, "orvane-sim-sensor"))
        pty = sim.stdout.readline().decode().strip()
        if not pty.startswith("/"):
            raise BenchError("orvane-sim-sensor gave no pseudo-terminal")
        self.pty = pty
        Lines(sim.stdout, self.on_sim_line)
        root = self.fake_usb_serial(pty)

        config_home = os.path.join(self.work, "config")
        os.makedirs(config_home, mode=0o700)
        env = dict(os.environ,
                   ORVANE_SYSFS_ROOT=root, ORVANE_DEV_ROOT=root,
                   ORVANE_DISPLAY_BACKEND="mutter", XDG_CONFIG_HOME=config_home,
                   QT_QPA_PLATFORM="offscreen", QT_FORCE_STDERR_LOGGING="1",
                   QT_LOGGING_RULES="orvane.latency=true")
        self.orvane_log = open(self.orvane_log_path, "w")
        orvane = subprocess.Popen([os.path.join(bindir, "orvane")], env=env,
                                  stdin=subprocess.DEVNULL, stdout=self.orvane_log,
                                  stderr=subprocess.PIPE)
        self.processes.append((orvane, "orvane"))
        self.orvane = orvane
        Lines(orvane.stderr, self.on_orvane_line, self.orvane_log)

    def start_ble(self):
        """A saved BLE sensor behind the BlueZ double; no serial port at all."""
        log_path = os.environ.get("BLUEZ_FAKE_LOG")
        if not os.environ.get("DBUS_SYSTEM_BUS_ADDRESS") or not log_path:
            raise BenchError("--ble runs inside tests/harness/bluez-session.sh")
        self.fake = dbus.Interface(
            dbus.SystemBus().get_object("com.kelvora.FakeBluez", "/com/kelvora/FakeBluez"),
            "com.kelvora.FakeBluez1")
        self.fake.AddSensor(BLE_ADDRESS, BLE_NAME, ["--send-times"])
        # The simulator's "sent" lines reach us through the double's event log.
        self.fake_log = open(log_path, encoding="utf-8")
        self.fake_log.seek(0, os.SEEK_END)
        GLib.timeout_add(2, self.read_fake_log)

        root = os.path.join(self.work, "root")
        os.makedirs(os.path.join(root, "sys/class/tty"))
        os.makedirs(os.path.join(root, "dev"))
        config_home = os.path.join(self.work, "config")
        os.makedirs(os.path.join(config_home, "Kelvora"), mode=0o700)
        with open(os.path.join(config_home, "Kelvora", "Orvane.conf"), "w") as conf:
            conf.write("[General]\nBLEDeviceList=%s=%s\n" % (BLE_ADDRESS, BLE_NAME))
        env = dict(os.environ,
                   ORVANE_SYSFS_ROOT=root, ORVANE_DEV_ROOT=root,
                   ORVANE_DISPLAY_BACKEND="mutter", XDG_CONFIG_HOME=config_home,
                   QT_QPA_PLATFORM="offscreen", QT_FORCE_STDERR_LOGGING="1",
                   QT_LOGGING_RULES="orvane.latency=true")
        self.orvane_log = open(self.orvane_log_path, "w")
        orvane = subprocess.Popen([os.path.join(self.args.bindir, "orvane")], env=env,
                                  stdin=subprocess.DEVNULL, stdout=self.orvane_log,
                                  stderr=subprocess.PIPE)
        self.processes.append((orvane, "orvane"))
        self.orvane = orvane
        Lines(orvane.stderr, self.on_orvane_line, self.orvane_log)

    def read_fake_log(self):
        for line in self.fake_log.readlines():
            try:
                event = json.loads(line)
            except ValueError:
                continue
            if event.get("event") == "sim":
                self.on_sim_line(event.get("line", ""))
        return True

    def send(self, code):
        if self.args.ble:
            # Advertises too: until Orvane has connected the sensor that is
            # how it finds it; a connected sensor's advertisement is not seen.
            self.fake.Advertise(BLE_ADDRESS, 1)
            self.fake.SimCommand(BLE_ADDRESS, "orient %d" % code)
            return
        self.sim.stdin.write(b"orient %d\n" % code)
        self.sim.stdin.flush()

    def wait_until_linked(self):
        """Turns the sensor until Orvane rotates: then it is registered and linked."""
        before = self.state()[1]
        deadline = time.monotonic() + self.args.link_timeout
        while not self.requests:
            with open(self.orvane_log_path) as log:
                if "stays unlinked" in log.read():
                    raise BenchError("Orvane registered the sensor but linked it to no "
                                     "display: it sees no monitors")
            if time.monotonic() > deadline:
                raise BenchError("the sensor was not registered and linked within %d s"
                                 % self.args.link_timeout)
            self.send(2)
            try:
                self.wait_for(lambda: self.requests, 1.0, "the first rotation")
            except BenchError as e:
                if "exited" in str(e):
                    raise
        self.wait_for(lambda: self.returns, 5, "the first rotation to return")
        if self.returns[-1][1] != 0:
            raise BenchError("Orvane's first rotation failed (result %d)" % self.returns[-1][1])
        self.wait_for(lambda: self.monitors_changed, 5, "MonitorsChanged")
        self.settle(0.3)
        after = self.state()[1]
        turned = [a["connector"] for a, b in zip(sorted(after, key=lambda o: o["connector"]),
                                                 sorted(before, key=lambda o: o["connector"]))
                  if a["transform"] != b["transform"]]
        if len(turned) != 1:
            raise BenchError("expected one monitor turned, found %r" % turned)
        self.connector = turned[0]
        self.current = 90

    def orvane_turn(self, code, angle):
        seen = (len(self.sim_sent), len(self.monitors_changed), len(self.returns))
        self.send(code)
        self.wait_for(lambda: len(self.sim_sent) > seen[0] and len(self.returns) > seen[2]
                      and len(self.monitors_changed) > seen[1], 5, "Orvane's rotation")
        written = self.sim_sent[seen[0]][0]
        result = self.returns[seen[2]][1]
        if result != 0:
            raise BenchError("Orvane's rotation to %d degrees failed (result %d)" % (angle, result))
        changed = next(t for t in self.monitors_changed[seen[1]:] if t >= written)
        sent = next(t for t in self.requests if t >= written)
        chunk = max(t for t in self.chunks if t <= sent) if self.chunks else None
        request_returned = self.returns[seen[2]][0]
        return chunk, sent, request_returned, written, changed

    def script_turn(self, angle):
        """What an auto-rotate script does: two gdbus processes, the first for the serial."""
        _serial, outputs = self.state()
        text = self.gdbus_config_text(self.layout(outputs, self.connector, angle // 90))
        seen = len(self.monitors_changed)
        start = now_us()
        reply = subprocess.run(GDBUS + [BUS_NAME + ".GetCurrentState"], capture_output=True,
                               text=True, check=True).stdout
        serial = re.match(r"\(uint32 (\d+),", reply).group(1)
        apply = subprocess.Popen(GDBUS + [BUS_NAME + ".ApplyMonitorsConfig", serial, "1", text,
                                          "@a{sv} {}"], stdout=subprocess.DEVNULL)
        self.wait_for(lambda: len(self.monitors_changed) > seen, 5, "the script's rotation")
        if apply.wait() != 0:
            raise BenchError("gdbus ApplyMonitorsConfig failed")
        return self.monitors_changed[seen] - start

    def floor_turn(self, angle):
        """One bare ApplyMonitorsConfig from here, its configuration made beforehand,
        with the properties Orvane sends (the layout mode where it may change)."""
        serial, outputs = self.state()
        _serial, _monitors, _logical, props = self.config.GetCurrentState()
        properties = dbus.Dictionary({}, signature="sv")
        if props.get("supports-changing-layout-mode", False):
            properties["layout-mode"] = dbus.UInt32(props.get("layout-mode", 1))
        placed = self.layout(outputs, self.connector, angle // 90)
        config = [(dbus.Int32(o["x"]), dbus.Int32(o["y"]), dbus.Double(o["scale"]),
                   dbus.UInt32(o["transform"]), dbus.Boolean(o["primary"]),
                   [(o["connector"], o["mode"][0], dbus.Dictionary({}, signature="sv"))])
                  for o in placed]
        errors = []
        replied = []
        seen = len(self.monitors_changed)
        start = now_us()
        self.config.ApplyMonitorsConfig(dbus.UInt32(serial), dbus.UInt32(1), config, properties,
                                        reply_handler=lambda: replied.append(True),
                                        error_handler=errors.append)
        self.wait_for(lambda: len(self.monitors_changed) > seen or errors, 5, "the bare rotation")
        if errors:
            raise BenchError("the bare ApplyMonitorsConfig failed: %s" % errors[0])
        changed = self.monitors_changed[seen]
        self.wait_for(lambda: replied, 5, "the bare rotation's reply")
        return changed - start

    def put_back(self, angle):
        serial, outputs = self.state()
        seen = len(self.monitors_changed)
        self.apply(serial, self.layout(outputs, self.connector, angle // 90))
        self.wait_for(lambda: len(self.monitors_changed) > seen, 5, "the monitor put back")

    def run(self):
        self.start()
        self.wait_until_linked()
        own, own_round_trip, end_to_end, script, floor, transport = [], [], [], [], [], []
        trace = kernel_trace.KernelTrace(self.orvane.pid) if self.args.kernel else None
        written_at = []
        if trace:
            self.settle(0.5)  # perf is attached once its first events come
        for i in range(self.args.turns):
            code, angle = TURNS[(i + 1) % len(TURNS)]
            previous = self.current
            self.settle()
            chunk, sent, returned, written, changed = self.orvane_turn(code, angle)
            written_at.append(written)
            if chunk is not None:
                own.append(sent - chunk)
                transport.append(chunk - written)
            own_round_trip.append(returned - sent)
            end_to_end.append(changed - written)
            self.settle()
            if self.transform_of(self.connector) != angle // 90:
                raise BenchError("%s did not turn to %d degrees" % (self.connector, angle))
            # The very same change, from the previous angle to this one, made on
            # alternate turns by the script and by the bare call: mutter grows with
            # every reconfiguration, so each turn costs three, not five.
            self.put_back(previous)
            self.settle()
            if i % 2 == 0:
                script.append(self.script_turn(angle))
                what = "the script"
            else:
                floor.append(self.floor_turn(angle))
                what = "the bare call"
            self.settle()
            if self.transform_of(self.connector) != angle // 90:
                raise BenchError("%s did not turn %s to %d degrees" % (what, self.connector, angle))
            self.current = angle
        kernel = []
        if trace:
            calls = trace.stop()
            spans = trace.spans(calls, written_at, None if self.args.ble else trace.fds_of(self.pty))
            kernel = [sent - delivered for delivered, sent in filter(None, spans)]
            if len(kernel) < len(written_at):
                print("rotation_latency: the kernel's side of %d of %d turns was not found"
                      % (len(written_at) - len(kernel), len(written_at)), file=sys.stderr)
        return own, own_round_trip, end_to_end, script, floor, transport, kernel

    def stop(self):
        for proc, _name in reversed(self.processes):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
        for proc, _name in reversed(self.processes):
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def p99(values):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(0.99 * len(ordered)) - 1)]


def ms(us):
    return "%8.2f ms" % (us / 1000.0)


def p90(values):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(0.9 * len(ordered)) - 1)]


def report(turns, own, own_round_trip, end_to_end, script, floor, transport, kernel, ble=False):
    rows = [
        ("    BLE: sensor write -> notification read by Orvane" if ble else
         "    serial: sensor write -> chunk read by Orvane", transport),
        ("(a) Orvane: BLE notification read -> rotation request sent" if ble else
         "(a) Orvane: serial chunk read -> rotation request sent", own),
        ("(k) Orvane, kernel side: %s -> request's send syscall"
         % ("notification's recvmsg" if ble else "port's read syscall"), kernel),
        ("    Orvane: rotation request sent -> answer handled", own_round_trip),
        ("(b) end to end: sensor write -> (BlueZ double) -> MonitorsChanged" if ble else
         "(b) end to end: sensor write -> MonitorsChanged", end_to_end),
        ("(c) script: gdbus GetCurrentState + ApplyMonitorsConfig -> MonitorsChanged", script),
        ("(d) floor: bare in-process ApplyMonitorsConfig -> MonitorsChanged", floor),
    ]
    width = max(len(name) for name, _ in rows)
    print("Rotation latency over %d turns, %s sensor (headless mutter, two virtual monitors)"
          % (turns, "BLE" if ble else "serial"))
    print("%-*s  %11s  %11s" % (width, "", "median", "p99"))
    for name, values in rows:
        if name.startswith("(k)") and not values:
            continue
        if values:
            print("%-*s  %s  %s" % (width, name, ms(statistics.median(values)), ms(p99(values))))
        else:
            print("%-*s  %11s  %11s" % (width, name, "no data", "no data"))
    if kernel:
        print("(k) p90 %s; goal from the kernel's side: median <= 0.10 ms, p99 <= 0.20 ms"
              % ms(p90(kernel)).strip())
    print("(b)/(c): median %.2f, p99 %.2f"
          % (statistics.median(end_to_end) / statistics.median(script),
             p99(end_to_end) / p99(script)))
    print("(b)/(d): median %.3f, p99 %.3f (goal: median within 5 %% of the floor)"
          % (statistics.median(end_to_end) / statistics.median(floor),
             p99(end_to_end) / p99(floor)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bindir", required=True, help="the build tree's bin/ directory")
    parser.add_argument("--turns", type=int, default=60, help="turns to time (at least 50)")
    parser.add_argument("--ble", action="store_true",
                        help="a saved BLE sensor behind the BlueZ double (inside bluez-session.sh)")
    parser.add_argument("--each", action="store_true",
                        help="also print Orvane's share (a) of every turn, in order, in microseconds")
    parser.add_argument("--kernel", action="store_true",
                        help="also record Orvane's system calls with perf and time each turn "
                             "from the kernel's side (root, Debian's linux-perf)")
    parser.add_argument("--link-timeout", type=int, default=40,
                        help="seconds to wait for the sensor to be registered and linked")
    args = parser.parse_args()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("rotation_latency: no session bus; run it inside tests/harness/gnome-session.sh")
    if args.kernel and kernel_trace.available():
        sys.exit("rotation_latency: --kernel: %s" % kernel_trace.available())

    bench = Bench(args)
    try:
        results = bench.run()
    except (BenchError, kernel_trace.TraceError, dbus.DBusException, subprocess.CalledProcessError) as e:
        print("rotation_latency: %s" % e, file=sys.stderr)
        try:
            with open(bench.orvane_log_path) as log:
                tail = log.readlines()[-40:]
            print("--- Orvane's log (last lines) ---", file=sys.stderr)
            sys.stderr.writelines(tail)
        except OSError:
            pass
        bench.stop()
        sys.exit(1)
    bench.stop()
    report(args.turns, *results, ble=args.ble)
    if args.each:
        print("(a) each turn, us: %s" % " ".join(str(us) for us in results[0]))


if __name__ == "__main__":
    main()
