#!/usr/bin/python3
"""Locks, and what happens for scripts, end to end: the real Orvane, a simulated
sensor that reports only when it turns, and a headless GNOME compositor with two
monitors (inside tests/harness/gnome-session.sh).

- `orvane --lock 1`: the sensor's reports are read (--status shows them) but the
  monitor stays; `--unlock 1` turns it at once to the sensor's latest report;
  `--lock all` / `--unlock all` pause and resume every display; the locks are
  stored and still hold after a restart.

Usage: lock_watch_e2e.py --orvane PATH --sim PATH
"""

import argparse
import json
import os
import subprocess
import sys
import time

from orvane_e2e import (Run, check, mutter_monitors, run_checks, sensor_id, stored_links, wait_for,
                        wait_registered)


def orvane_cli(args, *argv):
    result = subprocess.run([args.orvane, *argv], capture_output=True, text=True, timeout=30,
                            env=dict(os.environ, LC_ALL="C.UTF-8"))
    return result.returncode, result.stdout, result.stderr.strip()


def stored_value(config_home, key):
    path = os.path.join(config_home, "Kelvora", "Orvane.conf")
    with open(path, encoding="utf-8") as conf:
        for line in conf:
            if line.startswith(key + "="):
                return line.split("=", 1)[1].strip().strip('"')
    return None


def status(args):
    got, out, err = orvane_cli(args, "--status", "--json")
    check(got == 0, "--status --json: %d %r" % (got, err))
    return json.loads(out)


def transform(connector):
    return mutter_monitors()[connector][4]


def ok(args, *argv):
    got, _out, err = orvane_cli(args, *argv)
    check(got == 0, "orvane %s: %d %r" % (" ".join(argv), got, err))


def stays(connector, value, orvane, mark, why):
    """The monitor keeps its transform after Orvane has read the report and held the turn back."""
    wait_for(lambda: orvane.find(r"is kept as it is", mark), "Orvane holding the turn (%s)" % why)
    time.sleep(0.5)  # a turn asked would reach mutter well within this
    check(transform(connector) == value, "%s stays at transform %d (%s): %r"
          % (connector, value, why, mutter_monitors()[connector]))


def locks(run, args, sensor, orvane, first, first_connector):
    ok(args, "--lock", "1")
    check(stored_value(run.config, "LockedDisplayList") == first, "the lock is stored")
    mark = orvane.mark()
    sensor.send("orient 2")  # 90
    wait_for(lambda: status(args)["sensors"][0]["orientation"] == 90, "the report read while locked")
    stays(first_connector, 0, orvane, mark, "display 1 locked")
    state = status(args)
    check(state["displays"][0]["locked"] and not state["displays"][1]["locked"] and not state["paused"],
          "--status --json says display 1 is locked: %r" % state)
    _got, table, _err = orvane_cli(args, "--status")
    check("(locked)" in table.splitlines()[2] and "(locked)" not in table.splitlines()[3],
          "the table marks display 1 only:\n%s" % table)

    ok(args, "--unlock", "1")
    wait_for(lambda: transform(first_connector) == 1, "%s turned to 90 at once on unlock" % first_connector)
    check(stored_value(run.config, "LockedDisplayList") in (None, ""), "the lock is gone from the file")

    ok(args, "--lock", "all")
    check(stored_value(run.config, "TurningPaused") == "true", "the pause is stored")
    mark = orvane.mark()
    sensor.send("orient 3")  # 270
    stays(first_connector, 1, orvane, mark, "turning paused")
    check(status(args)["paused"], "--status --json says turning is paused")
    _got, table, _err = orvane_cli(args, "--status")
    check(table.startswith("Turning is paused"), "the table says turning is paused:\n%s" % table)

    # Still paused after a restart, and still reading reports.
    run.stop_orvane()
    orvane = run.start_orvane()
    wait_registered(orvane, sensor)
    wait_for(lambda: orvane.find(r"Control interface published"), "the control interface again")
    check(status(args)["paused"], "paused after a restart")
    ok(args, "--unlock", "all")
    wait_for(lambda: stored_value(run.config, "TurningPaused") == "false", "the pause cleared in the file")
    # The restarted Orvane has not heard the sensor yet: it turns at its next report.
    sensor.send("orient 1")  # 180
    wait_for(lambda: transform(first_connector) == 2, "%s turned to 180 after --unlock all" % first_connector)
    return orvane


def scenario(run, args):
    wait_for(lambda: len(mutter_monitors()) == 2, "two monitors from mutter")
    sensor = run.add_sensor("0xA01", "ttyUSB0", ["--on-change"])
    orvane = run.start_orvane()
    ident = sensor_id(sensor.uid)
    displays = wait_for(lambda: len(run.displays(orvane)) == 2 and run.displays(orvane), "two display items")
    (first, first_connector), _second = displays[0], displays[1]
    wait_registered(orvane, sensor)
    wait_for(lambda: stored_links(run.config) == {ident: first}, "the sensor on display 1")
    wait_for(lambda: orvane.find(r"Control interface published"), "the control interface")
    locks(run, args, sensor, orvane, first, first_connector)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    args.session = "gnome"
    run = Run(args)
    return run_checks(run, "locks and events end to end", lambda: scenario(run, args))


if __name__ == "__main__":
    sys.exit(main())
