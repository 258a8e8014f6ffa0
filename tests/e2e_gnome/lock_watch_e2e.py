#!/usr/bin/python3
"""Locks, and what happens for scripts, end to end: the real Orvane, a simulated
sensor that reports only when it turns, and a headless GNOME compositor with two
monitors (inside tests/harness/gnome-session.sh).

- `orvane --lock 1`: the sensor's reports are read (--status shows them) but the
  monitor stays; `--unlock 1` turns it at once to the sensor's latest report;
  `--lock all` / `--unlock all` pause and resume every display; the locks are
  stored and still hold after a restart.
- `orvane --watch` and `--watch --json` print a line for each report, turn, lock,
  sensor registered or removed and status line change, as they happen, and end
  cleanly (exit 0) on SIGINT and SIGTERM;
- `orvane --unlink SENSOR` frees its display in the settings file; `--mount` of a
  sensor that is not connected is stored for it; `--identify all` opens every
  display's number window (Orvane's window is on the compositor, Wayland);
- with a settle time of 1 s, a sensor carried through 90 on its way to 180 turns
  its monitor once, to 180, never through portrait.

Usage: lock_watch_e2e.py --orvane PATH --sim PATH
"""

import json
import os
import signal
import sys
import time

from orvane_e2e import (Process, WaylandRun, check, mutter_monitors, orvane_cli, run_checks, scenario_args,
                        sensor_id, stored_links, wait_for, wait_registered)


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


def watcher(run, args, *options):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    name = "watch" + "".join(options)
    proc = Process(name, [args.orvane, "--watch", *options], env=env)
    run.orvanes.append(proc)  # its lines go into the dump of a failed run
    return proc


def events(run, args, sensor, orvane, displays):
    (first, first_connector), (second, _second_connector) = displays[0], displays[1]
    ident = sensor_id(sensor.uid)
    text = watcher(run, args)
    as_json = watcher(run, args, "--json")
    time.sleep(1)  # both have subscribed

    # A report and the turn it makes, with the connector mutter has for the display.
    sensor.send("orient 4")  # 0
    wait_for(lambda: text.find(r"^report angle=0 sensor=%s$" % ident), "the report on --watch")
    wait_for(lambda: text.find(r"^turned angle=0 connector=%s display=1 number=%s result=0$"
                               % (first_connector, first)), "the turn on --watch")
    event = wait_for(lambda: [json.loads(line) for line in as_json.snapshot() if '"turned"' in line],
                     "the turn on --watch --json")[0]
    check(event == {"event": "turned", "display": 1, "number": int(first), "connector": first_connector,
                    "angle": 0, "result": 0}, "the JSON turn: %r" % event)

    ok(args, "--lock", "2")
    wait_for(lambda: text.find(r"^lock display=2 locked=true number=%s$" % second), "the lock on --watch")
    ok(args, "--unlock", "2")
    wait_for(lambda: text.find(r"^lock display=2 locked=false number=%s$" % second), "the unlock on --watch")

    # A second sensor comes and goes; with no sensor left the status line says so.
    other = run.add_sensor("0xB02", "ttyUSB1", ["--on-change"])
    other_id = sensor_id(other.uid)
    wait_for(lambda: text.find(r"^sensor-registered connection=serial sensor=%s$" % other_id),
             "the second sensor registered on --watch")
    other.stop()
    wait_for(lambda: text.find(r"^sensor-removed sensor=%s$" % other_id), "the second sensor removed on --watch")

    # Unlinked: the display is free in the settings file, the sensor stays registered, on no display.
    ok(args, "--unlink", ident)
    wait_for(lambda: ident not in stored_links(run.config), "the link gone from the settings file")
    check(stored_value(run.config, "UnlinkedSensorList") == ident, "the sensor stored as unlinked")
    state = status(args)
    check(state["sensors"][0]["id"] == ident and state["sensors"][0]["display"] == 0
          and state["displays"][0]["sensor"] == "", "--status: registered, on no display: %r" % state)
    got, _out, err = orvane_cli(args, "--unlink", "nosuch")
    check(got == 1 and "There is no sensor nosuch" in err, "--unlink of no sensor: %d %r" % (got, err))

    # A sensor not connected now: its offset is stored for it; a bad ID is refused.
    ok(args, "--mount", "FFFFFFFF", "90")
    check("ffffffff=90" in (stored_value(run.config, "SensorMountingOffsetList") or ""),
          "the absent sensor's offset in the settings file")
    got, _out, err = orvane_cli(args, "--mount", "nosuch", "90")
    check(got == 1 and "is no sensor ID" in err, "--mount of a bad ID: %d %r" % (got, err))

    mark = orvane.mark()
    ok(args, "--identify", "all")
    for shown, (number, connector) in ((1, displays[0]), (2, displays[1])):
        wait_for(lambda: orvane.find(r"Display %d \(ID %s\) identified on monitor %s" % (shown, number, connector),
                                     mark), "display %d's number window" % shown)

    for proc, sig in ((text, signal.SIGINT), (as_json, signal.SIGTERM)):
        proc.proc.send_signal(sig)
        code = proc.proc.wait(10)
        check(code == 0, "%s ends with 0 on %s: %r" % (proc.name, sig.name, code))

    ok(args, "--link", ident, "1")
    wait_for(lambda: stored_links(run.config).get(ident) == first, "the sensor linked to display 1 again")
    check(stored_value(run.config, "UnlinkedSensorList") in (None, ""), "no longer stored as unlinked")


def set_stored(config_home, key, value):
    path = os.path.join(config_home, "Kelvora", "Orvane.conf")
    with open(path, encoding="utf-8") as conf:
        lines = [line for line in conf if not line.startswith(key + "=")]
    at = lines.index("[General]\n") + 1
    lines.insert(at, "%s=%s\n" % (key, value))
    with open(path, "w", encoding="utf-8") as conf:
        conf.writelines(lines)


def settle_time(run, args, sensor, displays):
    (first, first_connector) = displays[0]
    run.stop_orvane()
    set_stored(run.config, "SettleTimeMs", 1000)
    orvane = run.start_orvane()
    # Watching from before the sensor registers (it asks for its identity 5 s after the
    # port is attached): the registration, and the status line that clears.
    wait_for(lambda: orvane.find(r"Control interface published"), "the control interface")
    text = watcher(run, args)
    wait_registered(orvane, sensor)
    wait_for(lambda: text.find(r"^sensor-registered connection=serial sensor=%s$" % sensor_id(sensor.uid)),
             "the registration on --watch")
    wait_for(lambda: text.find(r'^status text=""$'), "the status line cleared, on --watch")
    mark = orvane.mark()
    sensor.send("orient 2")  # 90, on the way
    time.sleep(0.3)
    sensor.send("orient 1")  # 180, where it stays
    wait_for(lambda: transform(first_connector) == 2, "%s at 180 once the sensor stayed still" % first_connector)
    wait_for(lambda: text.find(r"^turned angle=180 "), "the one turn on --watch")
    check(not orvane.find(r"Rotation of display %s to 90 " % first, mark), "no turn through 90 was asked")
    time.sleep(1.5)  # a second turn, were one asked, would be made within this
    check(text.count(r"^report ") == 2 and text.count(r"^turned ") == 1,
          "two reports, one turn: %r" % text.snapshot())
    text.proc.send_signal(signal.SIGINT)
    check(text.proc.wait(10) == 0, "--watch ends with 0")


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
    orvane = locks(run, args, sensor, orvane, first, first_connector)
    events(run, args, sensor, orvane, displays)
    settle_time(run, args, sensor, displays)


def main():
    args = scenario_args("gnome")
    run = WaylandRun(args)
    return run_checks(run, "locks and events end to end", lambda: scenario(run, args))


if __name__ == "__main__":
    sys.exit(main())
