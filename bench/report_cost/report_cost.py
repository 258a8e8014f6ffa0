#!/usr/bin/python3
"""Orvane's CPU per sensor report, with 1, 4, 16 and 64 sensors reporting once a second.

Runs inside a session with an X server (tests/harness/xvfb-session.sh), so Orvane
paints a real window. For each count N: one more sensor is plugged first and takes
the only display; N unlinked sensors follow. Once all have registered, Orvane's CPU
(all threads, from /proc/PID/task/*/schedstat) is read over a quiet spell and over a spell in which
every unlinked sensor reports a new orientation once a second. The difference is
the cost of the reports.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

from orvane_e2e import FakeSysfs, Process, Sensor, sensor_id, wait_for

class CpuClock:
    """CPU time of all the process's threads so far, to the nanosecond (schedstat).

    A thread that ends (Qt's pooled threads end after 30 s idle) leaves
    /proc/PID/task with its time; its last reading is kept, so the sum never
    goes back."""

    def __init__(self, pid):
        self.pid = pid
        self.last = {}

    def seconds(self):
        for task in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, task)) as stat:
                    self.last[task] = int(stat.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass  # a thread that ended meanwhile
        return sum(self.last.values()) / 1e9


def measure(bindir, count, seconds, perf_file=None):
    work = tempfile.mkdtemp(prefix="orvane-report-cost-")
    sysfs = FakeSysfs(os.path.join(work, "root"))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
               ORVANE_SYSFS_ROOT=sysfs.root, ORVANE_DEV_ROOT=sysfs.root)
    sim = os.path.join(bindir, "orvane-sim-sensor")
    orvane = Process("orvane", [os.path.join(bindir, "orvane")], env=env)
    sensors = []
    try:
        linked = Sensor(sim, "0x0F00")
        sensors.append(linked)
        sysfs.plug("ttyUSB0", linked.tty)
        wait_for(lambda: orvane.find(r"Sensor %s registered" % sensor_id(linked.uid)),
                 "the linked sensor to register")
        reporting = []
        for i in range(count):
            sensor = Sensor(sim, "0x%04X" % (0x1000 + i))
            sensors.append(sensor)
            reporting.append(sensor)
            sysfs.plug("ttyUSB%d" % (i + 1), sensor.tty)
        for sensor in reporting:
            wait_for(lambda s=sensor: orvane.find(r"Sensor %s registered" % sensor_id(s.uid)),
                     "sensor %s to register" % sensor.uid, timeout=60)
        time.sleep(1.0)  # the last registration's redraws
        # One report of each orientation first: decoding a picture the first time
        # it is shown is not the cost of a report.
        codes = [2, 4]  # 90 and 0 degrees: every report changes the picture
        for code in codes:
            for sensor in reporting:
                sensor.send("orient %d" % code)
            time.sleep(1.0)

        pid = orvane.proc.pid
        clock = CpuClock(pid)
        before = clock.seconds()
        time.sleep(seconds)
        quiet = clock.seconds() - before

        recorder = None
        if perf_file:
            recorder = subprocess.Popen(["perf", "record", "-q", "--call-graph", "dwarf,16384", "-F", "10000", "-p", str(pid),
                                         "-o", perf_file], stdout=subprocess.DEVNULL)
            time.sleep(0.5)
        before = clock.seconds()
        started = time.monotonic()
        for tick in range(seconds):
            for sensor in reporting:
                sensor.send("orient %d" % codes[tick % 2])
            next_tick = started + tick + 1
            time.sleep(max(0.0, next_tick - time.monotonic()))
        busy = clock.seconds() - before
        if recorder:
            recorder.send_signal(signal.SIGINT)
            recorder.wait()
        reports = count * seconds
        print("bench:   quiet %.1f ms, reporting %.1f ms of CPU" % (quiet * 1000, busy * 1000), flush=True)
        return {
            "per_report_ms": max(0.0, busy - quiet) * 1000.0 / reports,
            "core_percent": busy * 100.0 / seconds,
        }
    finally:
        orvane.stop()
        for sensor in sensors:
            sensor.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bindir", required=True)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--counts", default="1,4,16,64")
    parser.add_argument("--perf", metavar="FILE",
                        help="also record where the reporting spell's CPU goes with perf, "
                             "into FILE.N for N sensors (its figures then include perf's cost)")
    args = parser.parse_args()

    rows = []
    for count in (int(c) for c in args.counts.split(",")):
        print("bench: %d sensors reporting for %d s ..." % (count, args.seconds), flush=True)
        perf = "%s.%d" % (args.perf, count) if args.perf else None
        rows.append((count, measure(args.bindir, count, args.seconds, perf)))
    print()
    print("| sensors reporting 1/s | CPU per report | Orvane's share of a core |")
    print("|-----------------------|----------------|--------------------------|")
    for count, row in rows:
        print("| %21d | %10.3f ms  | %21.2f %%  |" % (count, row["per_report_ms"], row["core_percent"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
