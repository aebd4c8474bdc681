"""The desktop's notification service (org.freedesktop.Notifications) of the test's own, on the
session bus named by DBUS_SESSION_BUS_ADDRESS: it prints "notify <replaces id> <summary>" for each
notification and answers with a new id. Runs until killed."""

from dbus_service import serve
from gi.repository import GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""

shown = [0]


def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Notify":
        _, replaces, _, summary, _, _, _, _ = parameters.unpack()
        shown[0] += 1
        print("notify", replaces, summary, flush=True)
        invocation.return_value(GLib.Variant("(u)", (shown[0],)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("test", "budtick", "1", "1.2")))


def main():
    serve("org.freedesktop.Notifications", "/org/freedesktop/Notifications", INTERFACE, call, None)


if __name__ == "__main__":
    main()
