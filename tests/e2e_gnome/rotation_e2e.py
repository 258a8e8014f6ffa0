#!/usr/bin/python3
"""Orvane end to end: the real program, simulated sensors, a real display server.

Sensors are orvane-sim-sensor processes on pseudo-terminals, presented to Orvane
as USB-serial ports through a small sysfs-like tree.

--session gnome (inside tests/harness/gnome-session.sh: mutter with two virtual
monitors): the first sensor takes the first monitor and the link is stored;
orientation code 2 turns that monitor to 90 degrees (read back from mutter) while
the other stays as it was and adjacent; the same code again does nothing;
device information naming another sensor on its port is ignored; a
second sensor takes the second monitor; after a restart the links are the same;
with sensors disabled an orientation change turns nothing.

--session x11 (inside tests/harness/xvfb-session.sh): Xvfb refuses every
rotation, so each request fails and goes to the fallback; Orvane keeps running
and keeps handling reports.

--session phoc (inside tests/harness/phoc-session.sh), --session xephyr (inside
tests/harness/xephyr-session.sh) and --session kde (inside
tests/harness/kwin-session.sh): the sensor takes the first display; codes 2, 1,
3 and 4 turn it to 90, 180, 270 and back to 0 degrees, read back with
wlr-randr, xrandr or kscreen-doctor, and every other output stays unturned.

Usage: rotation_e2e.py --session gnome|x11|phoc|xephyr|kde --orvane PATH --sim PATH [--verbose]
       rotation_e2e.py --self-test   (the helpers alone, no server)
"""

import argparse
import os
import sys
import tempfile

from orvane_e2e import (BACKENDS, Failure, Run, adjacent, check, kscreen_outputs, mutter_monitors, run_checks,
                        sensor_id, set_setting, stored_links, wait_for, wait_registered, wlr_randr_outputs,
                        xrandr_outputs)


def scenario(run):
    initial = wait_for(lambda: len(mutter_monitors()) == 2 and mutter_monitors(),
                       "two monitors from mutter")
    check(all(m[4] == 0 for m in initial.values()), "monitors start unrotated: %r" % initial)

    a = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    displays = wait_for(lambda: len(run.displays(orvane)) == 2 and run.displays(orvane),
                        "two display items (Orvane lists no display without a display backend)")
    first_number, first_connector = displays[0]
    second_number, second_connector = displays[1]
    check(set(initial) == {first_connector, second_connector},
          "display items name mutter's monitors: %r" % displays)

    # The first sensor takes the first display, and the link is stored at once.
    wait_registered(orvane, a)
    wait_for(lambda: stored_links(run.config) == {sensor_id(a.uid): first_number},
             "the stored link %s=%s" % (sensor_id(a.uid), first_number))

    # Code 2 turns the first monitor to 90 degrees; the other stays and is adjacent.
    a.send("orient 2")
    state = wait_for(lambda: mutter_monitors()[first_connector][4] == 1 and mutter_monitors(),
                     "%s at transform 1" % first_connector)
    check(state[second_connector][4] == 0, "the other monitor unturned: %r" % state)
    check(adjacent(state[first_connector], state[second_connector]),
          "monitors adjacent: %r" % state)
    # Logged when Orvane hears the answer, which may come after mutter shows the turn.
    wait_for(lambda: orvane.find(r"Rotation of display %s to 90 degrees \(options 0x00300400\)" % first_number),
             "the rotation request logged with its options")

    # The same code again does nothing. A report sent after it shows it was handled.
    before = run.rotations(orvane)
    mark = orvane.mark()
    a.send("orient 2")
    a.send("info")
    wait_for(lambda: orvane.find(r"Sensor %s registered again" % sensor_id(a.uid), mark),
             "the report that follows the repeated code")
    check(run.rotations(orvane) == before, "a repeated code turns nothing")

    # Device information naming another sensor on the same port (line noise can
    # make one that passes the checksum) is ignored: no second sensor, no second
    # link, and the sensor's next reports still turn its own monitor.
    mark = orvane.mark()
    a.send("info 0xBAD0F00D")
    a.send("orient 1")
    wait_for(lambda: mutter_monitors()[first_connector][4] == 2, "%s at transform 2" % first_connector)
    check(orvane.find(r"names sensor uid 0xbad0f00d, but the link serves sensor uid 0xa01", mark),
          "the device information of another sensor logged with both IDs")
    check(mutter_monitors()[second_connector][4] == 0, "the other monitor unturned: %r" % mutter_monitors())
    check(stored_links(run.config) == {sensor_id(a.uid): first_number},
          "only the sensor's own link stored: %r" % stored_links(run.config))
    check(not orvane.find(r"Sensor %s registered" % sensor_id("0xBAD0F00D"), mark), "no made-up sensor")
    a.send("orient 2")
    wait_for(lambda: mutter_monitors()[first_connector][4] == 1, "%s back at transform 1" % first_connector)

    # A second sensor, plugged in now, takes the second monitor.
    b = run.add_sensor("0xB02", "ttyUSB1")
    wait_registered(orvane, b)
    expected = {sensor_id(a.uid): first_number, sensor_id(b.uid): second_number}
    wait_for(lambda: stored_links(run.config) == expected, "both links stored: %r" % expected)
    b.send("orient 1")
    wait_for(lambda: mutter_monitors()[second_connector][4] == 2,
             "%s at transform 2" % second_connector)
    state = mutter_monitors()
    check(state[first_connector][4] == 1, "the first monitor stays at 90: %r" % state)
    check(adjacent(state[first_connector], state[second_connector]),
          "monitors adjacent: %r" % state)

    # After a restart the links are the same: each sensor turns its own monitor.
    run.stop_orvane()
    orvane = run.start_orvane()
    wait_registered(orvane, a)
    wait_registered(orvane, b)
    check(stored_links(run.config) == expected, "links unchanged after restart")
    check(not orvane.find(r"takes free display"), "no sensor needed a new display")
    b.send("orient 4")
    wait_for(lambda: mutter_monitors()[second_connector][4] == 0,
             "%s back at transform 0" % second_connector)
    a.send("orient 3")
    wait_for(lambda: mutter_monitors()[first_connector][4] == 3,
             "%s at transform 3" % first_connector)
    check(mutter_monitors()[second_connector][4] == 0, "the second monitor stays at 0")

    # With sensors disabled the item changes and the monitor does not.
    run.stop_orvane()
    set_setting(run.config, "SystemSetting_disableSensor", "true")
    orvane = run.start_orvane()
    wait_registered(orvane, a)
    mark = orvane.mark()
    a.send("orient 2")
    wait_for(lambda: orvane.find(r"Sensor %s reports orientation 2; sensors are disabled"
                                 % sensor_id(a.uid), mark),
             "the disabled report")
    check(run.rotations(orvane) == 0, "no rotation while sensors are disabled")
    check(mutter_monitors()[first_connector][4] == 3, "the first monitor stays at 270")


def scenario_x11(run):
    a = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    displays = wait_for(lambda: run.displays(orvane),
                        "a display item (Orvane lists no display without a display backend)")
    number = displays[0][0]
    wait_registered(orvane, a)
    wait_for(lambda: stored_links(run.config).get(sensor_id(a.uid)) == number,
             "the stored link to display %s" % number)

    # The refused request is followed by the fallback, for the same display and angle.
    for code, angle in ((2, 90), (1, 180)):
        mark = orvane.mark()
        a.send("orient %d" % code)
        result = wait_for(
            lambda: orvane.find(r"Rotation of display %s to %d degrees .*: result (-?\d+)"
                                % (number, angle), mark),
            "the rotation request to %d degrees" % angle)
        check(result.group(1) != "0", "Xvfb refuses the rotation")
        wait_for(lambda: orvane.find(r"(No second way to turn|Fallback rotation of) display %s "
                                     r"to %d degrees" % (number, angle), mark),
                 "the fallback for display %s at %d degrees" % (number, angle))
        check(orvane.proc.poll() is None, "Orvane still runs")

    # Still handling reports afterwards.
    mark = orvane.mark()
    a.send("info")
    wait_for(lambda: orvane.find(r"Sensor %s registered again" % sensor_id(a.uid), mark),
             "a later report")
    check(orvane.proc.poll() is None, "Orvane still runs")


def self_test():
    """The helpers above on their own, without any server."""
    with tempfile.TemporaryDirectory(prefix="orvane-e2e-self-") as config:
        os.makedirs(os.path.join(config, "Kelvora"))
        with open(os.path.join(config, "Kelvora", "Orvane.conf"), "w", encoding="utf-8") as conf:
            conf.write("[General]\nSensorDisplayMapList=a010=-1294967296#b020=12345\n")
        links = stored_links(config)
        # Display 3000000000 is logged unsigned and stored as "%d" of its 32 bits.
        check(links == {"a010": "3000000000", "b020": "12345"}, "stored links read back: %r" % links)
    check(sensor_id("0xA01") == "1a000000", "sensor id of 0xA01: %s" % sensor_id("0xA01"))
    print("self-test: all checks passed")
    return 0


OUTPUT_READERS = {"phoc": wlr_randr_outputs, "xephyr": xrandr_outputs, "kde": kscreen_outputs}


def scenario_turn(run, outputs):
    initial = wait_for(outputs, "the server's outputs")
    check(all(o[2] == 0 for o in initial.values()), "outputs start unturned: %r" % initial)
    a = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    displays = wait_for(lambda: len(run.displays(orvane)) == len(initial) and run.displays(orvane),
                        "a display item per output")
    number, connector = displays[0]
    check(connector in initial, "the first display item names an output: %r" % displays)
    wait_registered(orvane, a)
    wait_for(lambda: stored_links(run.config) == {sensor_id(a.uid): number},
             "the stored link %s=%s" % (sensor_id(a.uid), number))

    for code, angle in ((2, 90), (1, 180), (3, 270), (4, 0)):
        a.send("orient %d" % code)
        state = wait_for(lambda: outputs().get(connector, (0, 0, -1))[2] == angle and outputs(),
                         "%s at %d degrees" % (connector, angle))
        check(all(o[2] == 0 for name, o in state.items() if name != connector),
              "the other outputs unturned: %r" % state)
    check(outputs() == initial, "back at 0 degrees, the layout is the first one: %r" % outputs())
    check(orvane.proc.poll() is None, "Orvane still runs")


def main():
    if sys.argv[1:] == ["--self-test"]:
        try:
            return self_test()
        except Failure as error:
            print("FAILED: %s" % error)
            return 1
    parser = argparse.ArgumentParser()
    parser.add_argument("--session", choices=tuple(BACKENDS), default="gnome")
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--verbose", action="store_true", help="print every log at the end")
    args = parser.parse_args()

    run = Run(args)

    def checks():
        if args.session == "gnome":
            scenario(run)
        elif args.session == "x11":
            scenario_x11(run)
        else:
            scenario_turn(run, OUTPUT_READERS[args.session])

    return run_checks(run, "%s end to end" % args.session, checks, args.verbose)


if __name__ == "__main__":
    sys.exit(main())
