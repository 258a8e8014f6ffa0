"""The Orca screen reader run for a test, and what it spoke.

Orca writes every utterance to its debug file as a "SPEECH OUTPUT: '...'" line,
whether or not a synthesizer is there. It runs with its own settings folder:
no speech server (nothing is started for audio, nothing is left running), and
its debug file written line by line so that a line is there once it is spoken.
"""

import json
import os
import re

from orvane_e2e import Process, wait_for

# A record of the debug file starts with its time; an utterance may span lines.
_RECORD = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ", re.MULTILINE)
_SPOKEN = re.compile(r"^SPEECH OUTPUT: '(.*)'(?: voice=\S+)?\s*(?:\{.*\})?\s*$", re.DOTALL)

# Orca loads this from its settings folder at start: its debug file is then
# flushed at every line instead of every few kilobytes.
_CUSTOMIZATIONS = """\
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""


class Orca:
    """orca --replace --debug-file=... with a settings folder of its own under tmp."""

    def __init__(self, tmp, env):
        prefs = os.path.join(tmp, "orca")
        os.makedirs(prefs)
        # An empty factory name: Orca keeps speaking (and logging) with no server.
        general = {"enableSpeech": True, "speechServerFactory": "", "speechServerInfo": None,
                   "enableEchoByCharacter": False, "enableKeyEcho": True}
        with open(os.path.join(prefs, "user-settings.conf"), "w") as out:
            json.dump({"general": general,
                       "profiles": {"default": dict(general, profile=["Default", "default"])},
                       "pronunciations": {}, "keybindings": {}}, out)
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as out:
            out.write(_CUSTOMIZATIONS)
        self.log = os.path.join(tmp, "orca-debug.out")
        self.process = Process("orca", ["orca", "--replace", "--debug-file=" + self.log, "-u", prefs], env=env)
        wait_for(lambda: self.spoken(), "Orca to start speaking")

    def _records(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return _RECORD.split(log.read())
        except FileNotFoundError:
            return []

    def spoken(self, start=0):
        """The utterances from index start on, in order, each on one line."""
        said = []
        for record in self._records():
            match = _SPOKEN.match(record)
            if match:
                said.append(" ".join(match.group(1).split()))
        return said[start:]

    def mark(self):
        """Where the next utterance will be, for spoken(start) and wait_said."""
        return len(self.spoken())

    def wait_said(self, pattern, start, what, timeout=None):
        """The first utterance since start that matches pattern (a regex)."""
        regex = re.compile(pattern)
        found = lambda: next((s for s in self.spoken(start) if regex.search(s)), None)  # noqa: E731
        kwargs = {"timeout": timeout} if timeout else {}
        try:
            return wait_for(found, what, **kwargs)
        except Exception as error:
            raise type(error)("%s; Orca said %r" % (error, self.spoken(start))) from None

    def stop(self):
        self.process.stop()

