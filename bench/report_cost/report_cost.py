#!/usr/bin/python3
"""Orvane's CPU per sensor report, with 1, 4, 16 and 64 sensors reporting once a second.

With --spread: every sensor reports 10 times a second at its own moments, as
independent sensors do, and what is read is the main thread's CPU per 100 ms
tick, for reports that turn the sensors' pictures and for reports that repeat
the orientation before; the ratio between the largest and the smallest count
shows how the cost grows with the sensors. --bindir may be given more than
once (LABEL=DIR): the builds are measured in turns, in the same run.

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


def main_thread_seconds(pid):
    """CPU time of the process's main thread so far (its thread id is the pid)."""
    with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as stat:
        return int(stat.read().split()[0]) / 1e9


def start_sensors(bindir, count):
    """Orvane with one linked sensor holding the only display and `count` unlinked
    ones, all registered and each shown once in both orientations used."""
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
        for i in range(count):
            sensor = Sensor(sim, "0x%04X" % (0x1000 + i))
            sensors.append(sensor)
            sysfs.plug("ttyUSB%d" % (i + 1), sensor.tty)
        for sensor in sensors[1:]:
            wait_for(lambda s=sensor: orvane.find(r"Sensor %s registered" % sensor_id(s.uid)),
                     "sensor %s to register" % sensor.uid, timeout=120)
        time.sleep(1.0)
        for code in (2, 4):
            for sensor in sensors[1:]:
                sensor.send("orient %d" % code)
            time.sleep(1.0)
    except BaseException:
        orvane.stop()
        for sensor in sensors:
            sensor.stop()
        raise
    return orvane, sensors


def spread_reports(sensors, seconds, turning, rate=10):
    """Each sensor reports `rate` times a second at its own phase; a turning report
    flips its orientation between 0 and 90 degrees, a repeating one sends 0 again."""
    period = 1.0 / rate
    count = len(sensors)
    started = time.monotonic()
    total = int(seconds * rate)
    for step in range(total):
        for i, sensor in enumerate(sensors):
            due = started + step * period + period * i / count
            delay = due - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            code = (2 if step % 2 == 0 else 4) if turning else 4
            sensor.send("orient %d" % code)
    time.sleep(max(0.0, started + seconds - time.monotonic()))
    return count * total


def measure_spread(bindir, count, seconds):
    orvane, sensors = start_sensors(bindir, count)
    pid = orvane.proc.pid
    reporting = sensors[1:]
    try:
        # The repeating spell first sends 0 degrees, the picture the warm-up left.
        before = main_thread_seconds(pid)
        time.sleep(seconds)
        quiet = (main_thread_seconds(pid) - before) / seconds
        row = {"quiet_ms_per_tick": quiet * 100.0}
        for case, turning in (("repeat", False), ("turn", True)):
            before = main_thread_seconds(pid)
            reports = spread_reports(reporting, seconds, turning)
            busy = main_thread_seconds(pid) - before
            row[case + "_ms_per_tick"] = busy * 1000.0 / (seconds * 10)
            row[case + "_us_per_report"] = max(0.0, busy - quiet * seconds) * 1e6 / reports
        return row
    finally:
        orvane.stop()
        for sensor in sensors:
            sensor.stop()


def main_spread(args):
    builds = []
    for entry in args.bindir:
        label, _, path = entry.rpartition("=")
        builds.append((label or "this tree", path))
    counts = [int(c) for c in args.counts.split(",")] if args.counts else [32, 128]
    results = {}
    for round_ in range(args.rounds):
        for count in counts:
            for label, path in builds:
                print("bench: round %d, %s, %d sensors reporting 10/s for %d s per case ..."
                      % (round_ + 1, label, count, args.seconds), flush=True)
                row = measure_spread(path, count, args.seconds)
                print("bench:   quiet %.2f, repeating %.2f (%.1f us a report), turning %.2f ms per tick"
                      % (row["quiet_ms_per_tick"], row["repeat_ms_per_tick"], row["repeat_us_per_report"],
                         row["turn_ms_per_tick"]), flush=True)
                results.setdefault((label, count), []).append(row)

    def median(label, count, key):
        values = sorted(r[key] for r in results[(label, count)])
        return values[len(values) // 2]

    low, high = counts[0], counts[-1]
    print()
    print("| build | sensors | main thread per 100 ms tick, turning | repeating | per repeating report |")
    print("|---|---|---|---|---|")
    for label, _ in builds:
        for count in counts:
            print("| %s | %d | %.2f ms | %.2f ms | %.1f us |"
                  % (label, count, median(label, count, "turn_ms_per_tick"),
                     median(label, count, "repeat_ms_per_tick"), median(label, count, "repeat_us_per_report")))
    print()
    for label, _ in builds:
        print("%s: %d/%d sensors: turning %.2f x, repeating %.2f x (linear: %.1f x)"
              % (label, high, low,
                 median(label, high, "turn_ms_per_tick") / median(label, low, "turn_ms_per_tick"),
                 median(label, high, "repeat_ms_per_tick") / median(label, low, "repeat_ms_per_tick"),
                 high / low))
    return 0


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
    parser.add_argument("--bindir", action="append", required=True, metavar="[LABEL=]DIR")
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--counts", help="1,4,16,64; with --spread, 32,128")
    parser.add_argument("--spread", action="store_true",
                        help="10 reports a second per sensor at their own moments; main thread per tick")
    parser.add_argument("--rounds", type=int, default=1, help="with --spread: rounds, medians reported")
    parser.add_argument("--perf", metavar="FILE",
                        help="also record where the reporting spell's CPU goes with perf, "
                             "into FILE.N for N sensors (its figures then include perf's cost)")
    args = parser.parse_args()
    if args.spread:
        return main_spread(args)

    rows = []
    for count in (int(c) for c in (args.counts or "1,4,16,64").split(",")):
        print("bench: %d sensors reporting for %d s ..." % (count, args.seconds), flush=True)
        perf = "%s.%d" % (args.perf, count) if args.perf else None
        rows.append((count, measure(args.bindir[-1].rpartition("=")[2], count, args.seconds, perf)))
    print()
    print("| sensors reporting 1/s | CPU per report | Orvane's share of a core |")
    print("|-----------------------|----------------|--------------------------|")
    for count, row in rows:
        print("| %21d | %10.3f ms  | %21.2f %%  |" % (count, row["per_report_ms"], row["core_percent"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
