#!/usr/bin/python3
"""A stand-in for bluetoothd on a private D-Bus bus, for the BlueZ back end's tests.

It owns org.bluez and serves the parts of BlueZ 5.66's API the game uses: the object
manager at "/", Adapter1 (discovery with its filter), Device1 (advertising, Connect,
Disconnect, ServicesResolved), GattService1 and GattCharacteristic1 (StartNotify,
StopNotify, WriteValue, ReadValue), all with org.freedesktop.DBus.Properties and
PropertiesChanged carrying only what changed.

The test drives it through org.chomp.FakeBluez1 at /org/chomp/FakeBluez: adapters and
devices are added with JSON descriptions, notifications are sent one by one or streamed
at a set rate, writes are recorded with their options, and links can be dropped.

A device with "profile": "quorvel" acts like the squeeze device: the real-time command
on its command characteristic starts a stream of 20-byte samples (sequence number in
bytes 5-6, the send time in CLOCK_MONOTONIC nanoseconds in bytes 7-14), and the forced
disconnect command makes it drop the link.

Run: fake_bluez.py --bus ADDRESS [--daemon-pid PID] [--lifetime SECONDS] [--no-bluez]
On SIGTERM, or when the lifetime runs out, it ends the bus daemon it was given and exits.
"""

import argparse
import json
import os
import signal
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BLUEZ = "org.bluez"
OM_IFACE = "org.freedesktop.DBus.ObjectManager"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
ADAPTER_IFACE = "org.bluez.Adapter1"
DEVICE_IFACE = "org.bluez.Device1"
SERVICE_IFACE = "org.bluez.GattService1"
CHAR_IFACE = "org.bluez.GattCharacteristic1"
CONTROL_IFACE = "org.chomp.FakeBluez1"

REALTIME_COMMAND = bytes.fromhex("01AAAABBCC10")
FORCE_DISCONNECT = bytes.fromhex("FFFFFFFFFFFF")


class BluezError(dbus.DBusException):
    def __init__(self, name, message):
        super().__init__(message, name="org.bluez.Error." + name)


def bytes_variant(data):
    return dbus.Array([dbus.Byte(b) for b in data], signature="y")


class PropertiesObject(dbus.service.Object):
    """An exported object with one BlueZ interface and its properties."""

    interface = None

    def __init__(self, fake, path):
        self.fake = fake
        self.path = path
        self.props = {}
        self.exported = False

    def export(self):
        if not self.exported:
            dbus.service.Object.__init__(self, self.fake.bus, self.path)
            self.exported = True
            self.fake.objects[self.path] = self
            self.fake.InterfacesAdded(dbus.ObjectPath(self.path), {self.interface: self.all_props()})

    def unexport(self):
        if self.exported:
            self.fake.InterfacesRemoved(dbus.ObjectPath(self.path), [self.interface])
            self.remove_from_connection()
            self.exported = False
            self.fake.objects.pop(self.path, None)

    def all_props(self):
        return dbus.Dictionary(self.props, signature="sv")

    def set_props(self, changes, invalidated=()):
        """Changes properties and, if exported, emits one PropertiesChanged with just those."""
        for key, value in changes.items():
            self.props[key] = value
        for key in invalidated:
            self.props.pop(key, None)
        if self.exported and (changes or invalidated):
            self.PropertiesChanged(self.interface, dbus.Dictionary(changes, signature="sv"),
                                   dbus.Array(list(invalidated), signature="s"))

    @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != self.interface or name not in self.props:
            raise dbus.DBusException("No such property " + name,
                                     name="org.freedesktop.DBus.Error.InvalidArgs")
        return self.props[name]

    @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != self.interface:
            return dbus.Dictionary({}, signature="sv")
        return self.all_props()

    @dbus.service.method(PROPS_IFACE, in_signature="ssv")
    def Set(self, interface, name, value):
        if interface != self.interface or name not in self.props:
            raise dbus.DBusException("No such property " + name,
                                     name="org.freedesktop.DBus.Error.InvalidArgs")
        self.set_props({name: value})

    @dbus.service.signal(PROPS_IFACE, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Adapter(PropertiesObject):
    interface = ADAPTER_IFACE

    def __init__(self, fake, config):
        name = config.get("name", "hci0")
        super().__init__(fake, "/org/bluez/" + name)
        self.name = name
        self.discovery_owner = None
        self.discovery_filter = {}
        self.advertise_source = None
        self.props = {
            "Address": dbus.String(config.get("address", "00:1A:7D:DA:71:13")),
            "AddressType": dbus.String("public"),
            "Name": dbus.String(config.get("alias", "fake-" + name)),
            "Alias": dbus.String(config.get("alias", "fake-" + name)),
            "Class": dbus.UInt32(0x7c010c),
            "Powered": dbus.Boolean(config.get("powered", True)),
            "Discoverable": dbus.Boolean(False),
            "Pairable": dbus.Boolean(True),
            "Discovering": dbus.Boolean(False),
            "UUIDs": dbus.Array([], signature="s"),
        }
        if config.get("powerState"):
            self.props["PowerState"] = dbus.String(config["powerState"])

    def powered(self):
        return bool(self.props["Powered"])

    def set_power(self, powered, power_state):
        changes = {"Powered": dbus.Boolean(powered)}
        if power_state:
            changes["PowerState"] = dbus.String(power_state)
        if not powered:
            self.stop_discovery()
            for device in self.fake.devices_of(self):
                if device.connected():
                    device.drop_link()
        self.set_props(changes)

    @dbus.service.method(ADAPTER_IFACE, in_signature="a{sv}")
    def SetDiscoveryFilter(self, properties):
        self.fake.record("SetDiscoveryFilter", self.path, {k: str(v) for k, v in properties.items()})
        self.discovery_filter = dict(properties)

    @dbus.service.method(ADAPTER_IFACE, sender_keyword="sender")
    def StartDiscovery(self, sender=None):
        self.fake.record("StartDiscovery", self.path, {})
        if not self.powered():
            raise BluezError("NotReady", "Resource Not Ready")
        if self.discovery_owner is not None:
            raise BluezError("InProgress", "Operation already in progress")
        self.discovery_owner = sender
        self.set_props({"Discovering": dbus.Boolean(True)})
        self.advertise()
        self.advertise_source = GLib.timeout_add(self.fake.advertise_ms, self.advertise)

    @dbus.service.method(ADAPTER_IFACE, sender_keyword="sender")
    def StopDiscovery(self, sender=None):
        self.fake.record("StopDiscovery", self.path, {})
        if self.discovery_owner is None:
            raise BluezError("Failed", "No discovery started")
        self.stop_discovery()

    @dbus.service.method(ADAPTER_IFACE, in_signature="o")
    def RemoveDevice(self, path):
        device = self.fake.objects.get(str(path))
        if not isinstance(device, Device):
            raise BluezError("DoesNotExist", "Does Not Exist")
        device.drop_link()
        device.unexport()

    def stop_discovery(self):
        if self.discovery_owner is None:
            return
        self.discovery_owner = None
        if self.advertise_source is not None:
            GLib.source_remove(self.advertise_source)
            self.advertise_source = None
        self.set_props({"Discovering": dbus.Boolean(False)})
        for device in self.fake.devices_of(self):
            if "RSSI" in device.props:
                device.set_props({}, invalidated=["RSSI"])

    def advertise(self):
        """One round of advertisements: new devices appear, known ones change their RSSI."""
        for device in self.fake.devices_of(self):
            if device.advertising and not device.connected():
                device.advertised()
        return True


class Device(PropertiesObject):
    interface = DEVICE_IFACE

    def __init__(self, fake, adapter, config):
        address = config["address"]
        super().__init__(fake, adapter.path + "/dev_" + address.replace(":", "_"))
        self.adapter = adapter
        self.advertising = config.get("advertising", True)
        self.profile = config.get("profile", "")
        self.rate = float(config.get("rate", 100))
        self.connect_delay_ms = int(config.get("connectDelayMs", 20))
        self.resolve_delay_ms = int(config.get("resolveDelayMs", 20))
        self.connect_error = config.get("connectError", "")
        self.never_resolves = config.get("neverResolves", False)
        self.level = (0, 0)
        self.stream_source = None
        self.stream_left = 0
        self.seq = 0
        self.rssi = -50
        self.services = []
        self.props = {
            "Address": dbus.String(address),
            "AddressType": dbus.String("random"),
            "Alias": dbus.String(config.get("name") or address.replace(":", "-")),
            "Paired": dbus.Boolean(False),
            "Bonded": dbus.Boolean(False),
            "Trusted": dbus.Boolean(False),
            "Blocked": dbus.Boolean(False),
            "LegacyPairing": dbus.Boolean(False),
            "Connected": dbus.Boolean(False),
            "ServicesResolved": dbus.Boolean(False),
            "Adapter": dbus.ObjectPath(adapter.path),
            "UUIDs": dbus.Array([s["uuid"] for s in config.get("services", [])], signature="s"),
        }
        if config.get("name"):
            self.props["Name"] = dbus.String(config["name"])
        for s_index, service_config in enumerate(config.get("services", [])):
            service = GattService(fake, self, s_index, service_config)
            self.services.append(service)
        if config.get("known", False):
            self.export()

    def connected(self):
        return bool(self.props["Connected"])

    def advertised(self):
        self.rssi = -50 - (self.rssi + 49) % 10  # a little movement, so RSSI always changes
        if not self.exported:
            self.props["RSSI"] = dbus.Int16(self.rssi)
            self.export()
        else:
            self.set_props({"RSSI": dbus.Int16(self.rssi)})

    def characteristics(self):
        for service in self.services:
            for char in service.characteristics:
                yield char

    def find_char(self, uuid):
        for char in self.characteristics():
            if char.props["UUID"].lower() == uuid.lower():
                return char
        return None

    @dbus.service.method(DEVICE_IFACE, async_callbacks=("reply", "error"))
    def Connect(self, reply, error):
        self.fake.record("Connect", self.path, {})
        if not self.adapter.powered():
            error(BluezError("NotReady", "Resource Not Ready"))
            return
        if self.connected():
            reply()
            return
        if self.adapter.discovery_owner is not None:
            self.fake.record("ConnectWhileDiscovering", self.path, {})

        def finish():
            if self.connect_error or not self.advertising:
                error(BluezError("Failed", self.connect_error or "le-connection-abort-by-local"))
                return False
            self.set_props({"Connected": dbus.Boolean(True)})
            reply()
            if not self.never_resolves:
                GLib.timeout_add(self.resolve_delay_ms, self.resolve)
            return False

        GLib.timeout_add(self.connect_delay_ms, finish)

    def resolve(self):
        if not self.connected():
            return False
        for service in self.services:
            service.export()
            for char in service.characteristics:
                char.export()
        self.set_props({"ServicesResolved": dbus.Boolean(True)})
        return False

    @dbus.service.method(DEVICE_IFACE)
    def Disconnect(self):
        self.fake.record("Disconnect", self.path, {})
        self.drop_link()

    def drop_link(self):
        self.stop_stream()
        if not self.connected():
            return
        for char in self.characteristics():
            char.props["Notifying"] = dbus.Boolean(False)
        self.set_props({"ServicesResolved": dbus.Boolean(False)})
        self.set_props({"Connected": dbus.Boolean(False)})
        for service in self.services:
            for char in service.characteristics:
                char.unexport()
            service.unexport()

    # The squeeze device's own behaviour.
    def written(self, char, value):
        if self.profile != "quorvel":
            return
        if value == REALTIME_COMMAND:
            self.start_stream(self.rate, 0)
        elif value == FORCE_DISCONNECT:
            GLib.timeout_add(5, lambda: (self.drop_link(), False)[1])

    def data_char(self):
        """The characteristic samples go to: the first one notifying, else the first that can."""
        chars = [c for c in self.characteristics() if "notify" in c.flags]
        for char in chars:
            if char.notifying():
                return char
        return chars[0] if chars else None

    def sample(self):
        data = bytearray(20)
        data[1:3] = int(self.level[0]).to_bytes(2, "little")
        data[3:5] = int(self.level[1]).to_bytes(2, "little")
        data[5:7] = (self.seq & 0xFFFF).to_bytes(2, "little")
        data[7:15] = time.monotonic_ns().to_bytes(8, "little")
        self.seq += 1
        return bytes(data)

    def start_stream(self, rate, count):
        """Streams samples at `rate` per second (count 0: until the link goes)."""
        self.stop_stream()
        char = self.data_char()
        if char is None or rate <= 0:
            return
        self.stream_left = count if count > 0 else -1
        period = 1.0 / rate
        start = time.monotonic()
        state = {"k": 0}

        def tick():
            if not self.connected() or not char.notifying():
                self.stream_source = None
                return False
            # Catch up with the schedule, so the rate holds even when a timer fires late.
            while state["k"] * period <= time.monotonic() - start and self.stream_left != 0:
                char.notify(self.sample())
                state["k"] += 1
                if self.stream_left > 0:
                    self.stream_left -= 1
            if self.stream_left == 0:
                self.stream_source = None
                return False
            delay = start + state["k"] * period - time.monotonic()
            self.stream_source = GLib.timeout_add(max(0, int(delay * 1000)), tick)
            return False

        self.stream_source = GLib.idle_add(tick)

    def stop_stream(self):
        if self.stream_source is not None:
            GLib.source_remove(self.stream_source)
            self.stream_source = None


class GattService(PropertiesObject):
    interface = SERVICE_IFACE

    def __init__(self, fake, device, index, config):
        super().__init__(fake, device.path + "/service%04x" % (0x10 + index * 0x10))
        self.device = device
        self.props = {
            "UUID": dbus.String(config["uuid"]),
            "Device": dbus.ObjectPath(device.path),
            "Primary": dbus.Boolean(True),
            "Includes": dbus.Array([], signature="o"),
        }
        self.characteristics = []
        for c_index, characteristic_config in enumerate(config.get("characteristics", [])):
            self.characteristics.append(GattCharacteristic(fake, self, c_index, characteristic_config))


class GattCharacteristic(PropertiesObject):
    interface = CHAR_IFACE

    def __init__(self, fake, service, index, config):
        if isinstance(config, str):
            config = {"uuid": config}
        super().__init__(fake, service.path + "/char%04x" % (int(service.path[-4:], 16) + 1 + index * 2))
        self.service = service
        self.flags = config.get("flags", ["read", "write-without-response", "write", "notify"])
        self.props = {
            "UUID": dbus.String(config["uuid"]),
            "Service": dbus.ObjectPath(service.path),
            "Value": bytes_variant(b""),
            "Notifying": dbus.Boolean(False),
            "Flags": dbus.Array(self.flags, signature="s"),
        }

    def notifying(self):
        return bool(self.props["Notifying"])

    def notify(self, data):
        self.fake.notifications += 1
        self.set_props({"Value": bytes_variant(data)})

    def require_connected(self):
        if not self.service.device.connected():
            raise BluezError("Failed", "Not connected")

    @dbus.service.method(CHAR_IFACE)
    def StartNotify(self):
        self.fake.record("StartNotify", self.path, {})
        self.require_connected()
        if "notify" not in self.flags and "indicate" not in self.flags:
            raise BluezError("NotSupported", "Operation is not supported")
        if not self.notifying():
            self.set_props({"Notifying": dbus.Boolean(True)})

    @dbus.service.method(CHAR_IFACE)
    def StopNotify(self):
        self.fake.record("StopNotify", self.path, {})
        if self.notifying():
            self.set_props({"Notifying": dbus.Boolean(False)})

    @dbus.service.method(CHAR_IFACE, in_signature="a{sv}", out_signature="ay")
    def ReadValue(self, options):
        self.require_connected()
        return self.props["Value"]

    @dbus.service.method(CHAR_IFACE, in_signature="aya{sv}")
    def WriteValue(self, value, options):
        data = bytes(value)
        self.fake.writes.append({
            "device": self.service.device.props["Address"],
            "service": str(self.service.props["UUID"]),
            "characteristic": str(self.props["UUID"]),
            "value": data.hex().upper(),
            "options": {str(k): str(v) for k, v in options.items()},
        })
        self.require_connected()
        if options.get("type") == "command" and "write-without-response" not in self.flags:
            raise BluezError("NotSupported", "Operation is not supported")
        self.service.device.written(self, data)


class FakeBluez(dbus.service.Object):
    """The object manager at "/" and, at /org/chomp/FakeBluez, the test's controls."""

    def __init__(self, bus):
        self.bus = bus
        self.objects = {}
        self.adapters = {}
        self.devices = {}
        self.writes = []
        self.calls = []
        self.notifications = 0
        self.advertise_ms = 100
        dbus.service.Object.__init__(self, bus, "/")
        self.control = Control(self)

    def record(self, method, path, args):
        self.calls.append({"method": method, "path": path, "args": args})

    def devices_of(self, adapter):
        return [d for d in self.devices.values() if d.adapter is adapter]

    @dbus.service.method(OM_IFACE, out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        result = {}
        for path, obj in self.objects.items():
            result[dbus.ObjectPath(path)] = {obj.interface: obj.all_props()}
        return dbus.Dictionary(result, signature="oa{sa{sv}}")

    @dbus.service.signal(OM_IFACE, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(OM_IFACE, signature="oas")
    def InterfacesRemoved(self, path, interfaces):
        pass


class Control(dbus.service.Object):
    def __init__(self, fake):
        self.fake = fake
        dbus.service.Object.__init__(self, fake.bus, "/org/chomp/FakeBluez")

    def device(self, address):
        if address not in self.fake.devices:
            raise dbus.DBusException("no device " + address, name="org.chomp.Error.NoDevice")
        return self.fake.devices[address]

    @dbus.service.method(CONTROL_IFACE, in_signature="s", out_signature="o")
    def AddAdapter(self, config_json):
        adapter = Adapter(self.fake, json.loads(config_json))
        self.fake.adapters[adapter.name] = adapter
        adapter.export()
        return adapter.path

    @dbus.service.method(CONTROL_IFACE, in_signature="sbs")
    def SetAdapterPower(self, name, powered, power_state):
        self.fake.adapters[name].set_power(powered, power_state)

    @dbus.service.method(CONTROL_IFACE, in_signature="s")
    def RemoveAdapter(self, name):
        adapter = self.fake.adapters.pop(name)
        adapter.stop_discovery()
        for device in self.fake.devices_of(adapter):
            device.drop_link()
            device.unexport()
            self.fake.devices.pop(str(device.props["Address"]))
        adapter.unexport()

    @dbus.service.method(CONTROL_IFACE, in_signature="ss", out_signature="o")
    def AddDevice(self, adapter_name, config_json):
        device = Device(self.fake, self.fake.adapters[adapter_name], json.loads(config_json))
        self.fake.devices[str(device.props["Address"])] = device
        return device.path

    @dbus.service.method(CONTROL_IFACE, in_signature="sb")
    def SetAdvertising(self, address, advertising):
        self.device(address).advertising = advertising

    @dbus.service.method(CONTROL_IFACE, in_signature="sqq")
    def SetLevel(self, address, fsr1, fsr2):
        self.device(address).level = (fsr1, fsr2)

    @dbus.service.method(CONTROL_IFACE, in_signature="ssay")
    def Notify(self, address, char_uuid, value):
        char = self.device(address).find_char(char_uuid)
        if char is None:
            raise dbus.DBusException("no characteristic " + char_uuid, name="org.chomp.Error.NoChar")
        char.notify(bytes(value))

    @dbus.service.method(CONTROL_IFACE, in_signature="sdu")
    def StartStream(self, address, rate, count):
        self.device(address).start_stream(rate, count)

    @dbus.service.method(CONTROL_IFACE, in_signature="s")
    def ConnectElsewhere(self, address):
        """Another program (or an earlier run that crashed) connected the device."""
        device = self.device(address)
        device.export()
        device.set_props({"Connected": dbus.Boolean(True)})
        device.resolve()

    @dbus.service.method(CONTROL_IFACE, in_signature="s")
    def DropLink(self, address):
        self.device(address).drop_link()

    @dbus.service.method(CONTROL_IFACE, out_signature="s")
    def Writes(self):
        return json.dumps(self.fake.writes)

    @dbus.service.method(CONTROL_IFACE, out_signature="s")
    def Calls(self):
        return json.dumps(self.fake.calls)

    @dbus.service.method(CONTROL_IFACE, out_signature="s")
    def State(self):
        return json.dumps({
            "notifications": self.fake.notifications,
            "adapters": {n: {"discovering": bool(a.props["Discovering"]),
                             "filter": {k: str(v) for k, v in a.discovery_filter.items()}}
                         for n, a in self.fake.adapters.items()},
            "devices": {addr: {"connected": d.connected(),
                               "exported": d.exported,
                               "notifying": [str(c.props["UUID"]) for c in d.characteristics()
                                             if c.notifying()],
                               "streaming": d.stream_source is not None}
                        for addr, d in self.fake.devices.items()},
        })


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bus", default=os.environ.get("DBUS_SYSTEM_BUS_ADDRESS", ""))
    parser.add_argument("--daemon-pid", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=600)
    parser.add_argument("--bluez", dest="bluez", action="store_true", default=True)
    parser.add_argument("--no-bluez", dest="bluez", action="store_false",
                        help="serve the controls only, as if bluetoothd were not running")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()

    def finish(*_):
        loop.quit()
        return False

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, finish)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, finish)
    GLib.timeout_add(int(args.lifetime * 1000), finish)

    bus = dbus.bus.BusConnection(args.bus)
    # If the bus goes away there is nothing left to fake.
    bus.call_on_disconnection(lambda *_: finish())
    fake = FakeBluez(bus)
    # The control name comes last: once a test sees it, org.bluez is there too.
    if args.bluez:
        bus.request_name(BLUEZ)
    bus.request_name("org.chomp.FakeBluez")
    try:
        loop.run()
    finally:
        if args.daemon_pid > 0:
            try:
                os.kill(args.daemon_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    del fake
    return 0


if __name__ == "__main__":
    sys.exit(main())
