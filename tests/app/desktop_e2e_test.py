"""The real program on the desktop, on a session bus of the test's own. The tray item: absent
without a tray host; with one (a StatusNotifierWatcher of the test's own), registered, its tooltip
the time left, its icon the state, and its menu running the timer and the program. The
notification at a session's end, shown by a notification service of the test's own. A window
covered by another or minimised paints nothing while the session runs on, and is drawn anew as soon
as it can be seen."""

import os
import select
import subprocess
import threading
import time
import unittest

from desktop_session import DesktopTestCase, stored_plan, wait_for
from gi.repository import Gio, GLib

BINARY = os.environ["BUDTICK_BINARY"]
HERE = os.path.dirname(os.path.abspath(__file__))
ITEM = "org.kde.StatusNotifierItem"


def start_service(test, script):
    """Starts one of the test's D-Bus services and waits until it owns its name."""
    service = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, script)],
                               env=test.session.environment(), stdout=subprocess.PIPE, text=True)
    test.addCleanup(service.kill)
    test.assertEqual(service.stdout.readline().strip(), "ready")
    return service


def lines_within(stream, seconds):
    """The lines a service prints within `seconds`."""
    lines = []
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        ready, _, _ = select.select([stream], [], [], left)
        if not ready:
            break
        lines.append(stream.readline().strip())
    return lines


class Desktop(DesktopTestCase):
    def setUp(self):
        self.session.forget_data()
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.session.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, service, path, interface, method, arguments, reply=None):
        return self.bus.call_sync(service, path, interface, method, arguments,
                                  GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000,
                                  None).unpack()

    def property(self, service, name):
        return self.call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (ITEM, name)))[0]

    def menu(self, service):
        """The menu's entries: (id, label), separators left out."""
        path = self.property(service, "Menu")
        _, (_, _, children) = self.call(service, path, "com.canonical.dbusmenu", "GetLayout",
                                        GLib.Variant("(iias)", (0, -1, [])))
        entries = []
        for child in children:
            entry_id, properties, _ = child
            if properties.get("type") != "separator":
                entries.append((entry_id, properties.get("label", "").replace("_", "")))
        return path, entries

    def click(self, service, label):
        path, entries = self.menu(service)
        entry_id = dict((name, i) for i, name in entries)[label]
        self.call(service, path, "com.canonical.dbusmenu", "Event",
                  GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("s", ""), 0)))

    def tray_items_on_the_bus(self):
        names = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                          None)[0]
        return [name for name in names if name.startswith(ITEM)]

    def test_the_item_shows_the_timer_and_its_menu_runs_it(self):
        self.session.seed(stored_plan([(25, "focus"), (5, "break")]))

        # No tray host: no item, and the program runs as before.
        budtick = self.session.launch(BINARY)
        self.addCleanup(lambda: budtick.poll() is not None or self.session.stop(budtick))
        self.assertIsNotNone(wait_for(lambda: self.session.window("Budtick"), 20))
        time.sleep(2)
        self.assertEqual(self.tray_items_on_the_bus(), [])
        self.session.stop(budtick)

        watcher = start_service(self, "sni_watcher.py")
        budtick = self.session.launch(BINARY)
        self.addCleanup(lambda: budtick.poll() is not None or self.session.stop(budtick))
        ready, _, _ = select.select([watcher.stdout], [], [], 20)
        self.assertTrue(ready, "the program registered no tray item")
        service = watcher.stdout.readline().split()[1]

        tooltip = lambda: self.property(service, "ToolTip")[2]
        self.assertEqual(tooltip(), "Focus 25:00")
        self.assertEqual([label for _, label in self.menu(service)[1]],
                         ["Start", "Skip", "Restart", "Show Budtick", "Mini timer", "Quit"])
        idle_icon = self.property(service, "IconPixmap")

        self.click(service, "Start")
        self.assertTrue(wait_for(lambda: self.menu(service)[1][0][1] == "Pause", 10))
        self.assertTrue(wait_for(lambda: tooltip() != "Focus 25:00", 10), tooltip())
        self.assertRegex(tooltip(), r"^Focus 2[45]:\d\d$")
        self.assertNotEqual(self.property(service, "IconPixmap"), idle_icon, "running focus has its own icon")

        self.click(service, "Skip")
        self.assertTrue(wait_for(lambda: tooltip() == "Break 5:00", 10), tooltip())
        self.click(service, "Mini timer")
        self.assertIsNotNone(wait_for(lambda: self.session.window("Mini Timer"), 10))
        self.click(service, "Quit")
        self.assertEqual(budtick.wait(30), 0, budtick.stderr.read().decode(errors="replace")[-3000:])

    def test_the_end_of_a_session_raises_one_notification(self):
        # A 6-second focus session, then a break.
        self.session.seed(stored_plan([(0.1, "focus"), (5, "break")]))
        server = start_service(self, "notification_server.py")
        budtick = self.session.launch(BINARY)
        self.addCleanup(lambda: budtick.poll() is not None or self.session.stop(budtick))
        window = wait_for(lambda: self.session.window("Budtick"), 20)
        self.assertIsNotNone(window)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window), "key", "space"],
                       env=self.session.environment(), check=True)
        self.assertEqual(lines_within(server.stdout, 15)[:1], ["notify 0 Focus session done — time for a break"])
        self.assertEqual(lines_within(server.stdout, 2), [], "exactly one notification")

    def test_a_covered_or_minimised_window_paints_nothing_and_catches_up_when_seen(self):
        self.session.seed(stored_plan([(25, "focus"), (5, "break")]))
        env = self.session.environment()
        manager = self.session._spawn(["openbox", "--sm-disable"], env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        self.addCleanup(self.session.stop, manager)
        budtick = self.session.launch(BINARY, BUDTICK_TRACE_PAINTS="1")
        self.addCleanup(lambda: budtick.poll() is not None or self.session.stop(budtick))
        paints = []

        def read():
            for line in budtick.stderr:
                if line.startswith(b"paint: window main"):
                    paints.append(time.monotonic())

        threading.Thread(target=read, daemon=True).start()
        window = wait_for(lambda: self.session.window("Budtick"), 20)
        self.assertIsNotNone(window)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window), "key", "space"], env=env, check=True)
        self.assertTrue(wait_for(lambda: self.session.entry_json("timer-store")["state"]["timeLeft"] < 1500, 10))

        def paints_over(seconds):
            begin = time.monotonic()
            time.sleep(seconds)
            return sum(1 for t in list(paints) if begin <= t < begin + seconds)

        self.assertGreater(paints_over(2.5), 0, "a running face paints its ticks")
        shown = lambda: hash(str(self.session.pixels(*self.session.geometry(window))))  # noqa: E731
        face = shown()
        cover = self.session.cover()
        time.sleep(0.5)
        self.assertEqual(paints_over(3), 0, "covered: nothing painted")
        before = len(paints)
        self.session.uncover(cover)
        self.assertTrue(wait_for(lambda: len(paints) > before, 2), "seen again: painted at once")
        time.sleep(0.3)
        self.assertNotEqual(shown(), face, "the face shows the time now")

        subprocess.run(["xdotool", "windowminimize", "--sync", str(window)], env=env, check=True)
        time.sleep(0.5)
        self.assertEqual(paints_over(3), 0, "minimised: nothing painted")
        stored = self.session.entry_json("timer-store")["state"]["timeLeft"]
        self.assertTrue(wait_for(lambda: self.session.entry_json("timer-store")["state"]["timeLeft"] < stored, 5),
                        "the session runs on and is saved")
        before = len(paints)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window)], env=env, check=True)
        self.assertTrue(wait_for(lambda: len(paints) > before, 2), "restored: painted at once")


if __name__ == "__main__":
    unittest.main()
