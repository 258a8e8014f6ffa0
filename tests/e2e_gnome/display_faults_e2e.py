#!/usr/bin/python3
"""Orvane end to end while its compositor fails: one table of faults, one compositor per run.

Runs on a private session bus (tests/harness/session-bus.sh) and starts the
compositor itself, so it can kill, restart, stop and continue it: mutter headless
(gnome), kwin_wayland --virtual (kde), phoc headless (phoc) or Xephyr in Xvfb
(xephyr). Each row starts a fresh compositor and a fresh Orvane with one simulated
sensor linked to the first display. The sensor reports as a real one does, only
when it turns (orvane-sim-sensor --on-change): the streamer's repeats are not sent,
so nothing but Orvane itself can bring a display back to the sensor's orientation.

  restart  killed while the sensor streams, a new orientation reported while it is
           gone, started again on the same socket;
  turned   killed after a turn it made, started again upright, no report since;
  during   killed as soon as a turn's request is sent, started again;
  twice    killed after a turn, started again, killed again 0.3 s after that restart
           and started again, no report since;
  stop     stopped (SIGSTOP) for 20 s while the sensor alternates between two
           orientations, ending on a third, then continued;
  start    stopped before Orvane starts, and kept stopped ~10 s while the sensor
           registers and reports, then continued: the displays are listed once it
           answers and turned to the sensor's orientation at once;
  refuse   a turn the compositor refuses (where one can be made to refuse);
  unplug   the sensor's monitor taken away while the sensor turns (unplugged, or
           switched off where the compositor cannot unplug one), then back.

Each cell checks what applies of: the displays are kept while the service is gone;
the status line says it is not answering; Orvane's state keeps answering (at least
90 % of the calls within 250 ms during a stop); the latest orientation is applied,
as the compositor itself reports its outputs, within 3 s of the service's or the
monitor's return with no new report, with one request for that display. A
compositor that cannot do a row gives a skip with its reason.

Usage: display_faults_e2e.py --compositor gnome|kde|phoc|xephyr --orvane PATH --sim PATH
       [--rows restart,turned,during,twice,stop,start,refuse,unplug] [--verbose]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import dbus

from orvane_e2e import (Failure, Run, check, orvane_environment, sensor_id, stored_links, wait_for,
                        wait_registered)
from orvane_e2e.compositors import COMPOSITORS, TOOLS, Skip
from orvane_e2e.streamer import Streamer

CODE_ANGLE = {2: 90, 1: 180, 3: 270, 4: 0}
RETURN_DEADLINE = 3.0     # the latest orientation applied this long after the service is back
SECOND_KILL_AFTER = 0.3   # the second kill of "twice", after the first restart
STATUS_DEADLINE = 0.25    # a state call answered within this during a stop ...
STATUS_SHARE = 0.9        # ... this share of the time
STOP_SECONDS = 20.0
START_STOP_SECONDS = 10.0  # how long the compositor stays stopped after Orvane started
SERVICE_NAME = "com.kelvora.Orvane"
STATE_PATH = "/com/kelvora/Orvane/State"
STATE_INTERFACE = "com.kelvora.Orvane.State"


class StatePoller:
    """Calls Orvane's state view every 250 ms, as `orvane --status` does, timing each answer."""

    def __init__(self):
        self.times = []
        self.displays = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        bus = dbus.SessionBus(private=True)
        props = dbus.Interface(bus.get_object(SERVICE_NAME, STATE_PATH, introspect=False),
                               "org.freedesktop.DBus.Properties")
        while not self.done.is_set():
            started = time.monotonic()
            try:
                answer = props.GetAll(STATE_INTERFACE, timeout=5)
                self.displays.append(len(answer.get("Displays", [])))
                self.times.append(time.monotonic() - started)
            except dbus.DBusException:
                self.times.append(float("inf"))
            self.done.wait(max(0.0, 0.25 - (time.monotonic() - started)))

    def stop(self):
        self.done.set()
        self.thread.join(10)

    def check(self, displays, what):
        check(self.times, "no state call was made %s" % what)
        quick = sum(1 for t in self.times if t <= STATUS_DEADLINE)
        slowest = max(self.times)
        check(quick >= STATUS_SHARE * len(self.times),
              "the state answered within %d ms in %d of %d calls %s (slowest %.2f s)"
              % (STATUS_DEADLINE * 1000, quick, len(self.times), what, slowest))
        check(all(n == displays for n in self.displays),
              "the state listed %r displays %s, not %d" % (sorted(set(self.displays)), what, displays))


def status_command(orvane_path, env):
    """`orvane --status` answers (a separate process, given 5 s)."""
    done = subprocess.run([orvane_path, "--status"], env=env, capture_output=True, text=True, timeout=30)
    check(done.returncode == 0, "orvane --status failed (%d): %s" % (done.returncode, done.stderr.strip()))


class Cell:
    """One row on one compositor: a fresh compositor, Orvane and sensor."""

    def __init__(self, args, compositor_class, row):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="orvane-faults-")
        os.chmod(self.work, 0o755)
        self.compositor = compositor_class(self.work, row)
        self.row = row
        self.run = None
        self.stream = None

    def __enter__(self):
        try:
            return self.set_up()
        except BaseException:
            print("---- setting up failed ----\n" + self.dump())
            self.__exit__(None, None, None)
            raise

    def set_up(self):
        self.compositor.start()
        self.run = Run(self.args)
        self.sensor = self.run.add_sensor("0xA01", "ttyUSB0", ["--on-change"])
        env = orvane_environment(self.run.config, self.run.sysfs.root, self.compositor.backend)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        env.update(self.compositor.env)
        self.env = env
        if self.row == "start":
            return self  # the row starts Orvane itself, with the compositor stopped
        self.start_orvane()
        self.wait_linked()
        self.stream = Streamer(self.sensor, 0.25)
        return self

    def start_orvane(self):
        self.orvane = self.run.start_orvane(self.env)
        wait_registered(self.orvane, self.sensor)

    def wait_linked(self):
        """Orvane lists the compositor's outputs and links the sensor to the first one."""
        initial = self.compositor.angles()
        displays = wait_for(lambda: len(self.run.displays(self.orvane)) == len(initial)
                            and self.run.displays(self.orvane), "a display item per output")
        self.count = len(displays)
        self.number, self.connector = displays[0]
        check(self.connector in initial, "the first display item names an output: %r" % displays)
        wait_for(lambda: stored_links(self.run.config).get(sensor_id(self.sensor.uid)) == self.number,
                 "the sensor linked to display %s" % self.number)

    def __exit__(self, *exc):
        if self.stream:
            self.stream.stop()
        if self.run:
            self.run.close()
        self.compositor.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def dump(self):
        return (self.run.dump() if self.run else "") + "\n---- compositor log (end) ----\n" + self.compositor.log()

    def angle(self):
        try:
            return self.compositor.angles().get(self.connector)
        except (dbus.DBusException, subprocess.SubprocessError, KeyError):
            return None

    def turn(self, code):
        mark = self.orvane.mark()
        self.stream.set(code)
        wait_for(lambda: self.angle() == CODE_ANGLE[code],
                 "%s at %d degrees" % (self.connector, CODE_ANGLE[code]))
        # Its log lines too, so that a mark taken now counts none of this turn's.
        wait_for(lambda: self.orvane.find(r"Rotation of display %s to %d degrees .*: result 0"
                                          % (self.number, CODE_ANGLE[code]), mark),
                 "Orvane's line of the turn to %d degrees" % CODE_ANGLE[code])

    def gone_checks(self, mark):
        wait_for(lambda: self.orvane.find(r'Status line shown: ".*not answering', mark),
                 "the status line to say that the display service is not answering", timeout=10)
        check(not self.orvane.find(r"Display %s is gone" % self.number, mark),
              "a display service that is gone unplugs no display")

    def returned(self, code, since, what, requests_from=None):
        """The latest orientation is applied within the deadline of `since`, no report sent meanwhile;
        with one request for the display at most from the monotonic time `requests_from` on."""
        angle = CODE_ANGLE[code]
        wait_for(lambda: self.angle() == angle, "%s at %d degrees %s" % (self.connector, angle, what),
                 timeout=RETURN_DEADLINE + 30)
        took = time.monotonic() - since
        check(took <= RETURN_DEADLINE, "%s reached %d degrees %.1f s after %s, later than %.0f s"
              % (self.connector, angle, took, what, RETURN_DEADLINE))
        check(self.orvane.proc.poll() is None, "Orvane still runs")
        if requests_from is not None:
            time.sleep(0.5)  # a second request would come about now
            sent = self.requests_sent(requests_from)
            check(sent <= 1, "%d requests turned display %s after %s, not one" % (sent, self.number, what))

    def requests_sent(self, since):
        """Orvane's requests to turn the display, sent from the monotonic time `since` on (by the
        steady clock stamp of each, not by when its line was read)."""
        sent = re.compile(r"rotation request for display %s to \d+ degrees sent at (\d+) us" % self.number)
        stamps = [int(m.group(1)) for m in map(sent.search, self.orvane.snapshot()) if m]
        return sum(1 for us in stamps if us >= since * 1e6)

    def restart(self):
        """Kills the compositor and starts it again: when it was killed and when it answers again."""
        self.compositor.kill()
        killed = time.monotonic()
        self.compositor.start()
        return killed, time.monotonic()


def row_restart(cell):
    cell.turn(2)
    mark = cell.orvane.mark()
    cell.compositor.kill()
    cell.stream.set(1)  # the orientation while the service is gone: the latest
    poller = StatePoller()
    try:
        cell.gone_checks(mark)
        time.sleep(2)
    finally:
        poller.stop()
    poller.check(cell.count, "while the compositor was gone")
    cell.stream.stop()  # no report after this
    cell.compositor.start()
    cell.returned(1, time.monotonic(), "the compositor's restart")


def killed_after_a_turn(cell, kills):
    """Killed after a turn it made and started again, `kills` times, SECOND_KILL_AFTER apart."""
    cell.turn(1)
    for kill in range(kills):
        if kill:
            time.sleep(SECOND_KILL_AFTER)
        killed, since = cell.restart()
    cell.returned(1, since, "the compositor's restart #%d" % kills, killed)


def row_during(cell):
    cell.turn(2)
    mark = cell.orvane.mark()
    cell.stream.set(1)
    wait_for(lambda: cell.orvane.find(r"rotation request for display %s to 180 degrees sent" % cell.number, mark),
             "the request that turns display %s to 180 degrees" % cell.number)
    _killed, since = cell.restart()
    cell.returned(1, since, "the compositor was killed during a turn and started again")


def row_stop(cell):
    cell.turn(2)
    mark = cell.orvane.mark()
    cell.compositor.signal(signal.SIGSTOP)
    poller = StatePoller()
    try:
        cell.stream.set(1, 2)
        deadline = time.monotonic() + STOP_SECONDS
        cell.gone_checks(mark)
        status_command(cell.args.orvane, cell.env)
        time.sleep(max(0.0, deadline - time.monotonic()))
        cell.stream.set(3)  # the latest orientation
        time.sleep(0.3)
        cell.stream.stop()
    finally:
        poller.stop()
        cell.compositor.signal(signal.SIGCONT)
    since = time.monotonic()
    poller.check(cell.count, "while the compositor was stopped")
    cell.returned(3, since, "the compositor was continued")


def row_start(cell):
    cell.compositor.signal(signal.SIGSTOP)
    stopped = time.monotonic()
    try:
        cell.orvane = cell.run.start_orvane(cell.env)
        bus = dbus.SessionBus()
        wait_for(lambda: bus.name_has_owner(SERVICE_NAME), "Orvane on the session bus")
        poller = StatePoller()  # from Orvane's name on: its state is there as soon as its name is
        try:
            wait_registered(cell.orvane, cell.sensor)
            cell.stream = Streamer(cell.sensor, 0.25)
            cell.stream.set(2)  # the display is turned to it once it is listed
            wait_for(lambda: cell.orvane.find(r'Status line shown: ".*not answering'),
                     "the status line to say that the display service is not answering", timeout=10)
            status_command(cell.args.orvane, cell.env)
            check(cell.compositor.proc.poll() is None,
                  "the compositor exited (%s) while stopped" % cell.compositor.proc.poll())
            time.sleep(max(0.0, stopped + START_STOP_SECONDS - time.monotonic()))
        finally:
            poller.stop()
    finally:
        cell.compositor.signal(signal.SIGCONT)
    since = time.monotonic()
    poller.check(0, "while the compositor was stopped from Orvane's start on")
    cell.wait_linked()
    cell.returned(2, since, "the compositor was continued")


def row_refuse(cell):
    refusal = cell.compositor.refusal
    if isinstance(refusal, str):
        raise Skip(refusal)
    _index, code = refusal
    mark = cell.orvane.mark()
    cell.stream.set(code)
    wait_for(lambda: cell.orvane.find(r"Rotation of display %s to %d degrees .*: result [1-9]"
                                      % (cell.number, CODE_ANGLE[code]), mark), "the refused turn")
    wait_for(lambda: cell.orvane.find(r'Status line shown: ".*%d' % CODE_ANGLE[code], mark),
             "the status line to name the refused turn")
    check(not cell.orvane.find(r'Status line shown: ".*not answering', mark),
          "a refusal is not a display service that does not answer")
    check(cell.angle() == 0, "a refused turn leaves %s as it was" % cell.connector)
    cell.turn(1)  # the next turn is made


def row_unplug(cell):
    if cell.compositor.unplug_reason:
        raise Skip(cell.compositor.unplug_reason)
    cell.turn(2)
    mark = cell.orvane.mark()
    cell.compositor.plug(cell.connector, False)
    wait_for(lambda: cell.connector not in cell.compositor.angles(), "%s taken away" % cell.connector)
    # Orvane hears of it a moment after the compositor lists it: only then is it away for Orvane.
    wait_for(lambda: cell.orvane.find(r"Display %s is gone" % cell.number, mark), "Orvane to drop the display")
    cell.stream.set(3)  # turned while its monitor is away; no report after this
    poller = StatePoller()
    try:
        time.sleep(2)
    finally:
        poller.stop()
    poller.check(cell.count - 1, "while the monitor was away")
    check(cell.orvane.find(r"Display %s is gone" % cell.number, mark), "the display taken away is gone")
    check(cell.orvane.proc.poll() is None, "Orvane still runs")
    back = time.monotonic()
    cell.compositor.plug(cell.connector, True)
    cell.returned(3, back, "the monitor came back", back)


ROWS = {"restart": row_restart, "turned": lambda cell: killed_after_a_turn(cell, 1), "during": row_during,
        "twice": lambda cell: killed_after_a_turn(cell, 2),
        "stop": row_stop, "start": row_start, "refuse": row_refuse, "unplug": row_unplug}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compositor", choices=tuple(COMPOSITORS), required=True)
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--rows", default=",".join(ROWS))
    parser.add_argument("--verbose", action="store_true", help="print every log at the end")
    args = parser.parse_args()
    args.session = args.compositor
    missing = [tool for tool in TOOLS[args.compositor] if shutil.which(tool) is None]
    if missing:
        print("%s is not installed; skipping" % ", ".join(missing))
        return 77

    results = []
    for row in args.rows.split(","):
        started = time.monotonic()
        try:
            with Cell(args, COMPOSITORS[args.compositor], row) as cell:
                try:
                    ROWS[row](cell)
                    results.append((row, "PASS", ""))
                    if args.verbose:
                        print(cell.dump())
                except Skip:
                    raise
                except (Failure, dbus.DBusException, KeyError, subprocess.SubprocessError) as error:
                    results.append((row, "FAIL", "%s: %s" % (type(error).__name__, error)))
                    print("---- %s / %s failed ----\n%s" % (args.compositor, row, cell.dump()))
        except Skip as why:
            results.append((row, "SKIP", str(why)))
        except (Failure, dbus.DBusException, subprocess.SubprocessError) as error:
            results.append((row, "FAIL", "setting up: %s: %s" % (type(error).__name__, error)))
        print("%s / %s: %s in %.0f s %s" % (args.compositor, row, results[-1][1], time.monotonic() - started,
                                            results[-1][2]), flush=True)
    print("\nfault table on %s:" % args.compositor)
    for row, state, why in results:
        print("  %-8s %s%s" % (row, state, "  (" + why + ")" if why else ""))
    return 1 if any(state == "FAIL" for _row, state, _why in results) else 0


if __name__ == "__main__":
    sys.exit(main())
