#!/usr/bin/python3
"""The control commands end to end: the real Orvane, a simulated sensor and a
headless GNOME compositor with two monitors (inside tests/harness/gnome-session.sh),
Orvane's window on that compositor (Wayland), so that a display's number is
shown on its own monitor.

- `orvane --mount SENSOR 90`: the sensor's reports turn its display 90 degrees
  further, the offset is stored and shown by `orvane --status --json`, and it
  is still there after a restart;
- `orvane --link SENSOR 2`: the sensor moves to display 2 and turns it;
- `orvane --identify 2`: the number window opens on display 2's monitor;
- refusals exit 1 with one line (a sensor name with control characters
  included), bad usage exits 2; a sensor ID may be typed in upper case.

Usage: control_e2e.py --orvane PATH --sim PATH
"""

import json
import os
import re
import sys

from orvane_e2e import (WaylandRun, check, mutter_monitors, orvane_cli, run_checks, scenario_args, sensor_id,
                        stored_links, wait_for, wait_registered)


def stored_value(config_home, key):
    path = os.path.join(config_home, "Kelvora", "Orvane.conf")
    with open(path, encoding="utf-8") as conf:
        for line in conf:
            if line.startswith(key + "="):
                return line.split("=", 1)[1].strip().strip('"')
    return None


def scenario(run, args):
    wait_for(lambda: len(mutter_monitors()) == 2, "two monitors from mutter")
    sensor = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    ident = sensor_id(sensor.uid)
    displays = wait_for(lambda: len(run.displays(orvane)) == 2 and run.displays(orvane), "two display items")
    (first, first_connector), (second, second_connector) = displays[0], displays[1]
    wait_registered(orvane, sensor)
    wait_for(lambda: stored_links(run.config) == {ident: first}, "the sensor on display 1")
    wait_for(lambda: orvane.find(r"Control interface published"), "the control interface")

    # Refusals and bad usage.
    refusals = [
        (("--mount", ident, "45"), 2, "45 is not 0, 90, 180 or 270 degrees"),
        (("--mount", ident, "-90"), 2, "-90 is not 0, 90, 180 or 270 degrees"),
        (("--link", ident, "-1"), 2, "There is no display -1"),
        (("--status", "--json", "--link", ident, "2"), 2, "--status does not go with --link"),
        (("--link", "nosuch", "1"), 1, "There is no sensor nosuch"),
        # A name with control characters comes back as one line, escaped.
        (("--link", "\x1b[31m\nnosuch", "1"), 1, "There is no sensor \\u001b[31m\\nnosuch."),
        (("--link", ident, "7"), 1, "There is no display 7"),
        (("--identify", "3"), 1, "There is no display 3"),
        (("--mount", ident), 2, "--mount takes a sensor and degrees"),
        (("--link", ident, "x"), 2, "--link takes a sensor and a display number"),
        (("--identify", "1", "--link", ident, "2"), 2, "Give one of"),
    ]
    for argv, code, text in refusals:
        got, _out, err = orvane_cli(args, *argv)
        check(got == code and text in err and "\n" not in err,
              "orvane %s: exit %d, %r (wanted %d, %r)" % (" ".join(argv), got, err, code, text))
    check(stored_links(run.config) == {ident: first}, "no refused command linked the sensor elsewhere")

    # Mounted turned by 90 (the ID typed in upper case): a report of 90 turns the display to 180.
    got, _out, err = orvane_cli(args, "--mount", ident.upper(), "90")
    check(got == 0, "--mount 90: %d %r" % (got, err))
    check(stored_value(run.config, "SensorMountingOffsetList") == "%s=90" % ident, "the offset is stored")
    sensor.send("orient 2")
    wait_for(lambda: mutter_monitors()[first_connector][4] == 2, "%s at transform 2 (180)" % first_connector)
    got, out, _err = orvane_cli(args, "--status", "--json")
    state = json.loads(out)
    check(state["sensors"][0]["mounting"] == 90, "--status --json shows the offset: %r" % state["sensors"])

    # Linked to display 2 by number: its reports now turn that monitor.
    got, _out, err = orvane_cli(args, "--link", " %s " % ident.upper(), "2")
    check(got == 0, "--link: %d %r" % (got, err))
    wait_for(lambda: stored_links(run.config) == {ident: second}, "the sensor stored on display 2")
    sensor.send("orient 1")  # 180, mounted 90: 270
    wait_for(lambda: mutter_monitors()[second_connector][4] == 3, "%s at transform 3 (270)" % second_connector)

    # The number window on display 2's monitor, where mutter has it.
    mark = orvane.mark()
    got, _out, err = orvane_cli(args, "--identify", "2")
    check(got == 0, "--identify: %d %r" % (got, err))
    line = wait_for(lambda: orvane.find(r"Display 2 \(ID %s\) identified on monitor (\S+) at (-?\d+),(-?\d+) "
                                        r"(\d+)x(\d+)" % second, mark), "the identify window")
    match = re.search(r"on monitor (\S+) at (-?\d+),(-?\d+) (\d+)x(\d+)", line.group(0))
    x, y, width, height, _transform = mutter_monitors()[second_connector]
    check(match.group(1) == second_connector and
          tuple(int(v) for v in match.groups()[1:]) == (x, y, width, height),
          "the window is on %s at %r: %s" % (second_connector, (x, y, width, height), line.group(0)))

    # The compositor gave the window the size of that monitor.
    wait_for(lambda: orvane.find(r"Number 2 shown on monitor %s in a %dx%d window"
                                 % (re.escape(second_connector), width, height), mark),
             "the number window painted at %s's size %dx%d" % (second_connector, width, height))
    # Every line the number window made begins with its category, Qt's own included.
    uncategorised = [line for line in orvane.snapshot()[mark:]
                     if not re.match(r"[a-z][a-z0-9_]*(\.[a-z0-9_]+)*: ", line)]
    check(not uncategorised, "log lines without a category: %r" % uncategorised)

    # After a restart the offset is still there.
    run.stop_orvane()
    orvane = run.start_orvane()
    wait_registered(orvane, sensor)
    wait_for(lambda: orvane.find(r"Control interface published"), "the control interface again")
    got, out, _err = orvane_cli(args, "--status", "--json")
    check(json.loads(out)["sensors"][0]["mounting"] == 90, "the offset after a restart: %s" % out)


def main():
    args = scenario_args("gnome")
    run = WaylandRun(args)
    return run_checks(run, "control end to end", lambda: scenario(run, args))


if __name__ == "__main__":
    sys.exit(main())
