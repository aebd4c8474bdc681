"""The focus history's pages on the real program, reached as a screen reader and a keyboard user
reach them: the rail's Statistics and Calendar items through AT-SPI and by Tab and Space, and a day
of the calendar that names its focus time and its plants."""

import datetime
import os
import subprocess
import time
import unittest

from desktop_session import DesktopTestCase, history_row, wait_for
from settings_e2e_test import Budtick

BINARY = os.environ["BUDTICK_BINARY"]


class HistoryPages(DesktopTestCase):
    def key(self, window, name):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window), "key", name], env=self.session.environment(),
                       check=True)

    def test_the_pages_are_reached_by_keyboard_and_accessibility_and_a_day_names_its_focus_and_plants(self):
        self.session.forget_data()
        # Today: two plans of two 25-minute focus sessions, each plan's last break growing a plant.
        now = datetime.datetime.now()
        midnight = datetime.datetime(now.year, now.month, now.day).timestamp()
        rows, start = [], midnight + 60
        for plant in ("peace-lily", "snake-plant"):
            for kind, minutes, last in (("focus", 25, False), ("break", 5, False), ("focus", 25, False),
                                        ("break", 5, True)):
                rows.append(history_row(start, minutes * 60, kind, plant=plant, plan_completed=last))
                start += minutes * 60
        self.session.seed_history(rows)

        budtick = Budtick(self.session)
        try:
            window = wait_for(lambda: self.session.window("Budtick"), 30)
            self.assertIsNotNone(window)

            def focused():
                for node in budtick._nodes():
                    try:
                        if node.getState().contains(budtick.pyatspi.STATE_FOCUSED):
                            return node.name
                    except Exception:
                        continue
                return None

            # From the keyboard: Tab until the rail's Statistics item has the focus, then Space.
            for _ in range(40):
                if focused() == "Statistics":
                    break
                self.key(window, "Tab")
                time.sleep(0.15)
            self.assertEqual(focused(), "Statistics")
            self.key(window, "space")
            budtick.find("Completed focus sessions")
            budtick.find("Export history…", "push button")

            # Through the accessibility interface: the Calendar item, and today's cell.
            budtick.press("Calendar", "push button")
            today = f"{now.day} {now.strftime('%B')}: 1 h 40 min of focus, 2 plants"
            self.assertIsNotNone(budtick.find(today, timeout=15))
        finally:
            budtick.quit()


if __name__ == "__main__":
    unittest.main()
