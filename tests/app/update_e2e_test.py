"""Update notices of the real binary, built to ask a release server of this test's own (https on
127.0.0.1, certified by an authority made here), driven through AT-SPI under an X server of its
own: a newer version shows the toast, the dot on Settings and the banner; "no content" shows
none of them. The binary runs from its build folder, not from an AppImage, so it cannot replace
itself: its toast and banner say how to update, and it never fetches the installer.

Run with Debian's own Python from tests/app, with BUDTICK_BINARY (the update test build),
BUDTICK_UPDATE_E2E_DIR set as CMake sets it. The release server takes a free port, which the
program reads from BUDTICK_UPDATE_E2E_PORT.
"""

import json
import os
import subprocess
import sys
import time
import unittest

from desktop_session import DesktopSession, wait_for
from settings_e2e_test import Budtick

FOLDER = os.environ["BUDTICK_UPDATE_E2E_DIR"]
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "updater", "release_server.py")
MANIFEST_PATH = "/api/releases/latest/linux/x86_64/0.3.2"
INSTALLER_PATH = "/budtick.AppImage"


def make_authority():
    """A certificate authority (written where the test build looks for it) and the server's
    certificate for 127.0.0.1."""
    os.makedirs(FOLDER, exist_ok=True)

    def path(name):
        return os.path.join(FOLDER, name)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run = lambda *argv: subprocess.run(argv, check=True, capture_output=True)  # noqa: E731
    run("openssl", "req", "-x509", *ec, "-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2",
        "-subj", "/CN=Budtick test authority")
    run("openssl", "req", *ec, "-keyout", path("key.pem"), "-out", path("server.csr"), "-subj", "/CN=127.0.0.1")
    with open(path("server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\n")
    run("openssl", "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
        "-CAcreateserial", "-out", path("cert.pem"), "-days", "2", "-extfile", path("server.ext"))
    return path


class UpdateNotices(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.path = staticmethod(make_authority())
        cls.routes = cls.path("routes.json")
        cls.log = cls.path("requests.log")
        cls.serve({})
        cls.server = subprocess.Popen(
            [sys.executable, SERVER, cls.path("cert.pem"), cls.path("key.pem"), cls.routes, cls.log],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        port = cls.server.stdout.readline().decode().strip()
        if not port:
            raise AssertionError("the release server did not start: " + cls.server.stderr.read().decode())
        # The programs started from here inherit it.
        os.environ["BUDTICK_UPDATE_E2E_PORT"] = port
        cls.session = DesktopSession()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        cls.server.kill()
        cls.server.wait()

    @classmethod
    def serve(cls, routes):
        with open(cls.routes, "w") as f:
            json.dump(routes, f)
        open(cls.log, "w").close()

    def checks(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f if MANIFEST_PATH in line]

    def downloads(self):
        with open(self.log) as f:
            return [line for line in f if INSTALLER_PATH in line]

    def offer_an_update(self):
        manifest = self.path("manifest.json")
        installer = "https://127.0.0.1:%s%s" % (os.environ["BUDTICK_UPDATE_E2E_PORT"], INSTALLER_PATH)
        with open(manifest, "w") as f:
            json.dump({"version": "v0.4.0", "notes": "Faster ticks", "pub_date": "2026-12-01T10:00:00Z",
                       "platforms": {"linux-x86_64": {"url": installer, "signature": "x"}}}, f)
        self.serve({MANIFEST_PATH: {"status": 200, "body": manifest},
                    INSTALLER_PATH: {"status": 200, "body": manifest}})

    def showing(self, budtick, name, role=None):
        try:
            budtick.find(name, role, timeout=0.5)
            return True
        except AssertionError:
            return False

    def start(self):
        self.session.forget_data()
        budtick = Budtick(self.session)
        self.addCleanup(self.session.stop, budtick.process)
        return budtick

    def test_a_newer_version_shows_the_toast_the_dot_and_the_banner(self):
        self.offer_an_update()
        budtick = self.start()

        toast = budtick.find("Update available", "alert")
        self.assertTrue(self.showing(budtick, "How to update", "push button"))
        self.assertEqual(len(self.checks()), 1)
        self.assertEqual(self.checks()[0]["accept"], "application/json")
        settings = budtick.find("Settings")
        self.assertIn("Update available", settings.description)
        budtick.act(settings)
        budtick.find("A new update is available")
        self.assertIsNotNone(toast)

    def test_a_copy_that_cannot_update_itself_says_how_and_fetches_nothing(self):
        self.offer_an_update()
        budtick = self.start()

        budtick.act(budtick.find("How to update", "push button"))
        budtick.find("A new update is available")
        budtick.find("Install the new version by hand")
        self.assertFalse(self.showing(budtick, "Update now", "push button"))
        time.sleep(1)  # a download, had one started
        self.assertEqual(self.downloads(), [])

    def test_no_content_shows_nothing(self):
        self.serve({MANIFEST_PATH: {"status": 204}})
        budtick = self.start()
        self.assertTrue(wait_for(lambda: len(self.checks()) == 1, 20), "the program asked the server")
        time.sleep(1)  # the answer's effects, had there been any
        self.assertFalse(self.showing(budtick, "Update available", "alert"))
        settings = budtick.find("Settings")
        self.assertNotIn("Update available", settings.description or "")
        budtick.act(settings)
        budtick.find("Sound & Alarms")
        self.assertFalse(self.showing(budtick, "A new update is available"))

    def test_a_server_that_never_answers_does_not_keep_the_program_from_ending(self):
        self.serve({MANIFEST_PATH: {"hang": True}})
        budtick = self.start()
        self.assertTrue(wait_for(lambda: len(self.checks()) == 1, 20), "the program asked the server")
        closed = time.monotonic()
        self.session.request_close(self.session.window("Budtick"))
        self.assertEqual(budtick.process.wait(20), 0)
        print("ended %.2f s after the close request" % (time.monotonic() - closed), file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
