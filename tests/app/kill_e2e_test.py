"""Crash safety of the stored state: the real binary is killed (SIGKILL) at a random moment while
a plan of short sessions counts down and advances on its own, started again, resumed, and killed
again, cycle after cycle. After every kill, before the next start, state.sqlite3 must pass
SQLite's integrity check, its entries must be readable as the program writes them, the plan and
the countdown must agree, and the plan's progress must not have gone back by more than one tick.

The random delays come from a seed printed at the start; BUDTICK_KILL_SEED replays a run and
BUDTICK_KILL_CYCLES sets the number of cycles (default 10; scripts/soak runs 100).

Run with Debian's own Python from tests/app: BUDTICK_BINARY=../../build-soak/src/app/budtick
/usr/bin/python3 -m unittest -v kill_e2e_test
"""

import json
import math
import os
import random
import signal
import sqlite3
import sys
import time
import unittest

from desktop_session import DesktopTestCase, stored_plan
from settings_e2e_test import Budtick

CYCLES = int(os.environ.get("BUDTICK_KILL_CYCLES", "10"))
SEED = int(os.environ.get("BUDTICK_KILL_SEED") or random.SystemRandom().randrange(2**32))
# How long after the countdown is seen running the kill comes.
KILL_DELAY = (0.2, 4.0)
# Sessions of 6 s: the kills land on ticks and on completions, where "timer-store" and
# "sessions" change together. Eight of them last about a minute, so a long run also sees the
# plan finish and start over.
SESSION_MINUTES = 0.1
SESSION_COUNT = 8
TICK = 1.0
# Sanitizer builds start slowly.
START_TIMEOUT = 60

ENVELOPE_KEYS = ("timer-store", "sessions", "settings")
PLAIN_TEXT = {
    "themeKey": {"DEFAULT", "NEUTRAL", "MINIMAL_ZEN", "SAKURA", "SEPIA_SUNSET", "MOSS"},
    "mode": {"light", "dark"},
}


def seeded_plan():
    """A plan of short sessions whose first one is loaded and idle, with auto-play on."""
    return stored_plan([(SESSION_MINUTES, "break" if i % 2 else "focus") for i in range(SESSION_COUNT)],
                       settings={"autoplay": True})


def read_stored_state(database):
    """The entries of a stopped program's database as {key: parsed value}, or a list of what is
    wrong with them. Opened read-only, so the check changes nothing the next start finds."""
    problems = []
    connection = sqlite3.connect("file:" + database + "?mode=ro", uri=True)
    try:
        integrity = [row[0] for row in connection.execute("PRAGMA integrity_check")]
        if integrity != ["ok"]:
            problems.append(f"integrity_check: {integrity}")
        rows = connection.execute("SELECT key, value FROM entries").fetchall()
    finally:
        connection.close()

    entries = {}
    for key, value in rows:
        if key in PLAIN_TEXT:
            if value not in PLAIN_TEXT[key]:
                problems.append(f"{key!r} holds {value!r}")
            entries[key] = value
            continue
        try:
            parsed = json.loads(value)
        except (TypeError, ValueError) as error:
            problems.append(f"{key!r} is not JSON ({error}): {value!r}")
            continue
        if not isinstance(parsed, dict) or list(parsed) != ["state", "version"] or \
                not isinstance(parsed["state"], dict) or parsed["version"] != 0:
            problems.append(f"{key!r} is not an envelope: {value!r}")
            continue
        entries[key] = parsed["state"]
    for key in ENVELOPE_KEYS:
        if key not in entries and not any(key in problem for problem in problems):
            problems.append(f"{key!r} is missing")
    return entries, problems


def plan_problems(plan, timer):
    """What is inconsistent between the stored plan and the stored countdown: both are saved
    together, so a kill must never leave one a step ahead of the other."""
    sessions = plan["sessions"]
    index = plan["activeSessionIndex"]
    statuses = [session["status"] for session in sessions]
    if index is None:
        expected = ["done"] * len(sessions)
        loaded = (0, 0)
    else:
        expected = ["done"] * index + ["active"] + ["upcoming"] * (len(sessions) - index - 1)
        loaded = (sessions[index]["duration"] * 60, sessions[index]["type"])
    problems = []
    if statuses != expected:
        problems.append(f"statuses {statuses} with activeSessionIndex {index}")
    if index is None:
        if (timer["sessionLength"], timer["timeLeft"]) != loaded:
            problems.append(f"a finished plan beside the countdown {timer}")
    else:
        if not math.isclose(timer["sessionLength"], loaded[0]) or timer["type"] != loaded[1]:
            problems.append(f"session {index} ({loaded}) beside the countdown {timer}")
        if not 0 <= timer["timeLeft"] <= timer["sessionLength"]:
            problems.append(f"timeLeft out of range: {timer}")
    # A running countdown is stored as paused; "completed" only lives inside a completion.
    if timer["status"] not in ("idle", "paused"):
        problems.append(f"stored status {timer['status']!r}")
    return problems


def recorded_history(database):
    """The focus history: the seconds its rows counted, its rows, and its distinct sessions."""
    connection = sqlite3.connect("file:" + database + "?mode=ro", uri=True)
    try:
        return connection.execute(
            "SELECT COALESCE(SUM(elapsed_seconds), 0), COUNT(*), COUNT(DISTINCT started_ms) FROM history").fetchone()
    finally:
        connection.close()


def progress(plan, timer):
    """Seconds of the plan done: the finished sessions, and what has run of the active one."""
    done = sum(session["duration"] * 60 for session in plan["sessions"] if session["status"] == "done")
    if plan["activeSessionIndex"] is not None:
        done += timer["sessionLength"] - timer["timeLeft"]
    return done


class Run(Budtick):
    """One start of the program. Matched on the accessibility bus by its process id: a killed
    copy may still be listed there for a moment."""

    def _find_app(self):
        if self.process.poll() is not None:
            raise AssertionError("Budtick ended: " + self.process.stderr.read().decode(errors="replace"))
        for app in self.pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.name == "Budtick" and app.get_process_id() == self.process.pid \
                        and len(app) > 0:
                    return app
            except Exception:  # an application that went while we looked
                continue
        return None


class KilledAtRandomMoments(DesktopTestCase):
    def kill(self, budtick):
        os.kill(budtick.process.pid, signal.SIGKILL)
        budtick.process.wait()
        log = budtick.process.stderr.read().decode(errors="replace")
        self.session.stop(budtick.process)
        return log

    def test_stored_state_survives_kills_at_random_moments(self):
        print(f"\nkill test: {CYCLES} cycles, BUDTICK_KILL_SEED={SEED}", file=sys.stderr, flush=True)
        rng = random.Random(SEED)
        self.session.forget_data()
        self.session.seed(seeded_plan())
        database = self.session.database()
        previous = 0
        finished = False
        restarts = 0
        carried = 0  # seconds recorded before the plan last started over
        for cycle in range(1, CYCLES + 1):
            where = f"cycle {cycle} of {CYCLES} (replay with BUDTICK_KILL_SEED={SEED})"
            budtick = Run(self.session)
            try:
                if finished:
                    # The plan finished before the last kill: start it over, and measure anew.
                    budtick.act(budtick.find("Reset plan", "push button", timeout=START_TIMEOUT))
                    previous = 0
                    restarts += 1
                    carried = recorded_history(database)[0]
                # A countdown that was running at the kill comes back paused. (The main button
                # shows only while the plan has an active session.)
                budtick.find("Start", "push button", timeout=START_TIMEOUT)
                budtick.press("Start", "push button")
                budtick.find("Pause", "push button", timeout=START_TIMEOUT)
                delay = rng.uniform(*KILL_DELAY)
                time.sleep(delay)
            except BaseException:
                self.kill(budtick)
                raise
            log = self.kill(budtick)

            entries, problems = read_stored_state(database)
            if not problems:
                problems = plan_problems(entries["sessions"], entries["timer-store"])
            details = f"{where}, killed {delay:.2f} s after the start; the program's log:\n{log[-4000:]}"
            self.assertEqual(problems, [], details)
            done = progress(entries["sessions"], entries["timer-store"])
            # Each session run out is in the history once, saved with the step that ended it.
            recorded, rows, sessions = recorded_history(database)
            finished_seconds = sum(session["duration"] * 60 for session in entries["sessions"]["sessions"]
                                   if session["status"] == "done")
            self.assertEqual(rows, sessions, "a session recorded twice; " + details)
            self.assertAlmostEqual(recorded, carried + finished_seconds, 6,
                                   msg=f"{rows} records beside {finished_seconds} s of sessions done; " + details)
            self.assertGreaterEqual(done, previous - TICK, f"the plan went back from {previous} s to {done} s; "
                                    + details)
            print(f"cycle {cycle}: killed after {delay:.2f} s, {done:.0f} s of the plan done", file=sys.stderr,
                  flush=True)
            previous = done
            finished = entries["sessions"]["activeSessionIndex"] is None
        print(f"kill test: {CYCLES} kills, the plan started over {restarts} times", file=sys.stderr, flush=True)


if __name__ == "__main__":
    unittest.main()
