"""The settings page of the real binary, driven through the accessibility interface alone (AT-SPI,
as a screen reader drives it: no mouse, no keys), under an X server of its own.

Run with Debian's own Python (it has pyatspi): BUDTICK_BINARY=build/src/app/budtick
/usr/bin/python3 -m unittest discover -s tests/app -p 'settings_e2e_test.py'
"""

import json
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopTestCase, wait_for  # noqa: E402  (before pyatspi)

BINARY = os.environ.get("BUDTICK_BINARY", "build/src/app/budtick")
UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


class Budtick:
    """One run of the program and its accessibility tree."""

    def __init__(self, session, binary=None, **extra_env):
        import pyatspi  # noqa: F401  (imported once the session bus is known)

        self.pyatspi = pyatspi
        self.session = session
        self.process = session.launch(binary or BINARY, **extra_env)
        self.app = wait_for(self._find_app, 30)
        if not self.app:
            raise AssertionError("Budtick did not appear on the accessibility bus")

    def _find_app(self):
        if self.process.poll() is not None:
            raise AssertionError("Budtick ended: " + self.process.stderr.read().decode(errors="replace"))
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Budtick" and len(app) > 0:
                return app
        return None

    def _nodes(self, root=None):
        stack = [root or self.app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            try:
                stack.extend(reversed([child for child in node]))
            except Exception:  # a node that went while we walked
                continue

    def find(self, name, role=None, timeout=10):
        """The first showing node with this name (and role name, e.g. "push button")."""

        def look():
            for node in self._nodes():
                try:
                    if (name is None or node.name == name) and (role is None or node.getRoleName() == role):
                        states = node.getState()
                        if states.contains(self.pyatspi.STATE_SHOWING):
                            return node
                except Exception:
                    continue
            return None

        node = wait_for(look, timeout)
        if node is None:
            raise AssertionError(f"no showing {role or 'node'} named {name!r}")
        return node

    def act(self, node, preferred=("Press", "Toggle", "press", "toggle", "SetFocus")):
        """Runs the node's accessible action (the one a screen reader offers for activation)."""
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in preferred:
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        if not names:
            raise AssertionError(f"{node.name!r} offers no action")
        action.doAction(0)

    def press(self, name, role=None):
        self.act(self.find(name, role))

    def timer_text(self):
        return self.find("Timer").description

    def quit(self):
        self.session.stop(self.process)

    def open_preset_list(self):
        # The picker is the page's one combo box; it is named by the preset it shows.
        self.act(self.find(None, "combo box"), ("Press", "Show Menu", "showMenu", "press"))


class SettingsThroughAccessibility(DesktopTestCase):
    def setUp(self):
        self.session.forget_data()
        self.running = []

    def tearDown(self):
        for budtick in self.running:
            budtick.quit()

    def start(self):
        budtick = Budtick(self.session)
        self.running.append(budtick)
        return budtick

    def test_quick_sprint_applied_from_the_preset_list(self):
        budtick = self.start()
        budtick.press("Settings", "push button")
        budtick.open_preset_list()
        budtick.act(budtick.find("Quick Sprint", "list item"), ("Press", "Toggle", "Select", "press"))
        budtick.press("Apply Sessions", "push button")

        def stored():
            entry = self.session.entry_json("sessions")
            return entry if entry and entry["state"].get("preset") == "quick" else None

        entry = wait_for(stored, 10)
        self.assertIsNotNone(entry, self.session.entries())
        self.assertEqual(list(entry), ["state", "version"])
        self.assertEqual(entry["version"], 0)
        state = entry["state"]
        self.assertEqual(list(state), ["sessions", "activeSessionIndex", "customPresets", "preset"])
        self.assertEqual(state["activeSessionIndex"], 0)
        self.assertEqual(state["customPresets"], [])
        sessions = state["sessions"]
        self.assertEqual(
            [(s["duration"], s["type"], s["status"]) for s in sessions],
            [(15, "focus", "active"), (5, "break", "upcoming"), (15, "focus", "upcoming"),
             (5, "break", "upcoming"), (15, "focus", "upcoming"), (10, "break", "upcoming")],
        )
        for session in sessions:
            self.assertEqual(list(session), ["id", "duration", "type", "status"])
            self.assertRegex(session["id"], UUID)
        self.assertEqual(len({s["id"] for s in sessions}), 6)

        # Back on the timer page, the first session is loaded and waits.
        self.assertTrue(wait_for(lambda: budtick.timer_text() == "Focus 15:00", 10), budtick.timer_text())
        timer = self.session.entry_json("timer-store")["state"]
        self.assertEqual((timer["timeLeft"], timer["sessionLength"], timer["status"]), (900, 900, "idle"))

    def test_the_dark_mode_switch_repaints_the_window_and_is_stored(self):
        budtick = self.start()
        wait_for(lambda: "mode" in self.session.entries(), 10)
        budtick.press("Settings", "push button")
        budtick.press("Theme & Plant")
        # A point of the page's background, right of the column.
        spot = (690, 690)
        light = self.session.pixel(*spot)
        self.assertGreater(sum(light), 600, light)

        budtick.press("Dark mode", "check box")
        self.assertTrue(wait_for(lambda: self.session.entries().get("mode") == "dark", 10), self.session.entries())
        self.assertTrue(wait_for(lambda: sum(self.session.pixel(*spot)) < 200, 10), self.session.pixel(*spot))
        budtick.find("Dark", "label")

        budtick.press("Moss")
        self.assertTrue(wait_for(lambda: self.session.entries().get("themeKey") == "MOSS", 10))
        moss_dark = wait_for(lambda: self.session.pixel(*spot) if self.session.pixel(*spot) != light else None, 5)
        self.assertIsNotNone(moss_dark)

    def test_choices_survive_a_restart_and_the_countdown_runs_on_while_the_user_edits(self):
        budtick = self.start()

        def settings():
            entry = self.session.entry_json("settings")
            return entry["state"] if entry else {}

        # A switch's accessible toggle changes the setting, not only the picture.
        budtick.press("Auto-play next session", "check box")
        self.assertTrue(wait_for(lambda: settings().get("autoplay") is True, 10), settings())

        budtick.press("Settings", "push button")
        budtick.press("Theme & Plant")
        budtick.press("Snake Plant")
        budtick.press("Sepia Sunset")
        budtick.press("Sound & Alarms")
        budtick.press("Bell")
        budtick.find("Volume", "slider").queryValue().currentValue = 30

        self.assertTrue(
            wait_for(lambda: settings().get("volume") == 30 and settings().get("alarm", {}).get("id") == "bell", 10),
            settings(),
        )
        self.assertEqual(settings()["plant"]["id"], "snake-plant")
        self.assertEqual(self.session.entries().get("themeKey"), "SEPIA_SUNSET")

        # A plan, started on the timer page, keeps counting while the settings page is open.
        budtick.open_preset_list()
        budtick.act(budtick.find("Classic Pomodoro", "list item"), ("Press", "Toggle", "Select", "press"))
        budtick.press("Apply Sessions", "push button")
        budtick.press("Start", "push button")
        self.assertTrue(wait_for(lambda: budtick.timer_text() not in ("Focus 25:00", ""), 10), budtick.timer_text())
        # (A running countdown is stored as paused with its last tick, so that a killed program
        # comes back paused; the ticks show it running.)
        before = self.session.entry_json("timer-store")["state"]["timeLeft"]
        budtick.press("Settings", "push button")
        budtick.press("Edit Sessions", "push button")
        budtick.press("Add Break Session", "push button")
        time.sleep(2.5)
        self.assertLessEqual(self.session.entry_json("timer-store")["state"]["timeLeft"], before - 2)

        budtick.quit()
        self.running.remove(budtick)
        again = self.start()
        again.press("Settings", "push button")
        again.press("Sound & Alarms")
        self.assertEqual(again.find("Volume", "slider").queryValue().currentValue, 30)
        self.assertEqual(settings()["plant"]["id"], "snake-plant")
        self.assertEqual(settings()["alarm"]["id"], "bell")
        self.assertEqual(self.session.entries().get("themeKey"), "SEPIA_SUNSET")


if __name__ == "__main__":
    unittest.main()
