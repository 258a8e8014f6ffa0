"""Children of a test: their collected output, simulated sensors on pseudo-terminals, the
sysfs-like tree that shows them to Orvane as USB-serial ports, and Orvane's test environment."""

import os
import re
import signal
import subprocess
import threading
import time

TIMEOUT = 30.0  # seconds for any one condition; registration alone takes about 5 s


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
    def __init__(self, sim, uid, options=()):
        super().__init__("sim " + uid, [sim, "--uid", uid, "--edition", "6"] + list(options), stdin=True)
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


def check(condition, what):
    if not condition:
        raise Failure(what)
