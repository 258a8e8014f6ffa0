#!/usr/bin/env python3
"""Reads the ThreadSanitizer reports of failed tests and says whether they may
be tried again.

    scripts/tsan-may-retry.py BUILD_DIR [TEST...]

Reads BUILD_DIR/Testing/Temporary/LastTest.log (the last ctest run) for the
named tests (default: those in LastTestsFailed.log). Exits 0 only when every
failed test failed with at least one ThreadSanitizer report and no report has
a frame in Orvane's own code: a file of the source tree (the build tree's
generated files included) or a binary built in BUILD_DIR. Such a report is
Qt's or the system's, seen through libraries not built with ThreadSanitizer.
Any other failure (a report through Orvane's code, a failed check, a crash
without a report, a time-out) exits 1. --list prints every report's racing
frames, marking Orvane's with '*'.
"""

import os
import re
import sys

SOURCE_ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))

# "    #3 Foo::bar() ../src/x.cpp:12 (test_x+0x1234)" or "... <null> (libQt6Core.so.6+0x12)".
FRAME = re.compile(r"^\s+#\d+ (?P<function>.*?) (?P<file>\S+) \((?P<module>[^()+]+)\+0x[0-9a-f]+\)$")
# The stacks of a report's accesses and events, as opposed to where the racing
# memory was made or who created a thread.
ACCESS = re.compile(r"^  (?!Location is|Thread T|Mutex M)\S")


def built_binaries(build_dir):
    """Names of the executables and shared libraries built in build_dir."""
    names = set()
    for directory, _, files in os.walk(build_dir):
        if os.sep + "CMakeFiles" in directory:
            continue
        for name in files:
            path = os.path.join(directory, name)
            if ".so" in name or (os.access(path, os.X_OK) and not name.endswith((".sh", ".py"))):
                names.add(name)
    return names


def is_own_file(path, build_dir):
    if path == "<null>":
        return False
    path = re.sub(r":\d+(:\d+)?$", "", path)
    # A relative name is relative to where its object was compiled: for
    # Orvane's the build tree; a system library's names no file here.
    full = os.path.realpath(os.path.join(build_dir, path))
    return full.startswith(SOURCE_ROOT + os.sep) and os.path.isfile(full)


def test_outputs(log_path):
    """Maps each test in a LastTest.log to its output."""
    outputs = {}
    name = None
    lines = []
    with open(log_path, errors="replace") as log:
        for line in log:
            header = re.match(r"^\d+/\d+ Test: (.+)$", line.rstrip("\n"))
            if header:
                name, lines = header.group(1), []
            elif line.startswith("<end of output>") and name is not None:
                outputs[name] = lines
                name = None
            elif name is not None:
                lines.append(line.rstrip("\n"))
    return outputs


def reports(lines):
    """Each ThreadSanitizer report as (title, [(frame, own?) of its access stacks])."""
    found = []
    current = None
    in_access = False
    for line in lines:
        if "WARNING: ThreadSanitizer:" in line:
            current = (line.split("WARNING: ThreadSanitizer:", 1)[1].strip(), [])
            found.append(current)
            in_access = False
            continue
        if current is None:
            continue
        if line.startswith("SUMMARY: ThreadSanitizer"):
            current = None
            continue
        if ACCESS.match(line):
            in_access = True
        elif re.match(r"^  \S", line):
            in_access = False
        frame = FRAME.match(line)
        if frame and in_access:
            current[1].append(frame)
    return found


def main(argv):
    listing = "--list" in argv
    args = [a for a in argv if a != "--list"]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = os.path.realpath(args[0])
    temporary = os.path.join(build_dir, "Testing", "Temporary")
    tests = args[1:]
    if not tests:
        with open(os.path.join(temporary, "LastTestsFailed.log")) as failed:
            tests = [line.strip().split(":", 1)[1] for line in failed if ":" in line]
    outputs = test_outputs(os.path.join(temporary, "LastTest.log"))
    binaries = built_binaries(build_dir)

    def own(frame):
        return frame.group("module") in binaries or is_own_file(frame.group("file"), build_dir)

    may_retry = bool(tests)
    for test in tests:
        found = reports(outputs.get(test, []))
        if not found:
            print(f"tsan-may-retry: {test} failed without a ThreadSanitizer report: no retry")
            may_retry = False
            continue
        for number, (title, frames) in enumerate(found, 1):
            marked = [f for f in frames if own(f)]
            if marked:
                may_retry = False
                where = marked[0]
                print(f"tsan-may-retry: {test}, report {number} ({title}) runs through Orvane's "
                      f"{where.group('function')} ({where.group('file')}): no retry")
            if listing:
                print(f"{test} #{number}: {title}")
                for frame in frames:
                    mark = "*" if own(frame) else " "
                    print(f"   {mark} {frame.group('function')[:150]}  {frame.group('module')}")
    if may_retry:
        print("tsan-may-retry: every report lies in Qt or the system alone: the failed tests may run again")
    return 0 if may_retry else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
