#!/usr/bin/python3
"""scripts/tsan-may-retry.py over a failed ctest run's log: a retry is allowed
only when every report lies in Qt or the system alone."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "tsan-may-retry.py")

# Both access stacks inside Qt D-Bus's own thread and QtCore.
QT_ONLY = """WARNING: ThreadSanitizer: data race (pid=1)
  Write of size 8 at 0x7b2000000380 by thread T4:
    #0 operator delete(void*, unsigned long) ../../../../src/libsanitizer/tsan/tsan_new_delete.cpp:150 (libtsan.so.2+0x86c3d)
    #1 QCoreApplicationPrivate::sendPostedEvents(QObject*, int, QThreadData*) <null> (libQt6Core.so.6+0x123aa0)
  Previous write of size 8 at 0x7b2000000380 by thread T5:
    #0 operator new(unsigned long) ../../../../src/libsanitizer/tsan/tsan_new_delete.cpp:64 (libtsan.so.2+0x87323)
    #1 <null> <null> (libQt6DBus.so.6+0x16cded)
  Thread T4 'QDBusConnection' (tid=27469, running) created by main thread at:
    #0 pthread_create ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)
    #1 main ../src/app/main.cpp:99 (orvane+0x36060)
SUMMARY: ThreadSanitizer: data race
"""
# One access in Orvane's code (by its file, then by its binary alone).
THROUGH_SOURCE = QT_ONLY.replace(
    "    #1 <null> <null> (libQt6DBus.so.6+0x16cded)",
    "    #1 X11RandrConnection::reconnect() ../src/platform/display/x11_randr_connection.cpp:396 (orvane+0x20c7c6)")
THROUGH_BINARY = QT_ONLY.replace(
    "    #1 <null> <null> (libQt6DBus.so.6+0x16cded)", "    #1 call <null> (test_made_here+0x2be56)")


def log_of(name, output):
    return (f"1/3 Testing: {name}\n1/3 Test: {name}\nCommand: \"x\"\nOutput:\n"
            f"----------------------------------------------------------\n{output}<end of output>\n")


class MayRetry(unittest.TestCase):
    def run_script(self, tests):
        # In the source tree, as a build tree is: its names of Orvane's files are relative to it.
        with tempfile.TemporaryDirectory(dir=ROOT, prefix=".tsan-may-retry-test-") as build:
            temporary = os.path.join(build, "Testing", "Temporary")
            os.makedirs(temporary)
            with open(os.path.join(temporary, "LastTest.log"), "w") as log:
                log.write("".join(log_of(name, output) for name, output in tests.items()))
            with open(os.path.join(temporary, "LastTestsFailed.log"), "w") as failed:
                failed.write("".join(f"{i}:{name}\n" for i, name in enumerate(tests, 1)))
            made = os.path.join(build, "bin", "test_made_here")
            os.makedirs(os.path.dirname(made))
            with open(made, "w") as binary:
                binary.write("")
            os.chmod(made, 0o755)
            return subprocess.run([sys.executable, SCRIPT, build], capture_output=True, text=True)

    def test_cases(self):
        cases = [
            ("a report in Qt and the system alone", {"t": QT_ONLY}, 0),
            ("a frame in Orvane's sources", {"t": THROUGH_SOURCE}, 1),
            ("a frame in a binary built here", {"t": THROUGH_BINARY}, 1),
            ("one of two failed tests through Orvane's code", {"a": QT_ONLY, "b": THROUGH_SOURCE}, 1),
            ("a failure without a report", {"t": "Expected: 2\nActual: 3\n"}, 1),
        ]
        for what, tests, status in cases:
            with self.subTest(what):
                result = self.run_script(tests)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
