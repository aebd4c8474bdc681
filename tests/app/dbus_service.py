"""Serves one D-Bus object for a test's fake desktop service, on the session bus named by
DBUS_SESSION_BUS_ADDRESS: prints "ready" once it owns its name, then runs until killed."""

import sys

from gi.repository import Gio, GLib


def serve(name, path, interface_xml, call, get=None):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    node = Gio.DBusNodeInfo.new_for_xml(interface_xml)
    bus.register_object(path, node.interfaces[0], call, get, None)
    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, lambda *_: print("ready", flush=True),
                                   lambda *_: sys.exit(1))
    GLib.MainLoop().run()
