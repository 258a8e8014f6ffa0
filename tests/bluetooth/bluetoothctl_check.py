#!/usr/bin/python3
"""BlueZ's own client against the BlueZ double: bluetoothctl (never
bluetoothd) on the private bus that tests/harness/bluez-session.sh gives as the
system bus, driven through a pseudo-terminal as a user would type.

Checks that list, power, scan on, connect and the gatt menu (list-attributes,
select-attribute, notify on, write) work and show what bluetoothd's would:
the controller, the advertised device by its name, the link, the FFE0 service
and FFE1 characteristic, notifications switched on and a write that reaches the
simulated sensor, whose answer arrives as a notification.

Run inside bluez-session.sh started with --fake-arg --sensor --fake-arg
AA:BB:CC:DD:EE:01=Zenta-ctl. Exits 77 when bluetoothctl is not installed.
"""

import json
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import time

import dbus

ADDRESS = "AA:BB:CC:DD:EE:01"
DEVICE = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01"
CHARACTERISTIC = DEVICE + "/service000c/char000d"
TIMEOUT = 15.0
ANSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x01|\x02|\r")


class Failure(Exception):
    pass


class Ctl:
    def __init__(self):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvp("bluetoothctl", ["bluetoothctl"])
        self.text = ""

    def read(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    return
                self.text += ANSI.sub("", chunk.decode("utf-8", "replace"))

    def expect(self, pattern, what):
        deadline = time.monotonic() + TIMEOUT
        start = len(self.mark)
        while time.monotonic() < deadline:
            match = re.search(pattern, self.text[start:])
            if match:
                return match
            self.read(0.1)
        raise Failure("bluetoothctl never showed %s (/%s/)" % (what, pattern))

    def send(self, line):
        self.mark = self.text
        os.write(self.fd, (line + "\n").encode())

    def close(self):
        try:
            os.write(self.fd, b"quit\n")
        except OSError:
            pass
        for _ in range(50):
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return
            time.sleep(0.1)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)


def control():
    bus = dbus.SystemBus()
    return dbus.Interface(bus.get_object("com.kelvora.FakeBluez", "/com/kelvora/FakeBluez"),
                          "com.kelvora.FakeBluez1")


def main():
    if shutil.which("bluetoothctl") is None:
        print("bluetoothctl is not installed (Debian package bluez); skipping")
        return 77
    fake = control()
    ctl = Ctl()
    ctl.mark = ""
    try:
        ctl.expect(r"Agent registered", "its agent registered with the AgentManager1")
        ctl.send("list")
        ctl.expect(r"Controller 00:1A:7D:DA:71:01 orvane-test \[default\]", "the controller")
        ctl.send("power off")
        ctl.expect(r"Changing power off succeeded", "power off")
        ctl.expect(r"Controller 00:1A:7D:DA:71:01 Powered: no", "the power change")
        ctl.send("power on")
        ctl.expect(r"Changing power on succeeded", "power on")
        ctl.send("scan on")
        ctl.expect(r"Discovery started", "discovery")
        ctl.expect(r"Controller 00:1A:7D:DA:71:01 Discovering: yes", "Discovering")
        if fake.Advertise(ADDRESS, 3) != 3:
            raise Failure("the double saw no advertisement while bluetoothctl scanned")
        ctl.expect(r"\[NEW\] Device %s Zenta-ctl" % ADDRESS, "the advertised device")
        ctl.expect(r"Device %s RSSI: " % ADDRESS, "a later advertisement")
        ctl.send("scan off")
        ctl.expect(r"Discovering: no", "the end of discovery")
        ctl.send("connect " + ADDRESS)
        ctl.expect(r"Connection successful", "the connection")
        ctl.expect(r"ServicesResolved: yes", "resolved services")
        ctl.send("menu gatt")
        ctl.send("list-attributes " + ADDRESS)
        listing = ctl.expect(r"(?s)Primary Service.*service000c.*0000ffe0-.*"
                             r"Characteristic.*char000d.*0000ffe1-", "the FFE0 service and FFE1")
        del listing
        ctl.send("select-attribute " + CHARACTERISTIC)
        ctl.expect(r"char000d\]", "the selected characteristic in the prompt")
        ctl.send("notify on")
        ctl.expect(r"Notify started", "notifications switched on")
        # The device-information request Orvane sends (start byte and frame),
        # as one command write; the simulator answers with a notification.
        request = "0x16 0x01 0x01 0x01 0x04 0xfa 0xfd 0x00 0x00 0x00 0x00"
        ctl.send("write \"%s\" 0 command" % request)
        events = []
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            events = [e for e in json.loads(str(fake.Events())) if e["event"] == "write"]
            if events:
                break
            ctl.read(0.1)
        if not events or events[-1]["type"] != "command" or \
                events[-1]["hex"] != request.replace("0x", "").replace(" ", ""):
            raise Failure("the write never reached the double as a command: %s" % events)
        ctl.expect(r"(?s)char000d Value:.*?16 01 01 01", "the sensor's answer as a notification")
        ctl.send("back")
        ctl.send("disconnect " + ADDRESS)
        ctl.expect(r"Successful disconnected", "the disconnect")
        ctl.expect(r"Device %s Connected: no" % ADDRESS, "Connected: no")
        print("bluetoothctl: list, power, scan, connect, gatt list/select/notify/write all work")
        return 0
    except Failure as failure:
        print("FAILED: %s" % failure)
        print("---- bluetoothctl's screen ----")
        print(ctl.text)
        return 1
    finally:
        ctl.close()


if __name__ == "__main__":
    sys.exit(main())
