#!/usr/bin/python3
"""Orvane end to end while the display service goes away and stops answering.

Runs on a private session bus (tests/harness/session-bus.sh) and starts a headless
mutter of its own, so it can kill, restart, stop and continue it while a simulated
sensor streams its orientation:

1. mutter killed right after a turn, then started again: Orvane keeps its display
   table, says the display service is not answering, and once mutter is back turns
   the monitor (which the new mutter shows at 0 degrees) to the sensor's orientation
   again;
2. mutter stopped (SIGSTOP): Orvane keeps reading its serial port (a report is
   handled at once), and the turn asked for meanwhile is made once mutter is
   continued, the latest orientation winning.

Usage: orvane_display_service_e2e.py --orvane PATH --sim PATH
"""

import argparse
import shutil
import signal
import sys
import tempfile
import time

import dbus

from orvane_e2e import (Failure, Run, check, mutter_monitors, sensor_id,
                        stored_links, wait_for, wait_registered)
from orvane_e2e.compositors import Mutter
from orvane_e2e.streamer import Streamer

def transform_of(connector):
    try:
        return mutter_monitors()[connector][4]
    except (dbus.DBusException, KeyError):
        return None


def scenario(run, mutter):
    a = run.add_sensor("0xA01", "ttyUSB0")
    orvane = run.start_orvane()
    wait_registered(orvane, a)
    displays = wait_for(lambda: len(run.displays(orvane)) == 2 and run.displays(orvane),
                        "two display items")
    number, connector = displays[0]
    wait_for(lambda: stored_links(run.config).get(sensor_id(a.uid)) == number,
             "the sensor linked to display %s" % number)
    stream = Streamer(a, 0.2)
    try:
        stream.set(1)
        wait_for(lambda: transform_of(connector) == 2, "%s at 180 degrees" % connector)

        # 1. Killed right after a turn: the turn's MonitorsChanged meets a gone service.
        mark = orvane.mark()
        stream.set(2)
        wait_for(lambda: orvane.find(r"Rotation of display %s to 90 degrees .*: result 0" % number, mark),
                 "the turn to 90 degrees")
        mutter.kill()
        wait_for(lambda: orvane.find(r"display service \(mutter\) is not answering", mark),
                 "Orvane to say that the display service is not answering")
        time.sleep(0.5)  # reports keep coming while mutter is gone
        check(not orvane.find(r"Display %s is gone" % number, mark),
              "a gone display service unplugs no display")
        mutter.start()
        # The new mutter shows every monitor at 0 degrees; the streaming sensor says 90.
        wait_for(lambda: transform_of(connector) == 1,
                 "%s turned to 90 degrees again after mutter came back" % connector)
        check(orvane.find(r"display service \(mutter\) answers again", mark),
              "Orvane says the display service is back")

        # 2. Stopped: the serial link keeps working, the turn is made once it answers.
        mutter.signal(signal.SIGSTOP)
        try:
            mark = orvane.mark()
            stream.set(1)  # sent to a stopped mutter: no answer
            wait_for(lambda: orvane.find(r"display service \(mutter\) is not answering", mark),
                     "Orvane to notice that mutter does not answer", timeout=10)
            stream.set(3)  # the latest orientation
            for _ in range(3):
                started = time.monotonic()
                at = orvane.mark()
                a.send("info")
                wait_for(lambda: orvane.find(r"Sensor %s registered again" % sensor_id(a.uid), at),
                         "a report handled while mutter is stopped", timeout=10)
                took = time.monotonic() - started
                check(took < 1.5, "a report took %.1f s to be handled while mutter is stopped" % took)
        finally:
            mutter.signal(signal.SIGCONT)
        wait_for(lambda: transform_of(connector) == 3,
                 "%s at 270 degrees, the latest orientation, once mutter answers" % connector)
        state = mutter_monitors()
        other = [c for c in state if c != connector][0]
        check(state[other][4] == 0, "the other monitor stays unturned: %r" % state)
        check(orvane.proc.poll() is None, "Orvane still runs")
    finally:
        stream.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--verbose", action="store_true", help="print every log at the end")
    args = parser.parse_args()
    if shutil.which("mutter") is None:
        print("mutter is not installed; skipping")
        return 77
    args.session = "gnome"

    work = tempfile.mkdtemp(prefix="orvane-service-")
    mutter = Mutter(work, "service")
    run = None
    status = 0
    try:
        mutter.start()
        run = Run(args)
        scenario(run, mutter)
        print("display service end to end: all checks passed")
        if args.verbose:
            print(run.dump())
    except (Failure, dbus.DBusException, KeyError) as error:
        print("FAILED: %s: %s" % (type(error).__name__, error))
        if run:
            print(run.dump())
        print("---- mutter log (end) ----\n" + mutter.log())
        status = 1
    finally:
        if run:
            run.close()
        mutter.close()
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
