#!/usr/bin/python3
"""A display service for tests: org.gnome.Mutter.DisplayConfig on the bus
given by DBUS_SESSION_BUS_ADDRESS, with one monitor whose GetCurrentState
values come from the command line, hostile ones included:

    fake_mutter_display_config.py X Y SCALE WIDTH HEIGHT

Prints "READY" once it owns the name."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gnome.Mutter.DisplayConfig"
PATH = "/org/gnome/Mutter/DisplayConfig"
STATE = "ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}"


class DisplayConfig(dbus.service.Object):
    def __init__(self, bus, x, y, scale, width, height):
        super().__init__(bus, PATH)
        self.x, self.y, self.scale = x, y, scale
        self.width, self.height = width, height

    @dbus.service.method(NAME, in_signature="", out_signature=STATE)
    def GetCurrentState(self):
        identity = dbus.Struct(("Meta-0", "MetaProducts Inc.", "MetaMonitor", "0x123456"),
                           signature="ssss")
        mode = dbus.Struct(("%dx%d@60.000" % (self.width, self.height),
                            dbus.Int32(self.width), dbus.Int32(self.height), 60.0,
                            self.scale, dbus.Array([self.scale], signature="d"),
                            dbus.Dictionary({"is-current": True}, signature="sv")),
                           signature="siiddada{sv}")
        monitor = dbus.Struct((identity, dbus.Array([mode], signature="(siiddada{sv})"),
                               dbus.Dictionary({}, signature="sv")),
                              signature="(ssss)a(siiddada{sv})a{sv}")
        logical = dbus.Struct((dbus.Int32(self.x), dbus.Int32(self.y), self.scale,
                               dbus.UInt32(0), True, dbus.Array([identity], signature="(ssss)"),
                               dbus.Dictionary({}, signature="sv")),
                              signature="iiduba(ssss)a{sv}")
        return (dbus.UInt32(1), dbus.Array([monitor], signature="((ssss)a(siiddada{sv})a{sv})"),
                dbus.Array([logical], signature="(iiduba(ssss)a{sv})"),
                dbus.Dictionary({"layout-mode": dbus.UInt32(1)}, signature="sv"))


def main():
    x, y = int(sys.argv[1]), int(sys.argv[2])
    scale = float(sys.argv[3])
    width, height = int(sys.argv[4]), int(sys.argv[5])
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = DisplayConfig(bus, x, y, scale, width, height)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("READY", flush=True)
    GLib.MainLoop().run()
    del service, name


if __name__ == "__main__":
    main()
