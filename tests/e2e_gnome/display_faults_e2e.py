#!/usr/bin/python3
"""Orvane end to end while its compositor fails: one table of faults, one compositor per run.

Runs on a private session bus (tests/harness/session-bus.sh) and starts the
compositor itself, so it can kill, restart, stop and continue it: mutter headless
(gnome), kwin_wayland --virtual (kde), phoc headless (phoc) or Xephyr in Xvfb
(xephyr). Each row starts a fresh compositor and a fresh Orvane with one simulated
sensor linked to the first display:

  restart  killed while the sensor streams, a new orientation reported while it is
           gone, started again on the same socket;
  stop     stopped (SIGSTOP) for 20 s while the sensor alternates between two
           orientations, ending on a third, then continued;
  refuse   a turn the compositor refuses (where one can be made to refuse);
  disable  the sensor's monitor switched off while the sensor turns, then on.

Each cell checks what applies of: the displays are kept while the service is gone;
the status line says it is not answering; Orvane's state keeps answering (at least
90 % of the calls within 250 ms during a stop); the latest orientation is applied
within 3 s of the service's return with no new report (a monitor switched on again
is turned at the sensor's next report of the same orientation, as any change of the
display table is). A compositor that cannot do a row gives a skip with its reason.

Usage: display_faults_e2e.py --compositor gnome|kde|phoc|xephyr --orvane PATH --sim PATH
       [--rows restart,stop,refuse,disable] [--verbose]
"""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import dbus

from orvane_e2e import (Failure, Run, check, kscreen_outputs, mutter_monitors, orvane_environment,
                        sensor_id, stored_links, wait_for, wait_registered, wlr_randr_outputs,
                        xrandr_outputs)

CODE_ANGLE = {2: 90, 1: 180, 3: 270, 4: 0}
RETURN_DEADLINE = 3.0     # the latest orientation applied this long after the service is back
STATUS_DEADLINE = 0.25    # a state call answered within this during a stop ...
STATUS_SHARE = 0.9        # ... this share of the time
STOP_SECONDS = 20.0
SERVICE_NAME = "com.kelvora.Orvane"
STATE_PATH = "/com/kelvora/Orvane/State"
STATE_INTERFACE = "com.kelvora.Orvane.State"


class Skip(Exception):
    pass


class Compositor:
    """A display server a test may kill, restart, stop and continue."""

    backend = None
    refusal = None        # (connector index, code) of a turn it refuses, or the reason it has none
    disable_reason = None  # why a monitor cannot be switched off, if it cannot

    def __init__(self, work, row):
        self.work = work
        self.row = row
        self.log_path = os.path.join(work, "compositor.log")
        self.proc = None
        self.starts = 0

    def popen(self, argv, env, **kwargs):
        self.starts += 1
        with open(self.log_path, "a") as log:
            log.write("---- start %d ----\n" % self.starts)
        log = open(self.log_path, "a")
        return subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT, **kwargs)

    def kill(self):
        self.proc.send_signal(signal.SIGCONT)
        self.proc.kill()
        self.proc.wait()

    def signal(self, sig):
        self.proc.send_signal(sig)

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGCONT)
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def angles(self):
        """connector -> clockwise angle, of the outputs that are on."""
        raise NotImplementedError

    def answers(self):
        if self.proc.poll() is not None:
            raise Failure("the compositor exited with %s" % self.proc.returncode)
        try:
            return len(self.angles()) > 0
        except (dbus.DBusException, subprocess.SubprocessError, KeyError):
            return False


class Mutter(Compositor):
    backend = "mutter"
    refusal = "mutter turns a virtual monitor to every quarter turn; none can be made to refuse"
    MONITORS = ["1280x720", "1024x768"]

    def __init__(self, work, row):
        super().__init__(work, row)
        self.runtime = os.path.join(work, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.env = {}

    def start(self):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        args = ["mutter", "--wayland", "--headless", "--no-x11"]
        for m in self.MONITORS:
            args += ["--virtual-monitor", m]
        self.proc = self.popen(args, env)
        wait_for(lambda: self.answers() and len(self.angles()) == len(self.MONITORS), "mutter's monitors")

    def angles(self):
        return {c: m[4] * 90 for c, m in mutter_monitors().items()}

    def switch(self, connector, on):
        bus = dbus.SessionBus()
        config = dbus.Interface(bus.get_object("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig"),
                                "org.gnome.Mutter.DisplayConfig")
        serial, monitors, logical, _props = config.GetCurrentState()
        modes = {}
        for identity, monitor_modes, _p in monitors:
            for mode in monitor_modes:
                if mode[6].get("is-preferred", False) or str(identity[0]) not in modes:
                    modes[str(identity[0])] = mode[0]
        placed = {str(ids[0][0]): [x, y, scale, transform, primary] for x, y, scale, transform, primary, ids, _p in
                  logical}
        sizes = mutter_monitors()
        if on:  # to the right of the others: mutter takes only adjacent monitors
            right = max(p[0] + sizes[c][2] for c, p in placed.items())
            placed[connector] = [right, 0, 1.0, 0, False]
        else:  # the others move so the layout starts at 0,0 again
            placed.pop(connector)
            left = min(p[0] for p in placed.values())
            top = min(p[1] for p in placed.values())
            for p in placed.values():
                p[0] -= left
                p[1] -= top
        keep = [dbus.Struct((dbus.Int32(x), dbus.Int32(y), dbus.Double(scale), dbus.UInt32(transform),
                             dbus.Boolean(primary or len(placed) == 1),
                             [dbus.Struct((c, modes[c], dbus.Dictionary({}, signature="sv")))]))
                for c, (x, y, scale, transform, primary) in placed.items()]
        config.ApplyMonitorsConfig(serial, dbus.UInt32(1), keep, dbus.Dictionary({}, signature="sv"))


class Kwin(Compositor):
    backend = "kde"
    refusal = "KWin turns a virtual output to every transform; none can be made to refuse"
    SOCKET = "orvane-kwin"

    def __init__(self, work, row):
        super().__init__(work, row)
        self.runtime = os.path.join(work, "runtime")
        os.makedirs(os.path.join(self.runtime, "bin"), mode=0o700)
        os.chmod(self.runtime, 0o700)
        # Without its file capability, but under its own name (its platform plugin checks it).
        self.binary = os.path.join(self.runtime, "bin", "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), self.binary)
        self.env = {"HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.SOCKET,
                    "XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "wayland"}

    def start(self):
        env = dict(os.environ, HOME=self.runtime, XDG_RUNTIME_DIR=self.runtime,
                   XDG_CONFIG_HOME=os.path.join(self.runtime, ".config"), QT_QPA_PLATFORM="offscreen")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.proc = self.popen([self.binary, "--virtual", "--output-count", "2", "--no-lockscreen",
                                "--socket", self.SOCKET], env, cwd=self.runtime)
        wait_for(lambda: self.answers() and len(self.angles()) == 2, "KWin's outputs")

    def tool_env(self):
        env = dict(os.environ, **self.env)
        env.pop("DISPLAY", None)
        return env

    def angles(self):
        saved = dict(os.environ)
        os.environ.update(self.tool_env())
        try:
            return {name: o[2] for name, o in kscreen_outputs().items()}
        finally:
            os.environ.clear()
            os.environ.update(saved)

    def switch(self, connector, on):
        env = dict(self.tool_env(), KSCREEN_BACKEND="KWayland", KSCREEN_BACKEND_INPROCESS="1",
                   QT_QPA_PLATFORM="wayland")
        done = subprocess.run(["kscreen-doctor", "output.%s.%s" % (connector, "enable" if on else "disable")],
                              env=env, capture_output=True, timeout=20)
        if done.returncode == -signal.SIGSEGV:
            raise Skip("kscreen-doctor 5.27 crashes (SIGSEGV) when it switches a virtual output off, and "
                       "nothing else here can ask KWin to")
        check(done.returncode == 0, "kscreen-doctor failed (%d): %s" % (done.returncode, done.stderr))


class Phoc(Compositor):
    backend = "wlroots"
    refusal = "wlroots' headless outputs take every transform; none can be made to refuse"
    OUTPUTS = [("1920x1080", 0), ("1280x1024", 1920)]

    def __init__(self, work, row):
        super().__init__(work, row)
        self.runtime = os.path.join(work, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.as_user = []
        if os.getuid() == 0:  # phoc refuses root
            user = os.environ.get("ORVANE_TEST_USER", "orvane-test")
            subprocess.run(["useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                            "/nonexistent", "--shell", "/usr/sbin/nologin", user], capture_output=True)
            uid = int(subprocess.run(["id", "-u", user], capture_output=True, text=True, check=True).stdout)
            gid = int(subprocess.run(["id", "-g", user], capture_output=True, text=True, check=True).stdout)
            os.chown(work, uid, gid)
            os.chown(self.runtime, uid, gid)
            self.as_user = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups", "--"]
        ini = "[core]\nxwayland=false\n"
        for n, (mode, x) in enumerate(self.OUTPUTS, 1):
            ini += "\n[output:HEADLESS-%d]\nmode=%s\nx=%d\ny=0\n" % (n, mode, x)
        self.ini = os.path.join(self.runtime, "phoc.ini")
        with open(self.ini, "w") as f:
            f.write(ini)
        self.env = {"XDG_RUNTIME_DIR": self.runtime, "XDG_SESSION_TYPE": "wayland",
                    "XDG_CURRENT_DESKTOP": "phoc"}

    def start(self):
        env = dict(os.environ, HOME=self.runtime, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=self.runtime,
                   WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_HEADLESS_OUTPUTS=str(len(self.OUTPUTS)))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        before = self.socket()
        self.proc = self.popen(self.as_user + ["phoc", "-C", self.ini], env, cwd=self.runtime)
        socket = wait_for(self.socket, "phoc's Wayland socket")
        check(before in (None, socket), "phoc came back on another socket: %s, not %s" % (socket, before))
        self.env["WAYLAND_DISPLAY"] = socket
        wait_for(lambda: self.answers() and len(self.angles()) == len(self.OUTPUTS), "phoc's outputs")

    def socket(self):
        sockets = sorted(os.path.basename(p) for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                         if not p.endswith(".lock"))
        return sockets[0] if sockets else None

    def tool_env(self):
        env = dict(os.environ, **self.env)
        env.pop("DISPLAY", None)
        return env

    def angles(self):
        saved = dict(os.environ)
        os.environ.update(self.tool_env())
        try:
            return {name: o[2] for name, o in wlr_randr_outputs().items()}
        finally:
            os.environ.clear()
            os.environ.update(saved)

    def switch(self, connector, on):
        done = subprocess.run(["wlr-randr", "--output", connector, "--on" if on else "--off"],
                              env=self.tool_env(), capture_output=True, text=True, timeout=10)
        if done.returncode != 0 and not on:
            raise Skip("phoc refuses every configuration that switches a headless output off (%s)"
                       % done.stderr.strip())
        check(done.returncode == 0, "wlr-randr failed (%d): %s" % (done.returncode, done.stderr))


class Xephyr(Compositor):
    backend = "x11"
    refusal = (0, 2)  # 90 degrees, on a screen started at 1280x720
    disable_reason = "Xephyr has one output, and its RandR keeps it on when asked to switch it off"

    def __init__(self, work, row):
        super().__init__(work, row)
        self.host = None
        self.number = None
        self.env = {"XDG_SESSION_TYPE": "x11"}

    def start_x(self, argv, env):
        read, write = os.pipe()
        proc = self.popen(argv + ["-displayfd", str(write)], env, pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        check(number, "%s reported no display number" % argv[0])
        return proc, number

    def start(self):
        if self.host is None:
            self.host, number = self.start_x(["Xvfb", "-screen", "0", "4000x3000x24", "-nolisten", "tcp",
                                              "-noreset"], dict(os.environ))
            self.host_display = ":" + number
        env = dict(os.environ, DISPLAY=self.host_display)
        # 1280x720 cannot be turned to 90 degrees: Xephyr's screen grows to 1600x1200 at most.
        screen = "1280x720" if self.row == "refuse" else "1024x768"
        argv = ["Xephyr", "-screen", screen, "+extension", "RANDR", "-nolisten", "tcp", "-noreset"]
        if self.number is None:
            self.proc, self.number = self.start_x(argv, env)
        else:  # the same display again
            self.proc = self.popen(argv + [":" + self.number], env)
        self.env["DISPLAY"] = ":" + self.number
        wait_for(self.answers, "Xephyr's output")

    def tool_env(self):
        env = dict(os.environ, **self.env)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def angles(self):
        saved = dict(os.environ)
        os.environ.update(self.tool_env())
        try:
            return {name: o[2] for name, o in xrandr_outputs().items()}
        finally:
            os.environ.clear()
            os.environ.update(saved)

    def switch(self, connector, on):
        subprocess.run(["xrandr", "--output", connector] + (["--auto"] if on else ["--off"]),
                       env=self.tool_env(), capture_output=True, timeout=10, check=True)

    def close(self):
        super().close()
        if self.host and self.host.poll() is None:
            self.host.terminate()
            self.host.wait(10)


COMPOSITORS = {"gnome": Mutter, "kde": Kwin, "phoc": Phoc, "xephyr": Xephyr}
TOOLS = {"gnome": ["mutter"], "kde": ["kwin_wayland", "kscreen-doctor"], "phoc": ["phoc", "wlr-randr"],
         "xephyr": ["Xvfb", "Xephyr", "xrandr"]}


class Streamer:
    """Reports the sensor's current orientation every 250 ms, or one of a sequence in turn."""

    def __init__(self, sensor):
        self.sensor = sensor
        self.codes = []
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def set(self, *codes):
        with self.lock:
            self.codes = list(codes)
            self.at = 0
        self.sensor.send("orient %d" % codes[0])

    def run(self):
        while not self.done.wait(0.25):
            with self.lock:
                if not self.codes:
                    continue
                self.at = (self.at + 1) % len(self.codes)
                code = self.codes[self.at]
            try:
                self.sensor.send("orient %d" % code)
            except (BrokenPipeError, ValueError):
                return

    def stop(self):
        self.done.set()
        self.thread.join(2)


class StatePoller:
    """Calls Orvane's state view every 250 ms, as `orvane --status` does, timing each answer."""

    def __init__(self):
        self.times = []
        self.displays = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        bus = dbus.SessionBus(private=True)
        props = dbus.Interface(bus.get_object(SERVICE_NAME, STATE_PATH, introspect=False),
                               "org.freedesktop.DBus.Properties")
        while not self.done.is_set():
            started = time.monotonic()
            try:
                answer = props.GetAll(STATE_INTERFACE, timeout=5)
                self.displays.append(len(answer.get("Displays", [])))
                self.times.append(time.monotonic() - started)
            except dbus.DBusException:
                self.times.append(float("inf"))
            self.done.wait(max(0.0, 0.25 - (time.monotonic() - started)))

    def stop(self):
        self.done.set()
        self.thread.join(10)

    def check(self, displays, what):
        check(self.times, "no state call was made %s" % what)
        quick = sum(1 for t in self.times if t <= STATUS_DEADLINE)
        slowest = max(self.times)
        check(quick >= STATUS_SHARE * len(self.times),
              "the state answered within %d ms in %d of %d calls %s (slowest %.2f s)"
              % (STATUS_DEADLINE * 1000, quick, len(self.times), what, slowest))
        check(all(n == displays for n in self.displays),
              "the state listed %r displays %s, not %d" % (sorted(set(self.displays)), what, displays))


def status_command(orvane_path, env):
    """`orvane --status` answers (a separate process, given 5 s)."""
    done = subprocess.run([orvane_path, "--status"], env=env, capture_output=True, text=True, timeout=30)
    check(done.returncode == 0, "orvane --status failed (%d): %s" % (done.returncode, done.stderr.strip()))


class Cell:
    """One row on one compositor: a fresh compositor, Orvane and sensor."""

    def __init__(self, args, compositor_class, row):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="orvane-faults-")
        os.chmod(self.work, 0o755)
        self.compositor = compositor_class(self.work, row)
        self.run = None
        self.stream = None

    def __enter__(self):
        self.compositor.start()
        self.run = Run(self.args)
        self.sensor = self.run.add_sensor("0xA01", "ttyUSB0")
        env = orvane_environment(self.run.config, self.run.sysfs.root, self.compositor.backend)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        env.update(self.compositor.env)
        self.env = env
        self.orvane = self.run.start_orvane(env)
        wait_registered(self.orvane, self.sensor)
        initial = self.compositor.angles()
        displays = wait_for(lambda: len(self.run.displays(self.orvane)) == len(initial)
                            and self.run.displays(self.orvane), "a display item per output")
        self.count = len(displays)
        self.number, self.connector = displays[0]
        check(self.connector in initial, "the first display item names an output: %r" % displays)
        wait_for(lambda: stored_links(self.run.config).get(sensor_id(self.sensor.uid)) == self.number,
                 "the sensor linked to display %s" % self.number)
        self.stream = Streamer(self.sensor)
        return self

    def __exit__(self, *exc):
        if self.stream:
            self.stream.stop()
        if self.run:
            self.run.close()
        self.compositor.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def dump(self):
        return (self.run.dump() if self.run else "") + "\n---- compositor log (end) ----\n" + self.compositor.log()

    def angle(self):
        try:
            return self.compositor.angles().get(self.connector)
        except (dbus.DBusException, subprocess.SubprocessError, KeyError):
            return None

    def turn(self, code):
        self.stream.set(code)
        wait_for(lambda: self.angle() == CODE_ANGLE[code],
                 "%s at %d degrees" % (self.connector, CODE_ANGLE[code]))

    def gone_checks(self, mark):
        wait_for(lambda: self.orvane.find(r'Status line shown: ".*not answering', mark),
                 "the status line to say that the display service is not answering", timeout=10)
        check(not self.orvane.find(r"Display %s is gone" % self.number, mark),
              "a display service that is gone unplugs no display")

    def returned(self, code, since, what):
        """The latest orientation is applied within the deadline of `since`, no report sent meanwhile."""
        angle = CODE_ANGLE[code]
        wait_for(lambda: self.angle() == angle, "%s at %d degrees %s" % (self.connector, angle, what),
                 timeout=RETURN_DEADLINE + 30)
        took = time.monotonic() - since
        check(took <= RETURN_DEADLINE, "%s reached %d degrees %.1f s after %s, later than %.0f s"
              % (self.connector, angle, took, what, RETURN_DEADLINE))
        check(self.orvane.proc.poll() is None, "Orvane still runs")


def row_restart(cell):
    cell.turn(2)
    mark = cell.orvane.mark()
    cell.compositor.kill()
    cell.stream.set(1)  # the orientation while the service is gone: the latest
    poller = StatePoller()
    try:
        cell.gone_checks(mark)
        time.sleep(2)
    finally:
        poller.stop()
    poller.check(cell.count, "while the compositor was gone")
    cell.stream.stop()  # no report after this
    cell.compositor.start()
    cell.returned(1, time.monotonic(), "the compositor's restart")


def row_stop(cell):
    cell.turn(2)
    mark = cell.orvane.mark()
    cell.compositor.signal(signal.SIGSTOP)
    poller = StatePoller()
    try:
        cell.stream.set(1, 2)
        deadline = time.monotonic() + STOP_SECONDS
        cell.gone_checks(mark)
        status_command(cell.args.orvane, cell.env)
        time.sleep(max(0.0, deadline - time.monotonic()))
        cell.stream.set(3)  # the latest orientation
        time.sleep(0.3)
        cell.stream.stop()
    finally:
        poller.stop()
        cell.compositor.signal(signal.SIGCONT)
    since = time.monotonic()
    poller.check(cell.count, "while the compositor was stopped")
    cell.returned(3, since, "the compositor was continued")


def row_refuse(cell):
    refusal = cell.compositor.refusal
    if isinstance(refusal, str):
        raise Skip(refusal)
    _index, code = refusal
    mark = cell.orvane.mark()
    cell.stream.set(code)
    wait_for(lambda: cell.orvane.find(r"Rotation of display %s to %d degrees .*: result [1-9]"
                                      % (cell.number, CODE_ANGLE[code]), mark), "the refused turn")
    wait_for(lambda: cell.orvane.find(r'Status line shown: ".*%d' % CODE_ANGLE[code], mark),
             "the status line to name the refused turn")
    check(not cell.orvane.find(r'Status line shown: ".*not answering', mark),
          "a refusal is not a display service that does not answer")
    check(cell.angle() == 0, "a refused turn leaves %s as it was" % cell.connector)
    cell.turn(1)  # the next turn is made


def row_disable(cell):
    if cell.compositor.disable_reason:
        raise Skip(cell.compositor.disable_reason)
    cell.turn(2)
    mark = cell.orvane.mark()
    cell.compositor.switch(cell.connector, False)
    wait_for(lambda: cell.connector not in cell.compositor.angles(), "%s switched off" % cell.connector)
    cell.stream.set(3)
    poller = StatePoller()
    try:
        time.sleep(2)
    finally:
        poller.stop()
    poller.check(cell.count - 1, "while the monitor was off")
    check(cell.orvane.find(r"Display %s is gone" % cell.number, mark), "the display switched off is gone")
    check(cell.orvane.proc.poll() is None, "Orvane still runs")
    # Still streaming the same orientation: a changed display table is applied at the next report.
    cell.compositor.switch(cell.connector, True)
    cell.returned(3, time.monotonic(), "the monitor was switched on again")


ROWS = {"restart": row_restart, "stop": row_stop, "refuse": row_refuse, "disable": row_disable}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compositor", choices=tuple(COMPOSITORS), required=True)
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--rows", default=",".join(ROWS))
    parser.add_argument("--verbose", action="store_true", help="print every log at the end")
    args = parser.parse_args()
    args.session = args.compositor
    missing = [tool for tool in TOOLS[args.compositor] if shutil.which(tool) is None]
    if missing:
        print("%s is not installed; skipping" % ", ".join(missing))
        return 77

    results = []
    for row in args.rows.split(","):
        started = time.monotonic()
        try:
            with Cell(args, COMPOSITORS[args.compositor], row) as cell:
                try:
                    ROWS[row](cell)
                    results.append((row, "PASS", ""))
                    if args.verbose:
                        print(cell.dump())
                except Skip:
                    raise
                except (Failure, dbus.DBusException, KeyError, subprocess.SubprocessError) as error:
                    results.append((row, "FAIL", "%s: %s" % (type(error).__name__, error)))
                    print("---- %s / %s failed ----\n%s" % (args.compositor, row, cell.dump()))
        except Skip as why:
            results.append((row, "SKIP", str(why)))
        except (Failure, dbus.DBusException, subprocess.SubprocessError) as error:
            results.append((row, "FAIL", "setting up: %s: %s" % (type(error).__name__, error)))
        print("%s / %s: %s in %.0f s %s" % (args.compositor, row, results[-1][1], time.monotonic() - started,
                                            results[-1][2]), flush=True)
    print("\nfault table on %s:" % args.compositor)
    for row, state, why in results:
        print("  %-8s %s%s" % (row, state, "  (" + why + ")" if why else ""))
    return 1 if any(state == "FAIL" for _row, state, _why in results) else 0


if __name__ == "__main__":
    sys.exit(main())
