"""Installs the build into a scratch root, as a package would, and checks what the desktop needs:
the program with its helper and its alarm module, the desktop file, the AppStream metadata and the
icons, each accepted by the desktop's own validators; and what Debian needs: the copyright file in
its machine-readable format, with the bundled fonts' licences beside it."""

import fnmatch
import glob
import os
import re
import subprocess
import tempfile
import unittest

BUILD = os.environ["BUDTICK_BUILD_DIR"]
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DESKTOP_ID = "com.budtick.Budtick"
DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def dep5_paragraphs(text):
    """Each paragraph as {field name in lower case: (first line, [continuation lines])}."""
    paragraphs = []
    for block in re.split(r"\n[ \t]*\n", text.strip("\n")):
        fields, last = {}, None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t"):
                if last is None:
                    raise ValueError(f"continuation line before any field: {line!r}")
                fields[last][1].append(line.strip())
                continue
            name, colon, value = line.partition(":")
            if not colon or not re.fullmatch(r"[!-9;-~]+", name):
                raise ValueError(f"not a field: {line!r}")
            last = name.lower()
            if last in fields:
                raise ValueError(f"{name} twice in one paragraph")
            fields[last] = (value.strip(), [])
        paragraphs.append(fields)
    return paragraphs


def licence_names(expression):
    return {name.lower() for name in re.split(r"\s+(?:and|or)\s+|\s*,\s*", expression) if name}


def words(lines):
    """A licence's text without its layout: DEP-5 folds lines and spells an empty one '.'."""
    return " ".join(line.strip() for line in lines if line.strip() not in ("", ".")).split()


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.TemporaryDirectory()
        cls.installed = subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"],
                                       env=dict(os.environ, DESTDIR=cls.root.name), capture_output=True, text=True)
        cls.usr = os.path.join(cls.root.name, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.root.cleanup()

    def setUp(self):
        self.assertEqual(self.installed.returncode, 0, self.installed.stderr)

    def test_the_install_holds_the_program_its_desktop_file_metadata_and_icons(self):
        usr = self.usr
        for path in ["bin/budtick", "libexec/budtick/budtick-fetch"]:
            self.assertTrue(os.access(os.path.join(usr, path), os.X_OK), path)
        self.assertEqual(len(glob.glob(os.path.join(usr, "lib*/**/budtick-audio.so"), recursive=True)), 1)

        desktop = os.path.join(usr, "share/applications", DESKTOP_ID + ".desktop")
        metainfo = os.path.join(usr, "share/metainfo", DESKTOP_ID + ".metainfo.xml")
        for command in (["desktop-file-validate", desktop], ["appstreamcli", "validate", "--no-net", metainfo]):
            checked = subprocess.run(command, capture_output=True, text=True)
            self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        groups, group = {}, None
        with open(desktop) as f:
            for line in f:
                line = line.strip()
                if line.startswith("["):
                    group = groups.setdefault(line.strip("[]"), {})
                elif "=" in line:
                    group.update([line.split("=", 1)])
        entries = groups["Desktop Entry"]
        self.assertEqual(entries["Exec"], "budtick")
        self.assertEqual(entries["Icon"], DESKTOP_ID)
        self.assertEqual(entries["Categories"], "Utility;Clock;")
        # Docks and launchers offer the timer's actions, which the command line carries out.
        self.assertEqual(entries["Actions"], "Toggle;Skip;MiniTimer;")
        self.assertEqual({name: groups["Desktop Action " + name]["Exec"] for name in ("Toggle", "Skip", "MiniTimer")},
                         {"Toggle": "budtick --toggle", "Skip": "budtick --skip", "MiniTimer": "budtick --mini-timer"})
        self.assertTrue(os.path.isfile(os.path.join(usr, "share/dbus-1/interfaces/com.budtick.Budtick1.xml")))
        with open(metainfo) as f:
            self.assertIn('<release version="0.3.2"', f.read())

        icons = os.path.join(usr, "share/icons/hicolor")
        for size in (16, 24, 32, 48, 64, 128, 256):
            self.assertTrue(os.path.isfile(f"{icons}/{size}x{size}/apps/{DESKTOP_ID}.png"), size)
        self.assertTrue(os.path.isfile(f"{icons}/scalable/apps/{DESKTOP_ID}.svg"))

    def test_the_copyright_file_is_machine_readable_and_the_font_licences_lie_beside_it(self):
        doc = os.path.join(self.usr, "share/doc/budtick")
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
            header, *paragraphs = dep5_paragraphs(f.read())
        self.assertEqual(header["format"][0].replace("http://", "https://").rstrip("/") + "/", DEP5_FORMAT)
        self.assertEqual(header["upstream-name"][0], "Budtick")

        stanzas, texts, used = [], {}, set()  # stanzas: (patterns, licence) in the file's order
        for paragraph in paragraphs:
            self.assertIn("license", paragraph, paragraph)
            name, text = paragraph["license"]
            self.assertTrue(name, paragraph)
            if "files" in paragraph:
                self.assertTrue(paragraph.get("copyright", ("",))[0], f"Files: {paragraph['files'][0]} has no Copyright")
                patterns = " ".join([paragraph["files"][0], *paragraph["files"][1]]).split()
                stanzas.append((patterns, name))
                used |= licence_names(name)
            else:
                self.assertTrue(text, f"the standalone License: {name} has no text")
            if text:
                texts[name.lower()] = text
        self.assertEqual(stanzas[0][0], ["*"], "the first Files paragraph covers the whole tree")
        for name in sorted(used):
            self.assertTrue(name in texts, f"License: {name} is used, but its text is nowhere")
        for patterns, _ in stanzas[1:]:
            for pattern in patterns:
                self.assertTrue(glob.glob(pattern, root_dir=SOURCE), f"Files: {pattern} matches nothing")

        # The last Files paragraph that matches a file governs it: every bundled font must fall to
        # the OFL, and the licence published with it must be installed and be the one quoted.
        fonts = os.path.join(SOURCE, "assets/fonts")
        for font in sorted(os.listdir(fonts)):
            governing = [name for patterns, name in stanzas
                         if any(fnmatch.fnmatchcase(f"assets/fonts/{font}", p) for p in patterns)][-1]
            self.assertEqual(governing, "OFL-1.1", font)
            if not font.endswith(".ttf"):
                continue
            licence = font.split("-")[0] + "-OFL.txt"
            with open(os.path.join(fonts, licence), encoding="utf-8") as source:
                published = source.read()
            with open(os.path.join(doc, licence), encoding="utf-8") as copy:
                self.assertEqual(copy.read(), published, licence)
            quoted = published[published.index("SIL OPEN FONT LICENSE"):].splitlines()
            self.assertEqual(words(texts["ofl-1.1"]), words(quoted), licence)


if __name__ == "__main__":
    unittest.main()
