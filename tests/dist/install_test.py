"""Installs the build into a scratch root, as a package would, and checks what the desktop needs:
the program with its helper and its alarm module, the desktop file, the AppStream metadata and the
icons, each accepted by the desktop's own validators."""

import glob
import os
import subprocess
import tempfile
import unittest

BUILD = os.environ["BUDTICK_BUILD_DIR"]
DESKTOP_ID = "com.budtick.Budtick"


class InstallTest(unittest.TestCase):
    def test_the_install_holds_the_program_its_desktop_file_metadata_and_icons(self):
        with tempfile.TemporaryDirectory() as root:
            installed = subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"],
                                       env=dict(os.environ, DESTDIR=root), capture_output=True, text=True)
            self.assertEqual(installed.returncode, 0, installed.stderr)
            usr = os.path.join(root, "usr")
            for path in ["bin/budtick", "libexec/budtick/budtick-fetch"]:
                self.assertTrue(os.access(os.path.join(usr, path), os.X_OK), path)
            self.assertEqual(len(glob.glob(os.path.join(usr, "lib*/**/budtick-audio.so"), recursive=True)), 1)

            desktop = os.path.join(usr, "share/applications", DESKTOP_ID + ".desktop")
            metainfo = os.path.join(usr, "share/metainfo", DESKTOP_ID + ".metainfo.xml")
            for command in (["desktop-file-validate", desktop], ["appstreamcli", "validate", "--no-net", metainfo]):
                checked = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
            with open(desktop) as f:
                entries = dict(line.strip().split("=", 1) for line in f if "=" in line)
            self.assertEqual(entries["Exec"], "budtick")
            self.assertEqual(entries["Icon"], DESKTOP_ID)
            self.assertEqual(entries["Categories"], "Utility;Clock;")
            with open(metainfo) as f:
                self.assertIn('<release version="0.3.2"', f.read())

            icons = os.path.join(usr, "share/icons/hicolor")
            for size in (16, 24, 32, 48, 64, 128, 256):
                self.assertTrue(os.path.isfile(f"{icons}/{size}x{size}/apps/{DESKTOP_ID}.png"), size)
            self.assertTrue(os.path.isfile(f"{icons}/scalable/apps/{DESKTOP_ID}.svg"))


if __name__ == "__main__":
    unittest.main()
