#!/usr/bin/python3
"""A BlueZ double for tests and the demo.

Owns org.bluez on the bus given as the system bus (DBUS_SYSTEM_BUS_ADDRESS) and
speaks bluetoothd's interfaces with their signatures, object paths, error names
and order of signals: ObjectManager at /, AgentManager1 at /org/bluez, Adapter1
at /org/bluez/hci0, Device1 at .../dev_AA_BB_CC_DD_EE_FF, GattService1 at
.../serviceXXXX, GattCharacteristic1 at .../charYYYY, GattDescriptor1 at
.../descZZZZ, each with org.freedesktop.DBus.Properties.

What it keeps of bluetoothd's behaviour:
- devices appear (InterfacesAdded) and change (PropertiesChanged RSSI,
  ManufacturerData) only while some client discovers; ManufacturerData is
  re-sent for every advertisement only when a client's filter asks for
  DuplicateData;
- power-off drops every link, every discovery session and filter, and the
  devices that were never connected;
- Connect: Connected true, the reply, then the GATT objects (when not exported
  already), then ServicesResolved true; a second Connect while one is pending
  fails with org.bluez.Error.Failed "Operation already in progress"; a second
  StartDiscovery of one client fails with org.bluez.Error.InProgress;
- Disconnect: ServicesResolved false, about 2 s, the reply, Connected false; a
  drop by the peer sends both in one PropertiesChanged;
- the GATT objects stay exported over a disconnect and notification sessions
  are re-armed at reconnect (main.conf Cache = always), or are removed
  (Cache = no, --cache no or SetCache(false));
- notifications of at most MTU - 3 = 20 bytes; a command write longer than
  that fails with org.bluez.Error.Failed "Failed to initiate write".

A sensor device's protocol side is the real orvane-sim-sensor on a
pseudo-terminal: its bytes become notifications of the FFE1 characteristic and
WriteValue bytes go to it.

Tests drive it through com.kelvora.FakeBluez1 at /com/kelvora/FakeBluez on the
same bus (name com.kelvora.FakeBluez): power, adapters, devices, advertising,
devices that come and go (Churn), values changed by other clients (SetValue),
notification floods (Flood), link drops, the cache switch, failures, odd
signals, and its record of events.
Every event is also printed on stdout as one JSON line, after a first line
"READY".

Usage: fake_bluez.py [--no-bluez] [--no-adapter] [--unpowered] [--cache yes|no]
           [--sim PATH] [--sensor ADDR=NAME]... [--sim-arg ARG]... [--known ADDR]...
           [--connected ADDR]...
           [--connect-delay S] [--resolve-delay S] [--disconnect-delay S]
           [--exit-with-stdin]
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import termios
import tty

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BLUEZ = "org.bluez"
OBJECT_MANAGER = "org.freedesktop.DBus.ObjectManager"
PROPERTIES = "org.freedesktop.DBus.Properties"
INTROSPECTABLE = "org.freedesktop.DBus.Introspectable"
AGENT_MANAGER = "org.bluez.AgentManager1"
ADAPTER = "org.bluez.Adapter1"
DEVICE = "org.bluez.Device1"
GATT_SERVICE = "org.bluez.GattService1"
GATT_CHARACTERISTIC = "org.bluez.GattCharacteristic1"
GATT_DESCRIPTOR = "org.bluez.GattDescriptor1"
CONTROL_NAME = "com.kelvora.FakeBluez"
CONTROL = "com.kelvora.FakeBluez1"
CONTROL_PATH = "/com/kelvora/FakeBluez"
MTU = 23


def base_uuid(short):
    return "0000%04x-0000-1000-8000-00805f9b34fb" % short


def bluez_error(name, message):
    return dbus.DBusException(message, name="org.bluez.Error." + name)


def sensor_gatt():
    """An HM-10-like module: GATT (0x1801), then the FFE0 data service."""
    return [
        {"handle": 0x0001, "uuid": base_uuid(0x1801), "chars": [
            {"handle": 0x0002, "uuid": base_uuid(0x2a05), "flags": ["indicate"],
             "descs": [{"handle": 0x0004, "uuid": base_uuid(0x2902)}]}]},
        {"handle": 0x000c, "uuid": base_uuid(0xffe0), "chars": [
            {"handle": 0x000d, "uuid": base_uuid(0xffe1),
             "flags": ["read", "write-without-response", "write", "notify"], "data": True,
             "descs": [{"handle": 0x000f, "uuid": base_uuid(0x2902)},
                       {"handle": 0x0010, "uuid": base_uuid(0x2901)}]}]},
    ]


def typed(props):
    """Plain Python property values as the D-Bus types bluetoothd uses."""
    return dbus.Dictionary(props, signature="sv")


class PropertyObject(dbus.service.Object):
    """An exported object with its interfaces' properties."""

    def __init__(self, fake, path):
        self.fake = fake
        self.path = path
        self.props = {}  # interface -> {name: dbus value}
        dbus.service.Object.__init__(self, fake.bus, path)

    def managed(self):
        interfaces = {INTROSPECTABLE: typed({}), PROPERTIES: typed({})}
        for interface, props in self.props.items():
            interfaces[interface] = typed(props)
        return dbus.Dictionary(interfaces, signature="sa{sv}")

    def change(self, interface, **changed):
        values = {}
        for name, value in changed.items():
            self.props[interface][name] = value
            values[name] = value
        self.PropertiesChanged(interface, typed(values), dbus.Array([], signature="s"))

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface not in self.props:
            raise dbus.DBusException("No such interface '%s'" % interface,
                                     name="org.freedesktop.DBus.Error.InvalidArgs")
        if name not in self.props[interface]:
            raise dbus.DBusException("No such property '%s'" % name,
                                     name="org.freedesktop.DBus.Error.InvalidArgs")
        return self.props[interface][name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface not in self.props:
            raise dbus.DBusException("No such interface '%s'" % interface,
                                     name="org.freedesktop.DBus.Error.InvalidArgs")
        return typed(self.props[interface])

    @dbus.service.method(PROPERTIES, in_signature="ssv", out_signature="")
    def Set(self, interface, name, value):
        if interface not in self.props or name not in self.props[interface]:
            raise dbus.DBusException("No such property '%s'" % name,
                                     name="org.freedesktop.DBus.Error.InvalidArgs")
        self.set_property(interface, name, value)

    def set_property(self, interface, name, value):
        raise dbus.DBusException("Property '%s' is not writable" % name,
                                 name="org.freedesktop.DBus.Error.PropertyReadOnly")

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Root(dbus.service.Object):
    def __init__(self, fake):
        self.fake = fake
        dbus.service.Object.__init__(self, fake.bus, "/")

    @dbus.service.method(OBJECT_MANAGER, in_signature="", out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        self.fake.maybe_fail("GetManagedObjects")
        return dbus.Dictionary({path: obj.managed() for path, obj in sorted(self.fake.objects.items())},
                               signature="oa{sa{sv}}")

    @dbus.service.signal(OBJECT_MANAGER, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(OBJECT_MANAGER, signature="oas")
    def InterfacesRemoved(self, path, interfaces):
        pass


class BluezRoot(PropertyObject):
    """/org/bluez: the agent manager bluetoothctl registers with."""

    def __init__(self, fake):
        PropertyObject.__init__(self, fake, "/org/bluez")
        self.props = {AGENT_MANAGER: {}}

    @dbus.service.method(AGENT_MANAGER, in_signature="os", out_signature="")
    def RegisterAgent(self, agent, capability):
        self.fake.event("call", method="RegisterAgent", path=str(agent))

    @dbus.service.method(AGENT_MANAGER, in_signature="o", out_signature="")
    def UnregisterAgent(self, agent):
        pass

    @dbus.service.method(AGENT_MANAGER, in_signature="o", out_signature="")
    def RequestDefaultAgent(self, agent):
        pass


FILTER_KEYS = {"UUIDs": "as", "RSSI": "n", "Pathloss": "q", "Transport": "s",
               "DuplicateData": "b", "Discoverable": "b", "Pattern": "s"}


class Adapter(PropertyObject):
    def __init__(self, fake, name, address, powered):
        PropertyObject.__init__(self, fake, "/org/bluez/" + name)
        self.props = {ADAPTER: {
            "Address": dbus.String(address), "AddressType": dbus.String("public"),
            "Name": dbus.String("orvane-test"), "Alias": dbus.String("orvane-test"),
            "Class": dbus.UInt32(0x7c0104), "Powered": dbus.Boolean(powered),
            "Discoverable": dbus.Boolean(False), "DiscoverableTimeout": dbus.UInt32(180),
            "Pairable": dbus.Boolean(False), "PairableTimeout": dbus.UInt32(0),
            "Discovering": dbus.Boolean(False),
            "UUIDs": dbus.Array([base_uuid(0x1801), base_uuid(0x1800)], signature="s"),
            "Modalias": dbus.String("usb:v1D6Bp0246d0542"),
            "Roles": dbus.Array(["central", "peripheral"], signature="s")}}
        self.clients = {}  # sender -> discovery session (started)
        self.filters = {}  # sender -> filter dict
        self.watches = {}

    @property
    def powered(self):
        return bool(self.props[ADAPTER]["Powered"])

    @property
    def discovering(self):
        return bool(self.props[ADAPTER]["Discovering"])

    def duplicates_wanted(self):
        return any(f.get("DuplicateData", False) for s, f in self.filters.items() if s in self.clients)

    def filtered(self):
        return any(s in self.filters for s in self.clients)

    def set_property(self, interface, name, value):
        if interface == ADAPTER and name == "Powered":
            self.fake.set_powered(self, bool(value))
        elif interface == ADAPTER and name in ("Alias", "Discoverable", "Pairable",
                                               "DiscoverableTimeout", "PairableTimeout"):
            self.change(ADAPTER, **{name: value})
        else:
            PropertyObject.set_property(self, interface, name, value)

    def watch(self, sender):
        if sender in self.watches:
            return

        def gone(owner, sender=sender):
            if owner == "":
                self.clients.pop(sender, None)
                self.filters.pop(sender, None)
                watch = self.watches.pop(sender, None)
                if watch:
                    watch.cancel()
                self.update_discovering()
        self.watches[sender] = self.fake.bus.watch_name_owner(sender, gone)

    def update_discovering(self):
        discovering = bool(self.clients) and self.powered
        if discovering != self.discovering:
            self.change(ADAPTER, Discovering=dbus.Boolean(discovering))

    @dbus.service.method(ADAPTER, in_signature="", out_signature="", sender_keyword="sender")
    def StartDiscovery(self, sender=None):
        self.fake.event("call", method="StartDiscovery", path=self.path, sender=sender)
        self.fake.maybe_fail("StartDiscovery")
        if not self.powered:
            raise bluez_error("NotReady", "Resource Not Ready")
        if sender in self.clients:
            raise bluez_error("InProgress", "Operation already in progress")
        self.clients[sender] = True
        self.watch(sender)
        self.update_discovering()

    @dbus.service.method(ADAPTER, in_signature="", out_signature="", sender_keyword="sender")
    def StopDiscovery(self, sender=None):
        self.fake.event("call", method="StopDiscovery", path=self.path, sender=sender)
        if not self.powered:
            raise bluez_error("NotReady", "Resource Not Ready")
        if sender not in self.clients:
            raise bluez_error("Failed", "No discovery started")
        del self.clients[sender]
        self.update_discovering()

    @dbus.service.method(ADAPTER, in_signature="a{sv}", out_signature="", sender_keyword="sender")
    def SetDiscoveryFilter(self, properties, sender=None):
        plain = {}
        for key, value in properties.items():
            if key not in FILTER_KEYS or type_signature(value) != FILTER_KEYS[key]:
                raise bluez_error("InvalidArguments", "Invalid arguments in method call")
            plain[str(key)] = to_plain(value)
        if "Transport" in plain and plain["Transport"] not in ("auto", "bredr", "le"):
            raise bluez_error("InvalidArguments", "Invalid arguments in method call")
        self.fake.event("call", method="SetDiscoveryFilter", path=self.path, sender=sender,
                        filter=plain)
        self.fake.maybe_fail("SetDiscoveryFilter")
        if plain:
            self.filters[sender] = plain
        else:
            self.filters.pop(sender, None)
        self.watch(sender)

    @dbus.service.method(ADAPTER, in_signature="", out_signature="as")
    def GetDiscoveryFilters(self):
        return dbus.Array(sorted(FILTER_KEYS), signature="s")

    @dbus.service.method(ADAPTER, in_signature="o", out_signature="")
    def RemoveDevice(self, path):
        device = self.fake.objects.get(str(path))
        if not isinstance(device, Device) or device.adapter is not self:
            raise bluez_error("DoesNotExist", "Does Not Exist")
        device.drop_link(peer=False)
        self.fake.unexport_device(device)


def type_signature(value):
    if isinstance(value, dbus.Boolean):
        return "b"
    if isinstance(value, dbus.Int16):
        return "n"
    if isinstance(value, dbus.UInt16):
        return "q"
    if isinstance(value, dbus.String):
        return "s"
    if isinstance(value, dbus.Array):
        return "a" + (value.signature or "s")
    return "?"


def to_plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.UInt16, dbus.Int32, dbus.UInt32, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.String):
        return str(value)
    if isinstance(value, dbus.Array):
        return [to_plain(v) for v in value]
    return str(value)


class Gatt(PropertyObject):
    """A service, characteristic or descriptor of a connected device."""

    def __init__(self, fake, device, path, interface, props):
        PropertyObject.__init__(self, fake, path)
        self.device = device
        self.interface = interface
        self.props = {interface: props}
        self.sessions = set()  # senders with a notification session
        self.data = False

    def need_link(self):
        if not self.device.connected:
            raise bluez_error("Failed", "Not connected")

    @dbus.service.method(GATT_CHARACTERISTIC, in_signature="a{sv}", out_signature="ay")
    def ReadValue(self, options):
        self.need_link()
        return dbus.Array(self.props[self.interface].get("Value", []), signature="y")

    @dbus.service.method(GATT_CHARACTERISTIC, in_signature="aya{sv}", out_signature="")
    def WriteValue(self, value, options):
        self.need_link()
        data = bytes(value)
        kind = str(options.get("type", ""))
        self.fake.event("write", path=self.path, address=self.device.address, type=kind,
                        hex=data.hex())
        self.fake.maybe_fail("WriteValue")
        flags = self.props[self.interface]["Flags"]
        if kind == "request" and "write" not in flags:
            raise bluez_error("NotPermitted", "Write not permitted")
        if kind == "command" and len(data) > MTU - 3:
            raise bluez_error("Failed", "Failed to initiate write")
        if self.data:
            self.device.to_sensor(data)

    @dbus.service.method(GATT_CHARACTERISTIC, in_signature="", out_signature="",
                         sender_keyword="sender")
    def StartNotify(self, sender=None):
        self.fake.event("call", method="StartNotify", path=self.path, sender=sender)
        self.fake.maybe_fail("StartNotify")
        flags = self.props[self.interface]["Flags"]
        if "notify" not in flags and "indicate" not in flags:
            raise bluez_error("NotSupported", "Operation is not supported")
        self.need_link()
        if sender in self.sessions:
            return
        self.sessions.add(sender)
        if not self.props[self.interface]["Notifying"]:
            self.change(self.interface, Notifying=dbus.Boolean(True))

    @dbus.service.method(GATT_CHARACTERISTIC, in_signature="", out_signature="",
                         sender_keyword="sender")
    def StopNotify(self, sender=None):
        if sender not in self.sessions:
            raise bluez_error("Failed", "No notify session started")
        self.sessions.discard(sender)
        if not self.sessions:
            self.change(self.interface, Notifying=dbus.Boolean(False))

    @dbus.service.method(GATT_CHARACTERISTIC, in_signature="a{sv}", out_signature="hq")
    def AcquireWrite(self, options):
        raise bluez_error("NotSupported", "Operation is not supported")

    @dbus.service.method(GATT_CHARACTERISTIC, in_signature="a{sv}", out_signature="hq")
    def AcquireNotify(self, options):
        raise bluez_error("NotSupported", "Operation is not supported")

    def notify(self, chunk):
        # One PropertiesChanged per notification session, as bluetoothd sends.
        for _ in list(self.sessions):
            self.change(self.interface, Value=dbus.Array(chunk, signature="y"))


class Device(PropertyObject):
    def __init__(self, fake, adapter, address, name, alias, gatt, sim_args):
        # An address with characters no object path takes (a forged one) keeps a valid path.
        PropertyObject.__init__(self, fake, adapter.path + "/dev_" + re.sub(r"[^A-Za-z0-9]", "_", address))
        self.adapter = adapter
        self.address = address
        self.name = name
        self.alias = alias
        self.gatt_layout = gatt
        self.gatt = []  # exported Gatt objects, in path order
        self.connecting = None
        self.connected = False
        self.temporary = True
        self.exported = False
        self.rssi = -60
        self.sim = None
        self.sim_fd = None
        self.sim_args = sim_args
        self.props = {DEVICE: self.base_props()}

    def base_props(self):
        props = {"Address": dbus.String(self.address), "AddressType": dbus.String("public"),
                 "Alias": dbus.String(self.alias or self.name or self.address.replace(":", "-")),
                 "Paired": dbus.Boolean(False), "Trusted": dbus.Boolean(False),
                 "Blocked": dbus.Boolean(False), "LegacyPairing": dbus.Boolean(False),
                 "Connected": dbus.Boolean(False), "ServicesResolved": dbus.Boolean(False),
                 "UUIDs": dbus.Array([], signature="s"),
                 "Adapter": dbus.ObjectPath(self.adapter.path)}
        if self.name:
            props["Name"] = dbus.String(self.name)
        return props

    def advertisement(self, full):
        self.rssi = -50 if self.rssi == -60 else -60  # 10 dBm apart: seen even without a filter
        props = {"RSSI": dbus.Int16(self.rssi)}
        if full or self.adapter.duplicates_wanted():
            props["ManufacturerData"] = dbus.Dictionary(
                {dbus.UInt16(0x0d00): dbus.Array(b"\x5a\x01", signature="y", variant_level=1)},
                signature="qv")
        return props

    # -- the sensor behind the device ---------------------------------------
    def start_sim(self):
        if self.sim_args is None or self.sim is not None:
            return
        self.sim = subprocess.Popen([self.fake.sim] + self.sim_args, stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True, bufsize=1)
        tty_path = self.sim.stdout.readline().strip()
        self.sim_fd = os.open(tty_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.sim_fd, termios.TCSANOW)
        GLib.io_add_watch(self.sim_fd, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                          self.from_sensor)
        GLib.io_add_watch(self.sim.stdout.fileno(), GLib.PRIORITY_DEFAULT,
                          GLib.IO_IN | GLib.IO_HUP, self.sim_output)

    def sim_output(self, fd, condition):
        line = self.sim.stdout.readline()
        if not line:
            return False
        self.fake.event("sim", address=self.address, line=line.strip())
        return True

    def from_sensor(self, fd, condition):
        try:
            data = os.read(fd, 4096)
        except BlockingIOError:
            return True
        except OSError:
            return False
        if not data:
            return False  # the simulator ended
        chrc = self.data_characteristic()
        if chrc is None or not self.connected:
            return True  # nothing goes over the air without a link
        for start in range(0, len(data), MTU - 3):
            chrc.notify(data[start:start + MTU - 3])
        return True

    def to_sensor(self, data):
        if self.sim_fd is not None:
            os.write(self.sim_fd, data)

    def sim_command(self, line):
        if self.sim is not None:
            self.sim.stdin.write(line + "\n")
            self.sim.stdin.flush()

    def stop_sim(self):
        if self.sim is not None:
            try:
                self.sim.stdin.write("quit\n")
                self.sim.stdin.flush()
                self.sim.wait(3)
            except (OSError, subprocess.TimeoutExpired, BrokenPipeError):
                self.sim.kill()
            self.sim = None

    def data_characteristic(self):
        for obj in self.gatt:
            if obj.data:
                return obj
        return None

    # -- GATT objects ---------------------------------------------------------
    def export_gatt(self):
        if self.gatt:
            for obj in self.gatt:
                if obj.sessions and not obj.props[obj.interface]["Notifying"]:
                    obj.change(obj.interface, Notifying=dbus.Boolean(True))
            return  # kept over the disconnect; sessions re-armed
        for service in self.gatt_layout:
            spath = "%s/service%04x" % (self.path, service["handle"])
            self.add_gatt(Gatt(self.fake, self, spath, GATT_SERVICE, {
                "UUID": dbus.String(service["uuid"]), "Device": dbus.ObjectPath(self.path),
                "Primary": dbus.Boolean(True), "Includes": dbus.Array([], signature="o")}))
            for chrc in service.get("chars", []):
                cpath = "%s/char%04x" % (spath, chrc["handle"])
                obj = Gatt(self.fake, self, cpath, GATT_CHARACTERISTIC, {
                    "UUID": dbus.String(chrc["uuid"]), "Service": dbus.ObjectPath(spath),
                    "Value": dbus.Array([], signature="y"), "Notifying": dbus.Boolean(False),
                    "Flags": dbus.Array(chrc.get("flags", []), signature="s"),
                    "MTU": dbus.UInt16(MTU)})
                obj.data = bool(chrc.get("data"))
                self.add_gatt(obj)
                for desc in chrc.get("descs", []):
                    dpath = "%s/desc%04x" % (cpath, desc["handle"])
                    self.add_gatt(Gatt(self.fake, self, dpath, GATT_DESCRIPTOR, {
                        "UUID": dbus.String(desc["uuid"]), "Characteristic": dbus.ObjectPath(cpath),
                        "Value": dbus.Array([], signature="y")}))

    def add_gatt(self, obj):
        self.gatt.append(obj)
        self.fake.export(obj)

    def remove_gatt(self):
        for obj in reversed(self.gatt):
            self.fake.unexport(obj)
        self.gatt = []

    # -- links --------------------------------------------------------------
    @dbus.service.method(DEVICE, in_signature="", out_signature="",
                         async_callbacks=("reply", "error"))
    def Connect(self, reply, error):
        self.fake.event("call", method="Connect", path=self.path, address=self.address)
        failure = self.fake.take_failure("Connect")
        if not self.adapter.powered:
            return error(bluez_error("NotReady", "Resource Not Ready"))
        if self.connected:
            return reply()
        if self.connecting is not None:
            return error(bluez_error("Failed", "Operation already in progress"))
        self.connecting = (reply, error)
        self.temporary = False
        GLib.timeout_add(int(self.fake.delays["connect"] * 1000), self.link_up, failure)

    def link_up(self, failure):
        if self.connecting is None:
            return False
        reply, error = self.connecting
        self.connecting = None
        if failure is not None:
            error(failure)
            return False
        self.connected = True
        self.change(DEVICE, Connected=dbus.Boolean(True))
        reply()
        self.start_sim()
        GLib.timeout_add(int(self.fake.delays["resolve"] * 1000), self.resolve)
        return False

    def resolve(self):
        if not self.connected:
            return False
        self.export_gatt()
        self.change(DEVICE, ServicesResolved=dbus.Boolean(True))
        return False

    def connect_now(self):
        """Connected before the test's client started (BlueZ keeps LE links)."""
        self.temporary = False
        self.fake.export_device(self)
        self.connected = True
        self.change(DEVICE, Connected=dbus.Boolean(True))
        self.start_sim()
        self.export_gatt()
        self.change(DEVICE, ServicesResolved=dbus.Boolean(True))

    @dbus.service.method(DEVICE, in_signature="", out_signature="",
                         async_callbacks=("reply", "error"))
    def Disconnect(self, reply, error):
        self.fake.event("call", method="Disconnect", path=self.path, address=self.address)
        if self.connecting is not None:
            _, pending_error = self.connecting
            self.connecting = None
            pending_error(bluez_error("Failed", "le-connection-abort-by-local"))
            return reply()
        if not self.connected:
            return reply()
        self.change(DEVICE, ServicesResolved=dbus.Boolean(False))

        def finish():
            reply()
            self.drop_link(peer=False, resolved_sent=True)
            return False
        GLib.timeout_add(int(self.fake.delays["disconnect"] * 1000), finish)

    def drop_link(self, peer, resolved_sent=False):
        if self.connecting is not None:
            _, pending_error = self.connecting
            self.connecting = None
            pending_error(bluez_error("Failed", "le-connection-abort-by-local"))
        if not self.connected:
            return
        self.connected = False
        if resolved_sent:
            self.change(DEVICE, Connected=dbus.Boolean(False))
        else:
            self.change(DEVICE, ServicesResolved=dbus.Boolean(False), Connected=dbus.Boolean(False))
        if not self.fake.cache:
            self.remove_gatt()

    @dbus.service.method(DEVICE, in_signature="", out_signature="")
    def Pair(self):
        raise bluez_error("AuthenticationFailed", "Authentication Failed")

    @dbus.service.method(DEVICE, in_signature="", out_signature="")
    def CancelPairing(self):
        raise bluez_error("DoesNotExist", "Does Not Exist")

    @dbus.service.method(DEVICE, in_signature="s", out_signature="")
    def ConnectProfile(self, uuid):
        raise bluez_error("NotAvailable", "Operation currently not available")

    @dbus.service.method(DEVICE, in_signature="s", out_signature="")
    def DisconnectProfile(self, uuid):
        raise bluez_error("NotAvailable", "Operation currently not available")


class Control(dbus.service.Object):
    def __init__(self, fake):
        self.fake = fake
        dbus.service.Object.__init__(self, fake.bus, CONTROL_PATH)

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def ClaimBluez(self):
        self.fake.claim()

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def ReleaseBluez(self):
        self.fake.release()

    @dbus.service.method(CONTROL, in_signature="s", out_signature="o")
    def AddAdapter(self, name):
        return self.fake.add_adapter(str(name), True).path

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def RemoveAdapter(self, name):
        self.fake.remove_adapter(str(name))

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def SetPowered(self, powered):
        self.fake.set_powered(self.fake.first_adapter(), bool(powered))

    @dbus.service.method(CONTROL, in_signature="sss", out_signature="o")
    def AddDevice(self, address, name, alias):
        return self.fake.add_device(str(address), str(name), str(alias), []).path

    @dbus.service.method(CONTROL, in_signature="ssas", out_signature="o")
    def AddSensor(self, address, name, sim_args):
        return self.fake.add_device(str(address), str(name), "", sensor_gatt(),
                                    [str(a) for a in sim_args]).path

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def SetGatt(self, address, layout_json):
        self.fake.device(address).gatt_layout = json.loads(layout_json)

    @dbus.service.method(CONTROL, in_signature="si", out_signature="i")
    def Advertise(self, address, count):
        return self.fake.advertise(self.fake.device(address), int(count))

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def DropLink(self, address):
        self.fake.device(address).drop_link(peer=True)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def ConnectNow(self, address):
        self.fake.device(address).connect_now()

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def SetCache(self, keep):
        self.fake.cache = bool(keep)

    @dbus.service.method(CONTROL, in_signature="ddd", out_signature="")
    def SetDelays(self, connect, resolve, disconnect):
        self.fake.delays = {"connect": connect, "resolve": resolve, "disconnect": disconnect}

    @dbus.service.method(CONTROL, in_signature="sss", out_signature="")
    def FailNext(self, method, error, message):
        self.fake.failures[str(method)] = (str(error), str(message))

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def SimCommand(self, address, line):
        self.fake.device(address).sim_command(str(line))

    @dbus.service.method(CONTROL, in_signature="i", out_signature="i")
    def Churn(self, count):
        return self.fake.churn(int(count))

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def SetValue(self, path, hex_value):
        self.fake.set_value(str(path), bytes.fromhex(str(hex_value)))

    @dbus.service.method(CONTROL, in_signature="si", out_signature="i")
    def Flood(self, address, count):
        return self.fake.flood(self.fake.device(address), int(count))

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def EmitOdd(self, kind, path):
        self.fake.emit_odd(str(kind), str(path))

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Events(self):
        return json.dumps(self.fake.events)

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def ClearEvents(self):
        self.fake.events = []

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def Quit(self):
        GLib.idle_add(self.fake.loop.quit)


class FakeBluez:
    def __init__(self, args):
        self.bus = dbus.SystemBus()
        self.loop = GLib.MainLoop()
        self.sim = args.sim
        self.cache = args.cache == "yes"
        self.delays = {"connect": args.connect_delay, "resolve": args.resolve_delay,
                       "disconnect": args.disconnect_delay}
        self.failures = {}
        self.events = []
        self.objects = {}
        self.adapters = {}
        self.devices = {}
        self.owned = False
        self.root = Root(self)
        self.bluez_root = BluezRoot(self)
        self.objects[self.bluez_root.path] = self.bluez_root
        self.control = Control(self)
        self.bus.request_name(CONTROL_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        if not args.no_adapter:
            self.add_adapter("hci0", not args.unpowered)
        for entry in args.sensor:
            address, _, name = entry.partition("=")
            self.add_device(address, name, "", sensor_gatt(), list(args.sim_arg))
        for address in args.known:
            # Seen (and connected once) before: BlueZ keeps it, not connected.
            device = self.device(address)
            device.temporary = False
            self.export_device(device)
        for address in args.connected:
            self.device(address).connect_now()
        if not args.no_bluez:
            self.claim()

    def event(self, kind, **fields):
        fields["event"] = kind
        self.events.append(fields)
        print(json.dumps(fields), flush=True)

    def take_failure(self, method):
        failure = self.failures.pop(method, None)
        if failure is None:
            return None
        return bluez_error(failure[0], failure[1])

    def maybe_fail(self, method):
        failure = self.take_failure(method)
        if failure is not None:
            raise failure

    def claim(self):
        if not self.owned:
            self.bus.request_name(BLUEZ, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
            self.owned = True
            self.event("bluez", owned=True)

    def release(self):
        """bluetoothd exits: its links drop and its discovery sessions end."""
        if self.owned:
            for device in self.devices.values():
                device.drop_link(peer=True)
            for adapter in self.adapters.values():
                adapter.clients.clear()
                adapter.filters.clear()
                adapter.update_discovering()
            self.bus.release_name(BLUEZ)
            self.owned = False
            self.event("bluez", owned=False)

    def export(self, obj):
        if not list(obj.locations):
            obj.add_to_connection(self.bus, obj.path)  # exported again after a removal
        self.objects[obj.path] = obj
        managed = obj.managed()
        del managed[INTROSPECTABLE]
        del managed[PROPERTIES]
        self.root.InterfacesAdded(dbus.ObjectPath(obj.path), managed)

    def unexport(self, obj):
        if self.objects.pop(obj.path, None) is None:
            return
        self.root.InterfacesRemoved(dbus.ObjectPath(obj.path),
                                    dbus.Array(list(obj.props), signature="s"))
        obj.remove_from_connection()

    def first_adapter(self):
        if not self.adapters:
            raise bluez_error("NotReady", "No adapter")
        return self.adapters[sorted(self.adapters)[0]]

    def add_adapter(self, name, powered):
        if name in self.adapters:
            return self.adapters[name]
        address = "00:1A:7D:DA:71:%02X" % (len(self.adapters) + 1)
        adapter = Adapter(self, name, address, powered)
        self.adapters[name] = adapter
        self.export(adapter)
        return adapter

    def remove_adapter(self, name):
        adapter = self.adapters.pop(name, None)
        if adapter is None:
            raise bluez_error("DoesNotExist", "Does Not Exist")
        for device in [d for d in self.devices.values() if d.adapter is adapter]:
            device.drop_link(peer=True)
            self.unexport_device(device)
            del self.devices[device.address]
        self.unexport(adapter)

    def set_powered(self, adapter, powered):
        self.event("power", path=adapter.path, powered=powered)
        if powered == adapter.powered:
            return
        if not powered:
            # adapter_stop: links, discovery sessions and their filters, and
            # the devices never connected all go.
            for device in [d for d in self.devices.values() if d.adapter is adapter]:
                device.drop_link(peer=True)
            adapter.clients.clear()
            adapter.filters.clear()
            adapter.update_discovering()
            for device in [d for d in self.devices.values() if d.adapter is adapter]:
                if device.temporary:
                    self.unexport_device(device)
        adapter.change(ADAPTER, Powered=dbus.Boolean(powered))

    def add_device(self, address, name, alias, gatt, sim_args=None):
        address = address.upper()
        if address in self.devices:
            raise bluez_error("AlreadyExists", "Already Exists")
        device = Device(self, self.first_adapter(), address, name, alias, gatt, sim_args)
        self.devices[address] = device
        return device

    def device(self, address):
        device = self.devices.get(str(address).upper())
        if device is None:
            raise bluez_error("DoesNotExist", "Does Not Exist")
        return device

    def export_device(self, device):
        if not device.exported:
            device.props[DEVICE] = device.base_props()
            device.props[DEVICE].update(device.advertisement(True))
            device.exported = True
            self.export(device)

    def unexport_device(self, device):
        device.remove_gatt()
        if device.exported:
            device.exported = False
            self.unexport(device)

    def advertise(self, device, count):
        """count advertisements; returns how many the adapter saw."""
        adapter = device.adapter
        if not adapter.powered or not adapter.discovering or device.connected:
            self.event("advertise", address=device.address, seen=0)
            return 0
        for _ in range(count):
            if not device.exported:
                self.export_device(device)
            else:
                device.change(DEVICE, **device.advertisement(False))
        self.event("advertise", address=device.address, seen=count)
        return count

    def churn(self, count):
        """count temporary devices advertise once and are dropped again, as
        bluetoothd drops them TemporaryTimeout after their last advertisement
        (phones with random addresses do this all day); returns how many the
        adapter saw."""
        adapter = self.first_adapter()
        if not adapter.powered or not adapter.discovering:
            return 0
        for n in range(count):
            self.churned = getattr(self, "churned", 0) + 1
            address = "C2:%02X:%02X:%02X:%02X:%02X" % tuple(
                (self.churned >> shift) & 0xFF for shift in (32, 24, 16, 8, 0))
            device = Device(self, adapter, address, "Phone-%d" % n, "", [], None)
            self.export_device(device)
            self.unexport_device(device)
        self.event("churn", count=count)
        return count

    def set_value(self, path, data):
        """A characteristic's Value changes as another client's read makes it:
        bluetoothd broadcasts it to every client, with or without a session."""
        obj = self.objects.get(path)
        if not isinstance(obj, Gatt) or obj.interface != GATT_CHARACTERISTIC:
            raise bluez_error("DoesNotExist", "Does Not Exist")
        obj.change(GATT_CHARACTERISTIC, Value=dbus.Array(data, signature="y"))

    def flood(self, device, count):
        """count notifications of the data characteristic as fast as they go,
        each four bytes: its number, big-endian; returns how many were sent."""
        chrc = device.data_characteristic()
        if chrc is None or not device.connected or not chrc.sessions:
            return 0
        for n in range(count):
            chrc.notify(n.to_bytes(4, "big"))
        self.event("flood", address=device.address, count=count)
        return count

    def emit_odd(self, kind, path):
        """Signals bluetoothd would never send, for the robustness tests."""
        if kind == "property-type":  # e.g. Powered, Connected or Value as a string
            interface, _, name = path.rpartition("#")[2].partition(".")
            obj_path = path.partition("#")[0]
            iface = {"adapter": ADAPTER, "device": DEVICE, "char": GATT_CHARACTERISTIC}[interface]
            msg = dbus.lowlevel.SignalMessage(obj_path, PROPERTIES, "PropertiesChanged")
            msg.append(iface, {name: dbus.String("garbage", variant_level=1)}, [],
                       signature="sa{sv}as")
        elif kind == "signature":  # the object's own interface, then no a{sv}
            iface = GATT_CHARACTERISTIC if "/service" in path else DEVICE if "/dev_" in path else ADAPTER
            msg = dbus.lowlevel.SignalMessage(path, PROPERTIES, "PropertiesChanged")
            msg.append(iface, 42, signature="si")
        elif kind == "interfaces-added":
            msg = dbus.lowlevel.SignalMessage("/", OBJECT_MANAGER, "InterfacesAdded")
            msg.append(dbus.ObjectPath(path), "garbage", signature="os")
        else:
            raise bluez_error("InvalidArguments", "Invalid arguments in method call")
        self.bus.send_message(msg)

    def shutdown(self):
        for device in self.devices.values():
            device.stop_sim()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--no-bluez", action="store_true", help="do not own org.bluez yet")
    parser.add_argument("--no-adapter", action="store_true")
    parser.add_argument("--unpowered", action="store_true")
    parser.add_argument("--cache", choices=("yes", "no"), default="yes")
    parser.add_argument("--sim", default=os.environ.get("ORVANE_SIM_SENSOR", "orvane-sim-sensor"))
    parser.add_argument("--sensor", action="append", default=[], metavar="ADDR=NAME")
    parser.add_argument("--sim-arg", action="append", default=[])
    parser.add_argument("--known", action="append", default=[], metavar="ADDR",
                        help="a --sensor BlueZ knows from before, not connected")
    parser.add_argument("--connected", action="append", default=[], metavar="ADDR",
                        help="a --sensor BlueZ holds connected")
    parser.add_argument("--connect-delay", type=float, default=0.05)
    parser.add_argument("--resolve-delay", type=float, default=0.05)
    parser.add_argument("--disconnect-delay", type=float, default=2.0)
    parser.add_argument("--exit-with-stdin", action="store_true",
                        help="quit when stdin reaches its end")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    fake = FakeBluez(args)
    signal.signal(signal.SIGTERM, lambda *_: GLib.idle_add(fake.loop.quit))
    signal.signal(signal.SIGINT, lambda *_: GLib.idle_add(fake.loop.quit))
    if args.exit_with_stdin:
        # The test that started us ended.
        GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_HUP | GLib.IO_IN,
                          lambda fd, cond: (os.read(fd, 4096) != b"") or fake.loop.quit())
    print("READY", flush=True)
    try:
        fake.loop.run()
    finally:
        fake.shutdown()


if __name__ == "__main__":
    main()
