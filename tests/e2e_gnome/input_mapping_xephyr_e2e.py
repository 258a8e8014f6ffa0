#!/usr/bin/python3
"""A pointer device that follows its display on X11, end to end: the real Orvane and
a simulated sensor in Xephyr with RandR (inside tests/harness/xephyr-session.sh),
whose own input devices carry XInput's "Coordinate Transformation Matrix".

The matrix Orvane gives "Xephyr virtual mouse" is compared with the one
`xinput map-to-output` gives another device (the XTEST pointer) for the same output:
- nothing is written while no device is tied to a display;
- `orvane --input DEVICE 1` ties it (by name or by XInput id), stored and shown by
  `orvane --status --json`;
- the sensor turns the display and the matrix follows;
- after a restart Orvane sets it again; `orvane --input-clear` puts the identity back;
- refusals exit 1 with one line.

Usage: input_mapping_xephyr_e2e.py --orvane PATH --sim PATH
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

from orvane_e2e import (Run, check, orvane_cli, run_checks, sensor_id, stored_links, wait_for, wait_registered,
                        xrandr_outputs)

DEVICE = "Xephyr virtual mouse"
REFERENCE = "Virtual core XTEST pointer"
IDENTITY = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]


def matrix(device):
    text = subprocess.run(["xinput", "list-props", device], capture_output=True, text=True, timeout=10).stdout
    match = re.search(r"Coordinate Transformation Matrix \(\d+\):\s*(.*)", text)
    check(match, "%s has a transformation matrix: %s" % (device, text))
    return [round(float(v), 5) for v in match.group(1).split(",")]


def reference(output):
    """The matrix `xinput map-to-output` computes for output as it stands now."""
    subprocess.run(["xinput", "map-to-output", REFERENCE, output], check=True, timeout=10)
    return matrix(REFERENCE)


def device_id(device):
    return subprocess.run(["xinput", "list", "--id-only", device], capture_output=True, text=True,
                          timeout=10).stdout.strip()


def stored_inputs(config_home):
    path = os.path.join(config_home, "Kelvora", "Orvane.conf")
    with open(path, encoding="utf-8") as conf:
        for line in conf:
            if line.startswith("InputDeviceDisplayList="):
                return line.split("=", 1)[1].strip()
    return None


def scenario(run, args):
    if not shutil.which("xinput"):
        print("SKIP: xinput is not installed")
        sys.exit(77)
    sensor = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    displays = wait_for(lambda: run.displays(orvane), "a display item")
    number, connector = displays[0]
    wait_registered(orvane, sensor)
    wait_for(lambda: stored_links(run.config) == {sensor_id(sensor.uid): number}, "the sensor on display 1")
    wait_for(lambda: orvane.find(r"Control interface published"), "the control interface")
    wait_for(lambda: orvane.find(r"X11: \d+ pointer devices"), "the pointer devices read")

    # Nothing tied: nothing written.
    check(matrix(DEVICE) == IDENTITY, "the mouse is untouched at start: %r" % matrix(DEVICE))
    check(stored_inputs(run.config) is None, "no input mapping is stored at start")

    refusals = [
        (("--input", "No such pen", "1"), "There is no input device No such pen."),
        (("--input", DEVICE, "3"), "There is no display 3"),
        (("--input-clear", DEVICE), "Input device %s is tied to no display." % DEVICE),
    ]
    for argv, text in refusals:
        got, _out, err = orvane_cli(args, *argv)
        check(got == 1 and text in err and "\n" not in err,
              "orvane %s: exit %d, %r (wanted 1, %r)" % (" ".join(argv), got, err, text))
    check(matrix(DEVICE) == IDENTITY and stored_inputs(run.config) is None, "no refusal wrote anything")

    # Tied by its XInput id, stored by its name.
    got, _out, err = orvane_cli(args, "--input", device_id(DEVICE), "1")
    check(got == 0, "--input by id: %d %r" % (got, err))
    check(stored_inputs(run.config) == "%s:%s" % (number, DEVICE), "stored: %r" % stored_inputs(run.config))
    state = json.loads(orvane_cli(args, "--status", "--json")[1])
    check(state["displays"][0]["inputs"] == [DEVICE], "--status --json: %r" % state["displays"])

    # The display turns; the matrix follows, as map-to-output has it for each angle.
    for code, angle in (("2", 90), ("1", 180), ("3", 270), ("4", 0)):
        sensor.send("orient " + code)
        wait_for(lambda: xrandr_outputs()[connector][2] == angle, "%s at %d degrees" % (connector, angle))
        # A turn takes several steps (the screen's size, the output): the reference is
        # taken again until both agree on the state the turn ends in.
        wait_for(lambda: matrix(DEVICE) == reference(connector),
                 "the mouse's matrix at %d degrees %r (has %r)" % (angle, reference(connector), matrix(DEVICE)))
        if angle == 90:
            check(matrix(DEVICE) != IDENTITY, "a turned output has a turned matrix: %r" % matrix(DEVICE))

    # Set again at start, turned as the display stands.
    sensor.send("orient 2")
    wait_for(lambda: xrandr_outputs()[connector][2] == 90, "%s at 90 degrees" % connector)
    wait_for(lambda: matrix(DEVICE) == reference(connector), "the mouse at 90 degrees before the restart")
    wanted = matrix(DEVICE)
    run.stop_orvane()
    subprocess.run(["xinput", "set-prop", DEVICE, "Coordinate Transformation Matrix"] +
                   [str(v) for v in IDENTITY], check=True, timeout=10)
    orvane = run.start_orvane()
    wait_for(lambda: matrix(DEVICE) == wanted, "the mouse's matrix set again at start (has %r)" % matrix(DEVICE))

    # Untied by its name: the identity again, and nothing stored.
    wait_for(lambda: orvane.find(r"Control interface published"), "the control interface again")
    got, _out, err = orvane_cli(args, "--input-clear", DEVICE)
    check(got == 0, "--input-clear: %d %r" % (got, err))
    wait_for(lambda: matrix(DEVICE) == IDENTITY, "the identity after --input-clear (has %r)" % matrix(DEVICE))
    check(stored_inputs(run.config) in (None, "", "@Invalid()"), "nothing stored: %r" % stored_inputs(run.config))
    state = json.loads(orvane_cli(args, "--status", "--json")[1])
    check(state["displays"][0]["inputs"] == [], "--status --json after the clear: %r" % state["displays"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    args.session = "xephyr"
    run = Run(args)
    return run_checks(run, "input mapping on X11", lambda: scenario(run, args))


if __name__ == "__main__":
    sys.exit(main())
