"""Usage events of the real binary, built to send them to a server of this test's own (plain http
on 127.0.0.1), driven through AT-SPI under an X server of its own: every event with its
properties and their JSON types; nothing lost and nothing sent twice across an outage, a server
that never answers, a restart and a kill; nothing at all without a token or with DO_NOT_TRACK=1.

Run with Debian's own Python from tests/app, with BUDTICK_BINARY (the test build),
BUDTICK_NO_TOKEN_BINARY and BUDTICK_USAGE_E2E_TOKEN set as CMake sets them. The recording server
takes a free port, which the program reads from BUDTICK_USAGE_E2E_PORT.
"""

import collections
import gzip
import http.server
import json
import os
import re
import signal
import socket
import sqlite3
import threading
import time
import unittest

from desktop_session import DesktopTestCase, stored_plan, wait_for
from settings_e2e_test import UUID, Budtick


def free_port():
    """A port nothing listens on now; the server and the silent host take it in turn."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


PORT = free_port()
# The programs started from here inherit it.
os.environ["BUDTICK_USAGE_E2E_PORT"] = str(PORT)
TOKEN = os.environ["BUDTICK_USAGE_E2E_TOKEN"]
NO_TOKEN_BINARY = os.environ["BUDTICK_NO_TOKEN_BINARY"]
PLANTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "plants")
TIMESTAMP = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$")
CLIENT_FIELDS = ("distinct_id", "$lib", "$lib_version", "platform", "app")


def as_javascript_writes_it(value):
    """JSON as a JavaScript client sends it: a number without a fraction has no decimal point."""
    if isinstance(value, float) and value.is_integer():
        return int(value)
    if isinstance(value, dict):
        return {key: as_javascript_writes_it(item) for key, item in value.items()}
    if isinstance(value, list):
        return [as_javascript_writes_it(item) for item in value]
    return value


class RecordingServer:
    """The ingestion host: takes every batch POSTed to /batch/ and keeps it; answers 200."""

    def __init__(self):
        self.requests = []  # (path, headers, body as parsed JSON)
        self.lock = threading.Lock()
        self.server = None
        self.silent = None

    def start(self):
        recorder = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                if self.headers.get("Content-Encoding") == "gzip":
                    body = gzip.decompress(body)
                with recorder.lock:
                    recorder.requests.append((self.path, dict(self.headers), json.loads(body)))
                answer = b'{"status":"Ok"}'
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            def log_message(self, *args):
                pass

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def start_silent(self):
        """A host that takes connections and never answers them."""
        self.silent = socket.socket()
        self.silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.silent.bind(("127.0.0.1", PORT))
        self.silent.listen(16)

    def stop_silent(self):
        if self.silent:
            self.silent.close()
            self.silent = None

    def events(self):
        with self.lock:
            return [event for _, _, body in self.requests for event in body["batch"]]

    def wait_for_event(self, name, count=1, timeout=20):
        found = wait_for(lambda: len([e for e in self.events() if e["event"] == name]) >= count, timeout)
        if not found:
            raise AssertionError(f"{count} × {name!r} did not arrive; received: {[e['event'] for e in self.events()]}")


def request_helpers_of(pid):
    """The request helpers (budtick-fetch) still running for the program that had this pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                arguments = cmdline.read().split(b"\0")
        except OSError:
            continue
        if len(arguments) >= 2 and os.path.basename(arguments[0]) == b"budtick-fetch" and arguments[1] == b"%d" % pid:
            found.append(int(entry))
    return found


class UsageEvents(DesktopTestCase):
    maxDiff = None

    def setUp(self):
        self.session.forget_data()
        self.server = RecordingServer()
        self.addCleanup(self.server.stop)
        self.addCleanup(self.server.stop_silent)

    def launch(self, binary=None, **env):
        budtick = Budtick(self.session, binary, **env)
        self.addCleanup(lambda: budtick.process.poll() is not None or self.session.stop(budtick.process))
        return budtick

    def close(self, budtick):
        """Closes the main window as its close button does; the program must end cleanly."""
        self.session.request_close(wait_for(lambda: self.session.window("Budtick"), 10))
        self.assertEqual(budtick.process.wait(30), 0)

    def queued(self):
        """How many events wait in the program's database."""
        try:
            connection = sqlite3.connect("file:" + self.session.database() + "?mode=ro", uri=True)
            try:
                return connection.execute("SELECT count(*) FROM usage_events").fetchone()[0]
            finally:
                connection.close()
        except sqlite3.Error:
            return 0

    def test_every_event_arrives_with_its_properties(self):
        # A long focus session, then a break of 6 s that completes the plan.
        self.session.seed(stored_plan([(25, "focus"), (0.1, "break")]))
        self.server.start()
        budtick = self.launch()

        # The timer page: start, pause, restart, skip to the break, and let it run out.
        budtick.press("Start", "push button")
        self.assertTrue(wait_for(lambda: budtick.timer_text() not in ("Focus 25:00", ""), 10), budtick.timer_text())
        budtick.press("Pause", "push button")
        self.server.wait_for_event("timer-paused")
        paused_at = self.session.entry_json("timer-store")["state"]["timeLeft"]
        budtick.press("Restart", "push button")
        budtick.press("Skip", "push button")
        self.assertTrue(wait_for(lambda: budtick.timer_text() == "Break 0:06", 10), budtick.timer_text())
        budtick.press("Start", "push button")
        self.server.wait_for_event("sessions-completed")
        budtick.press("Auto-play next session", "check box")
        budtick.press("Mini timer", "push button")
        self.assertIsNotNone(wait_for(lambda: self.session.window("Mini Timer"), 10))
        budtick.press("Mini timer", "push button")
        self.assertTrue(wait_for(lambda: self.session.window("Mini Timer") is None, 10))
        budtick.press("Mini timer", "push button")
        # Closed by its own close button: nothing is raised.
        self.session.request_close(wait_for(lambda: self.session.window("Mini Timer"), 10))
        self.assertTrue(wait_for(lambda: self.session.window("Mini Timer") is None, 10))

        # The settings page: a preset applied, a custom preset made, plant, theme, mode and alarm.
        budtick.press("Settings", "push button")
        budtick.open_preset_list()
        budtick.act(budtick.find("Quick Sprint", "list item"), ("Press", "Toggle", "Select", "press"))
        budtick.press("Apply Sessions", "push button")
        self.server.wait_for_event("sessions-updated")
        budtick.press("Settings", "push button")
        budtick.press("Save as Preset", "push button")
        budtick.press("New preset", "push button")
        self.server.wait_for_event("custom-preset-created")
        budtick.press("Close", "push button")
        budtick.press("Theme & Plant")
        budtick.press("Snake Plant")
        budtick.press("Snake Plant")  # the chosen plant again: raised again
        budtick.press("Moss")
        budtick.press("Moss")  # the chosen theme again: raised again
        budtick.press("Dark mode", "check box")
        budtick.press("Sound & Alarms")
        budtick.press("Bell")
        self.server.wait_for_event("alarm-changed")
        budtick.press("Bell")  # the chosen alarm again: nothing
        self.close(budtick)
        self.server.wait_for_event("$pageleave")

        received = self.server.events()
        quick = [(15, "focus"), (5, "break"), (15, "focus"), (5, "break"), (15, "focus"), (10, "break")]
        with open(os.path.join(PLANTS, "snake-plant.json")) as f:
            snake_plant = {"id": "snake-plant", "name": "Snake Plant",
                           "animationData": as_javascript_writes_it(json.load(f)), "growthEndFrame": 310}
        home = {"$current_url": "app://budtick/", "$pathname": "/"}
        settings = {"$current_url": "app://budtick/settings", "$pathname": "/settings"}
        expected = [
            ("$pageview", home),
            ("timer-started", {"duration": 1500, "type": "focus"}),
            ("timer-paused", {"duration": paused_at, "type": "focus"}),
            ("timer-reset", {"timeSpent": paused_at, "resetTo": 1500, "type": "focus"}),
            ("timer-started", {"duration": 6, "type": "break"}),
            ("timer-completed", {"duration": 6, "type": "break"}),
            ("sessions-completed", {"sessionCount": 2, "focusSessions": 1, "breakSessions": 1}),
            ("autoplay-toggled", {"enabled": True}),
            ("mini-timer-toggled", {"open": True}),
            ("mini-timer-toggled", {"open": False}),
            ("mini-timer-toggled", {"open": True}),
            ("$pageview", settings),
            ("preset-selected", {"presetId": "quick"}),
            ("sessions-updated", {"sessionCount": 6, "sessions": [
                # the statuses as the editor passed them in, before the store marks the first active
                {"type": kind, "duration": minutes, "status": "upcoming"} for minutes, kind in quick]}),
            ("$pageview", home),
            ("$pageview", settings),
            ("custom-preset-created", {"presetName": "My Untitled Preset #1", "presetId": None}),
            ("plant-changed", {"plant": snake_plant}),
            ("plant-changed", {"plant": snake_plant}),
            ("theme-changed", {"theme": "MOSS"}),
            ("theme-changed", {"theme": "MOSS"}),
            ("themeMode-changed", {"newMode": "dark"}),
            ("alarm-changed", {"alarm": {"id": "bell", "label": "Bell", "src": "/alarms/bell.mp3"}}),
            ("$pageleave", settings),
        ]
        self.assertEqual([e["event"] for e in received], [name for name, _ in expected])

        distinct_ids = set()
        for event, (name, properties) in zip(received, expected):
            with self.subTest(event=name):
                self.assertEqual(list(event), ["event", "properties", "timestamp", "uuid"])
                self.assertRegex(event["uuid"], UUID)
                self.assertRegex(event["timestamp"], TIMESTAMP)
                own = {key: value for key, value in event["properties"].items() if key not in CLIENT_FIELDS}
                if name == "custom-preset-created":
                    self.assertRegex(own["presetId"], UUID)
                    properties = dict(properties, presetId=own["presetId"])
                self.assertEqual(own, properties)
                # JSON types as well as values: whole seconds are integers, flags are booleans.
                self.assertEqual(json.dumps(own, sort_keys=True), json.dumps(properties, sort_keys=True))
                client = event["properties"]
                self.assertEqual((client["platform"], client["app"], client["$lib"]),
                                 ("desktop", "budtick_desktop", "budtick-desktop"))
                distinct_ids.add(client["distinct_id"])
        self.assertEqual(len({e["uuid"] for e in received}), len(received))
        self.assertEqual(len(distinct_ids), 1)
        self.assertRegex(distinct_ids.pop(), UUID)

        for path, headers, body in self.server.requests:
            self.assertEqual(path, "/batch/")
            self.assertTrue(headers["Content-Type"].startswith("application/json"), headers)
            self.assertEqual(body["api_key"], TOKEN)
            self.assertRegex(body["sent_at"], TIMESTAMP)
        self.assertEqual(self.queued(), 0)

    def test_nothing_is_lost_or_sent_twice_across_an_outage_a_restart_and_a_kill(self):
        self.session.seed(stored_plan([(25, "focus"), (5, "break")]))
        self.server.start()
        first = self.launch()
        self.server.wait_for_event("$pageview")

        # The server goes away; the program carries on as before and keeps what it raises.
        self.server.stop()
        first.press("Start", "push button")
        first.press("Pause", "push button")
        first.press("Mini timer", "push button")
        self.assertIsNotNone(wait_for(lambda: self.session.window("Mini Timer"), 10))
        first.press("Mini timer", "push button")
        self.assertTrue(wait_for(lambda: self.session.window("Mini Timer") is None, 10))
        self.assertTrue(wait_for(lambda: self.queued() == 4, 10), self.queued())
        self.close(first)

        # A host that never answers: the program works, exits in time, and loses nothing.
        self.server.start_silent()
        second = self.launch()
        second.press("Settings", "push button")
        second.press("Theme & Plant")
        second.press("Moss")
        self.assertTrue(wait_for(lambda: self.queued() == 8, 10), self.queued())
        # Closed while a request hangs: the page leave captured at the close is kept all the same.
        self.assertTrue(wait_for(lambda: request_helpers_of(second.process.pid), 15))
        self.close(second)
        self.assertEqual(self.queued(), 9)
        # Its requests hang in helper processes, which end with the program.
        self.assertTrue(wait_for(lambda: not request_helpers_of(second.process.pid), 5),
                        request_helpers_of(second.process.pid))

        # Killed outright with events waiting.
        third = self.launch()
        third.press("Start", "push button")
        self.assertTrue(wait_for(lambda: self.queued() == 11, 10), self.queued())
        # Killed while a request hangs in its helper: the helper goes with it.
        self.assertTrue(wait_for(lambda: request_helpers_of(third.process.pid), 15))
        os.kill(third.process.pid, signal.SIGKILL)
        third.process.wait()
        self.assertTrue(wait_for(lambda: not request_helpers_of(third.process.pid), 5),
                        request_helpers_of(third.process.pid))
        self.server.stop_silent()

        # Back online: the next run sends all of it, each event once.
        self.server.start()
        fourth = self.launch()
        self.server.wait_for_event("$pageview", 4)
        self.assertTrue(wait_for(lambda: self.queued() == 0, 20), self.queued())
        self.close(fourth)
        self.server.wait_for_event("$pageleave", 3)

        received = self.server.events()
        uuids = [e["uuid"] for e in received]
        self.assertEqual(len(set(uuids)), len(uuids), "an acknowledged event was sent again")
        self.assertEqual(
            collections.Counter(e["event"] for e in received),
            collections.Counter({"$pageview": 5, "$pageleave": 3, "mini-timer-toggled": 2, "timer-started": 2,
                                 "timer-paused": 1, "theme-changed": 1}))
        self.assertEqual(len({e["properties"]["distinct_id"] for e in received}), 1)

    def test_nothing_is_sent_without_a_token_or_with_do_not_track(self):
        self.server.start()
        for binary, env in ((NO_TOKEN_BINARY, {}), (None, {"DO_NOT_TRACK": "1"})):
            with self.subTest(binary=binary, env=env):
                budtick = self.launch(binary, **env)
                budtick.press("Settings", "push button")
                budtick.press("Theme & Plant")
                budtick.press("Moss")
                self.assertTrue(wait_for(lambda: self.session.entries().get("themeKey") == "MOSS", 10))
                self.close(budtick)
                self.session.forget_data()
        time.sleep(1)
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
