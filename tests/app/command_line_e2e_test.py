"""The real program driven from its command line and its D-Bus interface, on a desktop and a
session bus of the test's own: one running copy per data folder, a second start that hands over to
it, the timer run by commands and by gdbus, the status lines a status bar reads, many starts at
once, and without a session bus the lock that keeps a second copy away."""

import csv
import datetime
import json
import os
import sqlite3
import subprocess
import time
import unittest

from desktop_session import DesktopTestCase, stored_plan, wait_for

BINARY = os.environ["BUDTICK_BINARY"]
OBJECT = "/com/budtick/Budtick"
INTERFACE = "com.budtick.Budtick1"


class CommandLine(DesktopTestCase):
    def setUp(self):
        self.session.forget_data()
        self.env = self.session.environment()

    def budtick(self, *arguments, env=None, timeout=30):
        """Runs the program with a command and waits for it to end."""
        return subprocess.run([BINARY, *arguments], env=env or self.env, capture_output=True, text=True,
                              timeout=timeout)

    def copies(self, data=None):
        """The ids of the program's processes on a data folder."""
        marker = ("XDG_DATA_HOME=" + (data or self.session.data)).encode()
        binary = os.path.realpath(BINARY)
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe") != binary:
                    continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if marker in f.read().split(b"\0"):
                        found.append(int(pid))
            except OSError:
                continue  # ended meanwhile
        return sorted(found)

    def bus_names(self):
        listed = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
                                env=self.env, capture_output=True, text=True).stdout
        return sorted(name.strip(" '") for name in listed.strip("()[],\n").split(",") if "com.budtick" in name)

    def launch(self, **extra_env):
        """Starts the program and waits until it answers on the bus."""
        process = self.session.launch(BINARY, **extra_env)
        self.addCleanup(self.session.stop, process)
        before = len(self.bus_names())
        self.assertTrue(wait_for(lambda: len(self.bus_names()) > before, 30), "it never took its bus name")
        return process

    def json_status(self):
        answer = self.budtick("--json")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        return json.loads(answer.stdout)

    def stored_timer(self):
        return self.session.entry_json("timer-store")["state"]

    def test_a_second_start_shows_the_running_copy_and_another_folder_runs_a_copy_of_its_own(self):
        manager = self.session._spawn(["openbox", "--sm-disable"], self.env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        self.addCleanup(self.session.stop, manager)
        first = self.launch()
        window = wait_for(lambda: self.session.window("Budtick"), 15)
        self.assertIsNotNone(window)
        subprocess.run(["xdotool", "windowminimize", str(window)], env=self.env, check=True)
        self.assertTrue(wait_for(lambda: self.session.window("Budtick") is None, 10), "not minimised")

        began = time.monotonic()
        again = self.budtick()
        took = time.monotonic() - began
        self.assertEqual(again.returncode, 0, again.stderr)
        print(f"a second start handed over and ended in {took * 1000:.0f} ms")
        self.assertEqual(wait_for(lambda: self.session.window("Budtick"), 10), window, "restored and shown")
        self.assertEqual(self.copies(), [first.pid])

        other = os.path.join(self.session.root, "other-profile")
        second = self.launch(XDG_DATA_HOME=other)
        self.assertEqual(self.copies(other), [second.pid])
        self.assertEqual(self.copies(), [first.pid])
        names = self.bus_names()
        self.assertEqual(len(names), 2, names)
        self.assertTrue(all(name.startswith("com.budtick.Budtick.d") for name in names), names)

    def test_commands_and_the_bus_run_the_timer_and_the_status_follows_it(self):
        self.session.seed(stored_plan([(1, "focus"), (5, "break")]))
        self.assertEqual(self.budtick("--status").stdout, "Focus 1:00\n", "read from the store, nothing started")
        self.assertEqual(self.copies(), [])

        process = self.launch()
        toggled = self.budtick("--toggle")
        self.assertEqual(toggled.returncode, 0, toggled.stderr)
        status = self.json_status()
        self.assertEqual(list(status), ["type", "status", "timeLeft", "sessionLength", "session", "sessions", "muted"])
        self.assertEqual({key: status[key] for key in ("type", "status", "sessionLength", "session", "sessions",
                                                       "muted")},
                         {"type": "focus", "status": "running", "sessionLength": 60, "session": 1, "sessions": 2,
                          "muted": False})
        self.assertLessEqual(status["timeLeft"], 60)
        # A running countdown is stored as paused, so that a restart finds it paused.
        self.assertTrue(wait_for(lambda: self.stored_timer()["timeLeft"] < 60, 5))
        self.assertEqual(self.stored_timer()["status"], "paused")

        follower = subprocess.Popen([BINARY, "--status", "--follow"], env=self.env, stdout=subprocess.PIPE, text=True)
        lines = [follower.stdout.readline() for _ in range(4)]
        follower.terminate()
        follower.wait(10)
        follower.stdout.close()
        seconds = [int(line.split(":")[1]) for line in lines]
        self.assertTrue(all(line.startswith("Focus 0:") for line in lines), lines)
        self.assertEqual(seconds, [seconds[0] - i for i in range(4)], "one line a second: " + repr(lines))

        skipped = subprocess.run(["gdbus", "call", "--session", "--dest", self.bus_names()[0], "--object-path", OBJECT,
                                  "--method", INTERFACE + ".Skip"], env=self.env, capture_output=True, text=True)
        self.assertEqual(skipped.returncode, 0, skipped.stderr)
        self.assertEqual(self.budtick("--mute").returncode, 0)
        self.assertEqual(self.budtick("--format", "{type} {time} {session}/{sessions} {status} {{plant}}").stdout,
                         "break 5:00 2/2 idle {Peace Lily}\n")
        self.assertTrue(self.json_status()["muted"])
        self.assertTrue(wait_for(lambda: self.session.entry_json("settings")["state"]["muted"], 5))
        # Nothing to restart or skip once the plan is done: the commands leave it as it is.
        self.assertEqual(self.budtick("--skip").returncode, 0)
        self.assertEqual(self.budtick("--restart", "--status").stdout, "Plan complete\n")

        quit = self.budtick("--quit")
        self.assertEqual(quit.returncode, 0, quit.stderr)
        self.assertEqual(process.wait(20), 0)
        self.assertEqual(self.budtick("--json").stdout.strip(),
                         '{"type":"","status":"complete","timeLeft":0,"sessionLength":0,"session":0,"sessions":2,'
                         '"muted":true}')
        self.assertEqual(self.budtick("--quit").returncode, 0, "nothing runs: nothing to quit")
        self.assertEqual(self.copies(), [])

    def test_an_action_with_no_copy_running_starts_one_and_performs_it(self):
        self.session.seed(stored_plan([(1, "focus")]))
        started = subprocess.Popen([BINARY, "--toggle"], env=self.env, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: started.poll() is None and started.kill())
        self.assertTrue(wait_for(lambda: self.bus_names(), 30))
        self.assertTrue(wait_for(lambda: self.json_status()["status"] == "running", 10))
        self.assertEqual(self.copies(), [started.pid])
        self.assertEqual(self.budtick("--quit").returncode, 0)
        self.assertEqual(started.wait(20), 0)

    def test_a_plan_run_to_its_end_is_in_the_exported_history_once_per_session(self):
        self.session.seed(stored_plan([(0.1, "focus"), (0.1, "break"), (0.1, "focus"), (0.1, "break")],
                                      settings={"autoplay": True}))
        process = self.launch()
        self.assertEqual(self.budtick("--toggle").returncode, 0)
        time.sleep(3)
        self.assertEqual(self.budtick("--skip").returncode, 0)
        self.assertEqual(self.budtick("--toggle").returncode, 0, "the break, started by hand after a skip")
        self.assertTrue(wait_for(lambda: self.json_status()["status"] == "complete", 60), self.json_status())
        self.assertEqual(self.budtick("--quit").returncode, 0)
        self.assertEqual(process.wait(20), 0)

        exported = os.path.join(self.session.root, "h.csv")
        answer = self.budtick("--export-history", exported)
        self.assertEqual(answer.returncode, 0, answer.stderr)
        with open(exported, newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([(row["type"], row["outcome"]) for row in rows],
                         [("focus", "skipped"), ("break", "completed"), ("focus", "completed"),
                          ("break", "completed")])
        self.assertTrue(1 <= float(rows[0]["elapsed_seconds"]) <= 5, rows[0])
        self.assertEqual([float(row["elapsed_seconds"]) for row in rows[1:]], [6, 6, 6])
        self.assertEqual({row["planned_seconds"] for row in rows}, {"6"})
        for row in rows:
            started, ended = (datetime.datetime.fromisoformat(row[key]) for key in ("started", "ended"))
            self.assertIsNotNone(started.utcoffset())
            self.assertLessEqual(started, ended)
        # The same to standard output, read while nothing runs and nothing is started.
        self.assertEqual(self.budtick("--export-history", "-").stdout.count("\n"), 5)
        self.assertEqual(self.copies(), [])

    def test_a_copy_started_again_after_an_update_waits_for_the_one_it_replaces(self):
        old = self.launch()
        # As the updater starts it, just before the old copy ends.
        new = self.session.launch(BINARY, BUDTICK_RESTARTED="1")
        self.addCleanup(self.session.stop, new)
        time.sleep(1)
        self.assertIsNone(new.poll(), "it did not hand its start over to the copy about to end")
        self.assertEqual(self.copies(), sorted([old.pid, new.pid]))
        self.assertEqual(self.budtick("--quit").returncode, 0)
        self.assertEqual(old.wait(20), 0)
        self.assertTrue(wait_for(lambda: self.bus_names(), 30), "the new copy took over")
        self.assertIsNone(new.poll())
        self.assertEqual(self.copies(), [new.pid])

    def test_starts_at_the_same_moment_leave_one_copy_and_whole_entries(self):
        self.session.seed(stored_plan([(25, "focus"), (5, "break")]))
        for round in range(20):
            with self.subTest(round=round):
                pair = [subprocess.Popen([BINARY], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                        for _ in range(2)]
                self.assertTrue(wait_for(lambda: any(p.poll() is not None for p in pair), 30), "neither handed over")
                ended = [p for p in pair if p.poll() is not None]
                self.assertEqual([p.returncode for p in ended], [0])
                self.assertTrue(wait_for(lambda: self.bus_names(), 30))
                self.assertEqual(len(self.copies()), 1)
                self.assertEqual(self.budtick("--toggle").returncode, 0)
                self.assertEqual(self.budtick("--quit").returncode, 0)
                for p in pair:
                    self.assertEqual(p.wait(20), 0)
                connection = sqlite3.connect(self.session.database())
                try:
                    self.assertEqual(connection.execute("PRAGMA integrity_check").fetchone()[0], "ok")
                    keys = [key for key, in connection.execute("SELECT key FROM entries")]
                finally:
                    connection.close()
                self.assertEqual(len(keys), len(set(keys)))
                for key in ("sessions", "timer-store"):
                    self.assertIn("state", self.session.entry_json(key), key)
        # Each round started the countdown, and each quit stored it paused; the plan is where it was.
        self.assertEqual(self.session.entry_json("sessions")["state"]["activeSessionIndex"], 0)
        self.assertEqual(self.stored_timer()["status"], "paused")

    def test_without_a_session_bus_the_lock_keeps_a_second_copy_away(self):
        self.session.seed(stored_plan([(25, "focus")]))
        no_bus = dict(self.env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.session.root, "no-bus"))
        first = self.session.launch(BINARY, DBUS_SESSION_BUS_ADDRESS=no_bus["DBUS_SESSION_BUS_ADDRESS"])
        self.addCleanup(self.session.stop, first)
        self.assertTrue(wait_for(lambda: self.session.window("Budtick"), 30))
        second = self.budtick("--toggle", env=no_bus)
        self.assertEqual(second.returncode, 3)
        self.assertEqual(second.stderr, "Budtick is already running with this data folder\n")
        self.assertEqual(self.budtick("--status", env=no_bus).stdout, "Focus 25:00\n", "read from the store")
        self.assertEqual(self.copies(), [first.pid])

    def test_a_mistaken_command_line_gives_the_usage_and_code_2(self):
        wrong = self.budtick("--frobnicate")
        self.assertEqual(wrong.returncode, 2)
        self.assertIn("Unknown option 'frobnicate'", wrong.stderr)
        self.assertIn("--toggle", wrong.stderr)
        self.assertEqual(wrong.stdout, "")
        self.assertEqual(self.budtick("--version").stdout, "budtick 0.3.2\n")
        self.assertEqual(self.copies(), [])
        self.assertFalse(os.path.exists(self.session.data), "nothing made")


if __name__ == "__main__":
    unittest.main()
