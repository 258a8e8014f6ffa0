#!/usr/bin/python3
"""Orvane's own share of a turn on each display backend, in one run.

Runs on a private session bus (tests/harness/session-bus.sh). For each compositor in
turn -- mutter headless, kwin_wayland --virtual, phoc headless and Xephyr in Xvfb --
starts it, runs Orvane on it with one simulated sensor linked to the first display and
the latency trace on, and turns the sensor through 90, 180, 270 and 0 degrees again
and again, one untimed round first. Per turn: the serial chunk that carried the frame read, to the rotation
request sent (orvane.latency trace). Both are steady_clock microseconds from Orvane.

With --kernel each turn is also timed from the kernel's side (kernel_trace.py): from
the read(2) of the sensor's port that delivered the report to the system call that sent
the request to the compositor.

Usage: backend_share.py --bindir DIR [--turns N] [--compositors gnome,kde,phoc,xephyr] [--kernel]
"""

import argparse
import math
import re
import shutil
import statistics
import sys
import tempfile
import time

import kernel_trace
from orvane_e2e import Failure, Run, orvane_environment, sensor_id, stored_links, wait_for, wait_registered
from orvane_e2e.compositors import COMPOSITORS, TOOLS

TURNS = [(2, 90), (1, 180), (3, 270), (4, 0)]
CHUNK_RE = re.compile(r"orvane\.latency: chunk .* received at (\d+) us")
SENT_RE = re.compile(r"orvane\.latency: rotation request .* sent at (\d+) us")
GOAL_MEDIAN_MS, GOAL_P99_MS = 0.3, 1.0
WARM_UP = len(TURNS)  # one round of untimed turns: the pictures of every angle are drawn once
SETTLE = 0.25         # seconds for the compositor's change events to come and go between turns
NAMES = {"gnome": "mutter (GNOME)", "kde": "KWin (KDE)", "phoc": "phoc (wlroots)", "xephyr": "Xephyr (X11)"}


class Args:
    def __init__(self, bindir, session):
        self.orvane = bindir + "/orvane"
        self.sim = bindir + "/orvane-sim-sensor"
        self.session = session


def p99(values):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(0.99 * len(ordered)) - 1)]


def now_us():
    return time.monotonic_ns() // 1000


def p90(values):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(0.9 * len(ordered)) - 1)]


def share_on(name, bindir, turns, kernel):
    """Orvane's share of each turn on one compositor, in microseconds: from its
    stamps, and (with kernel) from its system calls."""
    work = tempfile.mkdtemp(prefix="orvane-share-")
    compositor = COMPOSITORS[name](work, "bench")
    run = None
    try:
        compositor.start()
        run = Run(Args(bindir, name))
        sensor = run.add_sensor("0xA01", "ttyUSB0")
        env = orvane_environment(run.config, run.sysfs.root, compositor.backend)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        env.update(compositor.env)
        env["QT_LOGGING_RULES"] = "orvane.*.debug=false;orvane.latency.debug=true;orvane.rotation.info=true"
        orvane = run.start_orvane(env)
        wait_registered(orvane, sensor)
        number = wait_for(lambda: stored_links(run.config).get(sensor_id(sensor.uid)), "the sensor's link")
        shares = []
        trace, starts = None, []
        for i in range(WARM_UP + turns):
            code, angle = TURNS[i % len(TURNS)]
            if kernel and i == WARM_UP:
                trace = kernel_trace.KernelTrace(orvane.proc.pid)
                time.sleep(0.5)  # perf is attached once its first events come
            mark = orvane.mark()
            if trace:
                starts.append(now_us())
            sensor.send("orient %d" % code)
            done = wait_for(lambda: orvane.find(r"Rotation of display %s to %d degrees .*: result (-?\d+)"
                                                % (number, angle), mark), "the turn to %d degrees" % angle)
            if done.group(1) != "0":
                raise Failure("the turn to %d degrees on %s failed (result %s)" % (angle, name, done.group(1)))
            lines = orvane.snapshot()[mark:]
            sent = next(int(m.group(1)) for m in map(SENT_RE.search, lines) if m)
            chunks = [int(m.group(1)) for m in map(CHUNK_RE.search, lines) if m and int(m.group(1)) <= sent]
            if chunks and i >= WARM_UP:
                shares.append(sent - chunks[-1])
            time.sleep(SETTLE)
        if not trace:
            return shares, []
        spans = trace.spans(trace.stop(), starts, trace.fds_of(sensor.tty))
        return shares, [sent - delivered for delivered, sent in filter(None, spans)]
    finally:
        if run:
            run.close()
        compositor.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bindir", required=True)
    parser.add_argument("--turns", type=int, default=60)
    parser.add_argument("--compositors", default="gnome,kde,phoc,xephyr")
    parser.add_argument("--kernel", action="store_true",
                        help="also time each turn from Orvane's system calls (perf; root)")
    args = parser.parse_args()
    if args.kernel and kernel_trace.available():
        sys.exit("backend_share: --kernel: %s" % kernel_trace.available())
    rows = []
    for name in args.compositors.split(","):
        missing = [tool for tool in TOOLS[name] if shutil.which(tool) is None]
        if missing:
            rows.append((name, None, [], "%s not installed" % ", ".join(missing)))
            continue
        print("bench: %d turns on %s ..." % (args.turns, NAMES[name]), flush=True)
        try:
            rows.append((name, *share_on(name, args.bindir, args.turns, args.kernel), ""))
        except (Failure, kernel_trace.TraceError) as error:
            rows.append((name, None, [], str(error)))
    print("\nOrvane's share, serial chunk read -> rotation request sent (goal: median <= %.1f ms, "
          "p99 <= %.0f ms)" % (GOAL_MEDIAN_MS, GOAL_P99_MS))
    print("%-16s %6s %10s %10s  %-6s  %s" % ("backend", "turns", "median", "p99", "goal", "slowest three"))
    failed = False
    for name, shares, _kernel, why in rows:
        if not shares:
            print("%-16s %6s %10s %10s  %-6s  %s" % (NAMES[name], "-", "-", "-", "-", why or "no turn timed"))
            failed = True
            continue
        median, high = statistics.median(shares) / 1000.0, p99(shares) / 1000.0
        met = median <= GOAL_MEDIAN_MS and high <= GOAL_P99_MS
        failed |= not met
        slowest = ", ".join("%.2f" % (us / 1000.0) for us in sorted(shares)[-3:])
        print("%-16s %6d %7.3f ms %7.3f ms  %-6s  %s ms" % (NAMES[name], len(shares), median, high,
                                                           "met" if met else "missed", slowest))
    if args.kernel:
        print("\nFrom the kernel's side, port's read -> request's send syscall (goal: median <= 0.1 ms, "
              "p99 <= 0.2 ms)")
        print("%-16s %6s %10s %10s %10s" % ("backend", "turns", "median", "p90", "p99"))
        for name, _shares, kernel, _why in rows:
            if kernel:
                print("%-16s %6d %7.3f ms %7.3f ms %7.3f ms" % (NAMES[name], len(kernel),
                      statistics.median(kernel) / 1000.0, p90(kernel) / 1000.0, p99(kernel) / 1000.0))
            else:
                print("%-16s %6s %10s %10s %10s" % (NAMES[name], "-", "-", "-", "-"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
