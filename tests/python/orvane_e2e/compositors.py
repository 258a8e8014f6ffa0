"""Display servers a test or benchmark starts itself, so it can kill, restart, stop and continue
them: mutter headless (gnome), kwin_wayland --virtual (kde), phoc headless (phoc) and Xephyr in
Xvfb (xephyr). Each gives Orvane's environment for it (env, backend) and reads its outputs'
angles with the server's own tool."""

import glob
import os
import random
import shutil
import signal
import subprocess

import dbus

from .outputs import kscreen_outputs, mutter_monitors, wlr_randr_outputs, xrandr_outputs
from .process import Failure, check, wait_for


class Skip(Exception):
    pass


class Compositor:
    """A display server a test may kill, restart, stop and continue."""

    backend = None
    refusal = None        # (connector index, code) of a turn it refuses, or the reason it has none
    unplug_reason = None  # why a monitor cannot be taken away and given back, if it cannot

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

    # The reader of the server's own tool (name -> (x, y, angle)), run in tool_env().
    reader = None

    def tool_env(self):
        env = dict(os.environ, **self.env)
        env.pop("WAYLAND_DISPLAY" if "DISPLAY" in self.env else "DISPLAY", None)
        return env

    def angles(self):
        """connector -> clockwise angle, of the outputs that are on."""
        saved = dict(os.environ)
        os.environ.update(self.tool_env())
        try:
            return {name: o[2] for name, o in self.reader().items()}
        finally:
            os.environ.clear()
            os.environ.update(saved)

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

    def plug(self, connector, on):
        """Switched off and on: mutter's virtual monitors are made at its start only (a monitor
        added later, RecordVirtual, needs a PipeWire consumer and comes with a new identity),
        and one switched off leaves the list of monitors as an unplugged one does."""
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
    reader = staticmethod(kscreen_outputs)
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

    def switch_tool(self, *args):
        """orvane-kde-output-switch: KWin's outputs switched on and off, and which are on, over its
        own protocol (kscreen-doctor 5.27 crashes switching one off, and lists it on afterwards)."""
        tool = os.environ.get("ORVANE_KDE_OUTPUT_SWITCH")
        if not tool:
            raise Skip("ORVANE_KDE_OUTPUT_SWITCH names no orvane-kde-output-switch to switch KWin's outputs")
        # A failure is the tools' kind of failure: a compositor not up yet is asked again.
        return subprocess.run([tool] + list(args), env=self.tool_env(), capture_output=True, text=True, timeout=20,
                              check=True).stdout

    def angles(self):
        angles = super().angles()
        if os.environ.get("ORVANE_KDE_OUTPUT_SWITCH"):
            off = [line.split()[0] for line in self.switch_tool("--list").splitlines() if line.split()[1:2] == ["off"]]
            for name in off:
                angles.pop(name, None)
        return angles

    def plug(self, connector, on):
        """Switched off and on; KWin's virtual outputs are made at its start only."""
        self.switch_tool(connector, "on" if on else "off")


class Phoc(Compositor):
    backend = "wlroots"
    reader = staticmethod(wlr_randr_outputs)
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

    def plug(self, connector, on):
        """Switched off and on; phoc adds no headless output after its start."""
        done = subprocess.run(["wlr-randr", "--output", connector, "--on" if on else "--off"],
                              env=self.tool_env(), capture_output=True, text=True, timeout=10)
        if done.returncode != 0 and not on:
            raise Skip("phoc refuses every configuration that switches a headless output off (%s)"
                       % done.stderr.strip())
        check(done.returncode == 0, "wlr-randr failed (%d): %s" % (done.returncode, done.stderr))


def free_display_number():
    """An X display number far above those -displayfd gives, with no server on it."""
    for number in random.sample(range(400, 900), 500):
        if not os.path.exists("/tmp/.X%d-lock" % number) and not os.path.exists("/tmp/.X11-unix/X%d" % number):
            return str(number)
    raise Failure("no free X display number between 400 and 900")


class Xephyr(Compositor):
    backend = "x11"
    reader = staticmethod(xrandr_outputs)
    refusal = (0, 2)  # 90 degrees, on a screen started at 1280x720
    unplug_reason = ("Xephyr has one output, made at its start, and its RandR keeps it on when asked to "
                     "switch it off")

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
            # Not -displayfd: it takes the lowest free number, so another test's X server
            # could take this one while Xephyr is killed and before it is started again.
            self.number = free_display_number()
        self.proc = self.popen(argv + [":" + self.number], env)
        self.env["DISPLAY"] = ":" + self.number
        wait_for(self.answers, "Xephyr's output")

    def plug(self, connector, on):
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
