"""The mini timer window of the real binary, under an X server of its own (1280 x 800, no
panel, no window manager but in the test that needs one), driven through AT-SPI like the
settings page.

Run with Debian's own Python: BUDTICK_BINARY=build/src/app/budtick
/usr/bin/python3 -m unittest mini_timer_e2e_test (from tests/app)
"""

import subprocess
import time
import unittest

from desktop_session import DesktopTestCase, wait_for
from settings_e2e_test import Budtick

CLASSIC = (
    '{"state":{"sessions":['
    + ",".join(
        '{"id":"00000000-0000-4000-8000-%012d","duration":%d,"type":"%s","status":"%s"}'
        % (i, 5 if i % 2 else 25, "break" if i % 2 else "focus", "active" if i == 0 else "upcoming")
        for i in range(8)
    )
    + '],"activeSessionIndex":0,"customPresets":[],"preset":"classic"},"version":0}'
)


class MiniTimerWindow(DesktopTestCase):
    SCREEN = "1280x800"

    def window(self, title):
        return self.session.window(title)

    def geometry(self, window):
        text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                              env=self.session.environment(), capture_output=True, text=True).stdout
        values = dict(line.split("=") for line in text.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def faces(self, budtick):
        """The readouts of every face on screen: the main window's and the mini window's."""
        return sorted(node.description for node in budtick._nodes() if node.name == "Timer")

    def test_mirrors_a_running_session_follows_the_theme_and_goes_with_the_main_window(self):
        self.session.forget_data()
        self.session.seed({"sessions": CLASSIC})
        budtick = Budtick(self.session)
        budtick.press("Start", "push button")
        self.assertTrue(wait_for(lambda: budtick.timer_text() not in ("Focus 25:00", ""), 10))

        budtick.press("Mini timer", "push button")
        mini = wait_for(lambda: self.window("Mini Timer"), 10)
        self.assertIsNotNone(mini, "the mini window opened")
        self.assertEqual(self.geometry(mini), (1065, 555, 195, 225))
        # Both faces read the same time as soon as the answer is in, before the next tick.
        self.assertTrue(wait_for(lambda: len(set(self.faces(budtick))) == 1 and len(self.faces(budtick)) == 2, 5),
                        self.faces(budtick))

        # The title strip takes the main window's --primary; a theme change recolours it at once.
        strip = (1065 + 97, 555 + 3)
        before = self.session.pixel(*strip)
        budtick.press("Settings", "push button")
        budtick.press("Theme & Plant")
        budtick.press("Moss")
        self.assertTrue(wait_for(lambda: self.session.pixel(*strip) != before, 5))

        # Closing the main window takes the mini window with it, and the program ends cleanly.
        self.session.request_close(self.window("Budtick"))
        self.assertEqual(budtick.process.wait(20), 0)
        self.assertIsNone(self.window("Mini Timer"))

    def test_the_button_closes_an_open_mini_window(self):
        self.session.forget_data()
        budtick = Budtick(self.session)
        budtick.press("Mini timer", "push button")
        self.assertIsNotNone(wait_for(lambda: self.window("Mini Timer"), 10))
        budtick.press("Mini timer", "push button")
        self.assertTrue(wait_for(lambda: self.window("Mini Timer") is None, 10))

        # Three toggles faster than a window closes: open, closed, open again.
        main = self.window("Budtick")
        environment = self.session.environment()
        subprocess.run(["xdotool", "windowfocus", "--sync", str(main)], env=environment, check=True)
        subprocess.run(["xdotool", "key", "--delay", "0", "--repeat", "3", "ctrl+m"], env=environment, check=True)
        self.assertIsNotNone(wait_for(lambda: self.window("Mini Timer"), 10))
        time.sleep(1)
        self.assertIsNotNone(self.window("Mini Timer"), "the third toggle left it open")
        budtick.quit()

    def test_a_window_manager_keeps_it_above_and_out_of_task_lists_and_pagers(self):
        self.session.forget_data()
        manager = self.session._spawn(["openbox", "--sm-disable"], self.session.environment(),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        budtick = None
        try:
            budtick = Budtick(self.session)
            budtick.press("Mini timer", "push button")
            mini = wait_for(lambda: self.window("Mini Timer"), 10)
            self.assertIsNotNone(mini)

            def states():
                return subprocess.run(["xprop", "-id", str(mini), "_NET_WM_STATE"], env=self.session.environment(),
                                      capture_output=True, text=True).stdout

            self.assertTrue(wait_for(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in states(), 10), states())
            self.assertIn("_NET_WM_STATE_SKIP_PAGER", states())
            self.assertIn("_NET_WM_STATE_ABOVE", states())
        finally:
            if budtick:
                budtick.quit()
            self.session.stop(manager)


if __name__ == "__main__":
    unittest.main()
