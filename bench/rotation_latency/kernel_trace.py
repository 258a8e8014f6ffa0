"""Orvane's share of a turn as the kernel sees it: from the system call that delivered
the sensor's report to the one that sent the rotation request.

The latency trace's stamps are taken inside Orvane, so they leave out the hand-overs
between its threads (Qt's D-Bus thread reads a BLE notification and sends the
request; the main thread only runs the slots between). Here perf records Orvane's
system calls on every thread, with CLOCK_MONOTONIC timestamps (the clock of the
stamps, the simulator's and the benchmark's), and each turn is measured from
  - the exit of the first read(2) of the sensor's port (serial), or of the first
    recvmsg(2) on a socket (BLE: the notification from BlueZ), after the sensor
    wrote the frame,
  - to the entry of the first sendmsg/sendto/write/writev on a socket after that
    (the request to the compositor: D-Bus, Wayland or X11).
Writes to pipes and eventfds (log lines, Qt's wake-ups) do not count.

Needs perf (Debian's linux-perf) and the syscalls tracepoints, so root or
kernel.perf_event_paranoid <= -1.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile

INPUT_CALLS = ("read", "recvmsg")
OUTPUT_CALLS = ("sendmsg", "sendto", "write", "writev")
EVENTS = (["syscalls:sys_enter_%s" % c for c in INPUT_CALLS + OUTPUT_CALLS]
          + ["syscalls:sys_exit_%s" % c for c in INPUT_CALLS])

LINE_RE = re.compile(r"^\s*(\d+)\s+(\d+\.\d+):\s+syscalls:sys_(enter|exit)_(\w+):\s*(.*)$")
FD_RE = re.compile(r"\bfd(?::\s*|=)(0x[0-9a-f]+|\d+)")
RET_RE = re.compile(r"(?:^|\s)(0x[0-9a-f]+|-?\d+)\s*$")


class TraceError(Exception):
    pass


def available():
    """Why the kernel's side cannot be recorded here, or None when it can."""
    if shutil.which("perf") is None:
        return "perf is not installed (Debian: linux-perf)"
    probe = subprocess.run(["perf", "list", "syscalls:sys_enter_sendmsg"], capture_output=True, text=True)
    if "sys_enter_sendmsg" not in probe.stdout:
        return "the kernel's syscalls tracepoints are not readable (root or perf_event_paranoid -1)"
    return None


def _number(text):
    """perf prints a return value as an unsigned 64-bit number: -EAGAIN is 0xff...f5."""
    value = int(text, 16) if text.startswith("0x") else int(text)
    return value - (1 << 64) if value >= (1 << 63) else value


class KernelTrace:
    """perf record on one running process, all its threads."""

    def __init__(self, pid):
        self.pid = pid
        self.work = tempfile.mkdtemp(prefix="orvane-perf-")
        self.data = os.path.join(self.work, "perf.data")
        self.fds = {}
        self._note_fds()
        self.proc = subprocess.Popen(
            ["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-p", str(pid), "-o", self.data]
            + [arg for event in EVENTS for arg in ("-e", event)],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "perf.log"), "w"))

    def _note_fds(self):
        """What each of Orvane's descriptors is: a socket, a tty, a pipe..."""
        base = "/proc/%d/fd" % self.pid
        try:
            for name in os.listdir(base):
                try:
                    self.fds.setdefault(int(name), os.readlink(os.path.join(base, name)))
                except OSError:
                    pass
        except OSError:
            pass

    def stop(self):
        """Ends the recording; returns the system calls as (time_us, tid, kind, call, fd, ret)."""
        self._note_fds()
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        if not os.path.exists(self.data):
            with open(os.path.join(self.work, "perf.log")) as log:
                raise TraceError("perf recorded nothing: %s" % log.read().strip())
        script = subprocess.run(["perf", "script", "-i", self.data, "--ns", "-F", "tid,time,event,trace"],
                                capture_output=True, text=True)
        shutil.rmtree(self.work, ignore_errors=True)
        calls = []
        entered = {}  # tid -> (call, fd) of the system call it is inside
        for line in script.stdout.splitlines():
            m = LINE_RE.match(line)
            if not m:
                continue
            tid, stamp, side, call, rest = int(m.group(1)), m.group(2), m.group(3), m.group(4), m.group(5)
            seconds, fraction = stamp.split(".")
            us = int(seconds) * 1000000 + int(fraction.ljust(9, "0")[:9]) // 1000
            if side == "enter":
                fd = FD_RE.search(rest)
                fd = _number(fd.group(1)) if fd else -1
                entered[tid] = (call, fd)
                calls.append((us, tid, "enter", call, fd, None))
            else:
                ret = RET_RE.search(rest)
                call_fd = entered.pop(tid, (call, -1))
                calls.append((us, tid, "exit", call, call_fd[1], _number(ret.group(1)) if ret else None))
        return calls

    def is_socket(self, fd):
        return self.fds.get(fd, "").startswith("socket:")

    def spans(self, calls, starts, input_fds=None):
        """For each time in starts (the sensor's write, CLOCK_MONOTONIC us): the first
        report delivered after it and the first request sent after that, as
        (delivered_us, sent_us), or None where either was not found. input_fds limits
        the delivering read to those descriptors (the serial port); without it the
        first recvmsg on a socket counts (a BLE notification)."""
        found = []
        for start in starts:
            delivered = None
            for us, _tid, kind, call, fd, ret in calls:
                if us < start or kind != "exit" or call not in INPUT_CALLS or not ret or ret < 0:
                    continue
                if input_fds is not None and fd not in input_fds:
                    continue
                if input_fds is None and (call != "recvmsg" or not self.is_socket(fd)):
                    continue
                delivered = us
                break
            sent = None
            if delivered is not None:
                sent = next((us for us, _tid, kind, call, fd, _ret in calls
                             if us >= delivered and kind == "enter" and call in OUTPUT_CALLS
                             and self.is_socket(fd)), None)
            found.append((delivered, sent) if sent is not None else None)
        return found

    def fds_of(self, target):
        """Orvane's descriptors open on the given path (the sensor's pseudo-terminal)."""
        real = os.path.realpath(target)
        return {fd for fd, what in self.fds.items() if what == real}
