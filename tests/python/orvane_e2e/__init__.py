"""Helpers of Orvane's end-to-end tests and benchmarks: the real program, simulated sensors,
real display servers. The scripts put tests/python on PYTHONPATH (CMake and the bench
runners do) and import from here."""

from .outputs import adjacent, kscreen_outputs, mutter_monitors, wlr_randr_outputs, xrandr_outputs
from .process import TIMEOUT, Failure, FakeSysfs, Process, Sensor, check, orvane_cli, orvane_environment, wait_for
from .run import BACKENDS, Run, WaylandRun, run_checks, scenario_args, wait_registered
from .settings import logged_number, sensor_id, set_setting, stored_links

__all__ = ["BACKENDS", "TIMEOUT", "Failure", "FakeSysfs", "Process", "Run", "Sensor", "adjacent", "check",
           "kscreen_outputs", "logged_number", "mutter_monitors", "orvane_cli", "orvane_environment", "run_checks",
           "scenario_args", "WaylandRun",
           "sensor_id", "set_setting", "stored_links", "wait_for", "wait_registered", "wlr_randr_outputs", "xrandr_outputs"]
