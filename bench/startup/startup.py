#!/usr/bin/python3
"""Start-up cost: Orvane's first painted frame beside a bare Qt window's.

The bare window is timed twice: empty, and with one line of text, since the first
text a process shows makes Qt read the font database (fontconfig), which no
window that shows text can skip. Orvane is timed in English and in Chinese.

Runs inside a session that has a compositor (tests/harness/gnome-session.sh).
Starts each program many times, alternating, with a fresh settings folder and
no sensors, and times from the spawn to the first frame the program reports
(Orvane: the orvane.startup trace; the bare window: its own line), each taken
once the first frame has been handed to the display server. Both times
are CLOCK_MONOTONIC microseconds, so they compare with the spawn time taken here.

With --before BINDIR, the Orvane of another build (the tree before a change) is
timed in the same rounds, so that both meet the same load.
"""

import argparse
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_FRAME_RE = re.compile(rb"first frame at (\d+) us")


def now_us():
    return time.monotonic_ns() // 1000


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ms(pid):
    """User and system CPU the process has used so far, in milliseconds."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / CLOCK_TICKS


def time_first_frame(command, env, timeout_s=20.0):
    """Spawns command; returns (microseconds from spawn to its first-frame line,
    its CPU milliseconds by then)."""
    started = now_us()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    pending = b""
    deadline = time.monotonic() + timeout_s
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([proc.stdout], [], [], 0.5)
            if not ready:
                if proc.poll() is not None:
                    break
                continue
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            found = FIRST_FRAME_RE.search(pending)
            if found:
                return int(found.group(1)) - started, cpu_ms(proc.pid)
        raise RuntimeError("no first frame from %s; its output:\n%s"
                           % (command[0], pending.decode("utf-8", "replace")))
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def median_ms(values):
    return statistics.median(values) / 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bindir", required=True)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--before", metavar="BINDIR",
                        help="also time the orvane in BINDIR, in the same rounds")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="orvane-startup-")
    sysfs = os.path.join(work, "root")
    os.makedirs(os.path.join(sysfs, "sys", "class", "tty"))
    os.makedirs(os.path.join(sysfs, "dev"))
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": env.get("QT_QPA_PLATFORM", "wayland"),
        "QT_LOGGING_RULES": "orvane.startup.debug=true",
        "ORVANE_SYSFS_ROOT": sysfs,
        "ORVANE_DEV_ROOT": sysfs,
    })

    orvane = [os.path.join(args.bindir, "orvane")]
    bare = [os.path.join(args.bindir, "bench_bare_window"), "600x400"]
    labelled = bare + ["--label"]
    # Orvane in English and in Chinese: the Chinese texts need a font with their glyphs.
    english, chinese = {"LANG": "en_US.UTF-8"}, {"LANG": "zh_CN.UTF-8"}
    runs = [("bare", bare, {}), ("labelled", labelled, {}),
            ("orvane_en", orvane, english), ("orvane_zh", orvane, chinese)]
    if args.before:
        before = [os.path.join(args.before, "orvane")]
        runs += [("before_en", before, english), ("before_zh", before, chinese)]
    times = {name: [] for name, _, _ in runs}
    cpu = {name: [] for name, _, _ in runs}
    # One unmeasured start of each warms the file cache and fontconfig's cache.
    # Every other round runs backwards, so that no program always follows another.
    for run in range(args.runs + 1):
        for name, command, extra in (runs if run % 2 == 0 else runs[::-1]):
            run_env = dict(env, XDG_CONFIG_HOME=tempfile.mkdtemp(dir=work), **extra)
            elapsed, used = time_first_frame(command, run_env)
            if run > 0:
                times[name].append(elapsed)
                cpu[name].append(used)

    wall = {name: median_ms(times[name]) for name in times}
    used = {name: statistics.median(cpu[name]) for name in cpu}
    print()
    print("| %3d starts, median                | spawn to first frame | CPU by then |" % args.runs)
    print("|-----------------------------------|----------------------|-------------|")
    rows = [("bare QWidget 600x400", "bare"),
            ("the same with one line of text", "labelled"),
            ("Orvane, English", "orvane_en"),
            ("Orvane, Chinese", "orvane_zh")]
    ratios = [("Orvane, English / bare", "orvane_en", "bare"),
              ("Orvane, Chinese / bare", "orvane_zh", "bare"),
              ("Orvane, English / bare with text", "orvane_en", "labelled"),
              ("Orvane, Chinese / bare with text", "orvane_zh", "labelled")]
    if args.before:
        rows += [("before, English", "before_en"), ("before, Chinese", "before_zh")]
        ratios += [("before, English / bare with text", "before_en", "labelled"),
                   ("before, Chinese / bare with text", "before_zh", "labelled")]
    for label, name in rows:
        print("| %-33s | %17.1f ms | %8.0f ms |" % (label, wall[name], used[name]))
    for label, name, base in ratios:
        print("| %-33s | %17.2f    | %8.2f    |"
              % (label, wall[name] / wall[base], used[name] / used[base]))
    load = os.getloadavg()
    print("\nload average at the end: %.1f %.1f %.1f on %d CPUs"
          % (load[0], load[1], load[2], os.cpu_count()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
