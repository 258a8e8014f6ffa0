#!/usr/bin/python3
"""A double of KWin's input devices on the session bus, for tests: kwin --virtual
has none. Owns org.kde.KWin and speaks KWin 5.27's interfaces as they are:

- /org/kde/KWin/InputDevice, org.kde.KWin.InputDeviceManager: the property
  devicesSysNames (as), the signals deviceAdded(s) and deviceRemoved(s);
- /org/kde/KWin/InputDevice/<sysName>, org.kde.KWin.InputDevice: name, sysName,
  touch, tabletTool, pointer, keyboard (read-only) and outputName (read-write; a
  name that is no enabled output is ignored, as KWin does; "" unties), through
  org.freedesktop.DBus.Properties.

Tests drive it through com.kelvora.FakeKWin1 at /com/kelvora/FakeKWin: AddDevice,
RemoveDevice. It prints "READY" once its names are owned.

Usage: fake_kwin_input.py [--output NAME]... [--device SYSNAME=KIND:NAME]...
       KIND is touch, tablet or pointer.
"""

import argparse
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MANAGER_PATH = "/org/kde/KWin/InputDevice"
MANAGER = "org.kde.KWin.InputDeviceManager"
DEVICE = "org.kde.KWin.InputDevice"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Device(dbus.service.Object):
    def __init__(self, bus, sys_name, kind, name, outputs):
        super().__init__(bus, "%s/%s" % (MANAGER_PATH, sys_name))
        self.outputs = outputs
        self.props = {
            "name": dbus.String(name), "sysName": dbus.String(sys_name),
            "touch": dbus.Boolean(kind == "touch"), "tabletTool": dbus.Boolean(kind == "tablet"),
            "pointer": dbus.Boolean(kind == "pointer"), "keyboard": dbus.Boolean(False),
            "outputName": dbus.String(""),
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if interface != DEVICE or prop not in self.props:
            raise dbus.exceptions.DBusException("No such property '%s'" % prop,
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        return self.props[prop]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props if interface == DEVICE else {}

    @dbus.service.method(PROPERTIES, in_signature="ssv")
    def Set(self, interface, prop, value):
        if interface != DEVICE or prop not in self.props:
            raise dbus.exceptions.DBusException("No such property '%s'" % prop,
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        if prop != "outputName":
            raise dbus.exceptions.DBusException("Property '%s' is not writable" % prop,
                                                name="org.freedesktop.DBus.Error.PropertyReadOnly")
        if not isinstance(value, dbus.String):
            raise dbus.exceptions.DBusException("Invalid argument type", name="org.freedesktop.DBus.Error.InvalidArgs")
        if value == "" or value in self.outputs:
            self.props["outputName"] = dbus.String(value)
            print("outputName %s %s" % (self.props["sysName"], value), flush=True)


class Manager(dbus.service.Object):
    def __init__(self, bus, outputs):
        super().__init__(bus, MANAGER_PATH)
        self.bus = bus
        self.outputs = outputs
        self.devices = {}

    def add(self, sys_name, kind, name):
        self.devices[sys_name] = Device(self.bus, sys_name, kind, name, self.outputs)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if interface != MANAGER or prop != "devicesSysNames":
            raise dbus.exceptions.DBusException("No such property '%s'" % prop,
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.Array(sorted(self.devices), signature="s")

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != MANAGER:
            return {}
        return {"devicesSysNames": dbus.Array(sorted(self.devices), signature="s")}

    @dbus.service.signal(MANAGER, signature="s")
    def deviceAdded(self, sys_name):
        pass

    @dbus.service.signal(MANAGER, signature="s")
    def deviceRemoved(self, sys_name):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, manager):
        super().__init__(bus, "/com/kelvora/FakeKWin")
        self.manager = manager

    @dbus.service.method("com.kelvora.FakeKWin1", in_signature="sss")
    def AddDevice(self, sys_name, kind, name):
        self.manager.add(sys_name, kind, name)
        self.manager.deviceAdded(sys_name)

    @dbus.service.method("com.kelvora.FakeKWin1", in_signature="s")
    def RemoveDevice(self, sys_name):
        device = self.manager.devices.pop(sys_name)
        device.remove_from_connection()
        self.manager.deviceRemoved(sys_name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", action="append", default=[])
    parser.add_argument("--device", action="append", default=[])
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = Manager(bus, set(args.output))
    for entry in args.device:
        sys_name, rest = entry.split("=", 1)
        kind, name = rest.split(":", 1)
        manager.add(sys_name, kind, name)
    control = Control(bus, manager)
    names = [dbus.service.BusName("org.kde.KWin", bus), dbus.service.BusName("com.kelvora.FakeKWin", bus)]
    print("READY", flush=True)
    loop = GLib.MainLoop()
    loop.run()
    del names, control


if __name__ == "__main__":
    sys.exit(main())
