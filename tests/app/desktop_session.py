"""A throw-away desktop for end-to-end runs of the real binary: an X server, a session bus with
the accessibility bus on it, and a fresh data folder. Controls are found and pressed through
AT-SPI, the way a screen reader does it; pixels are read from the X server with Xlib.

Import this module before pyatspi: the session bus must be known before pyatspi connects.
"""

import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time
import unittest


class _XImageHeader(ctypes.Structure):
    """The leading fields of Xlib's XImage."""

    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
        ("pad", ctypes.c_long * 12),  # an XEvent is 24 longs
    ]


def stored_plan(sessions, settings=None):
    """Stored entries of a plan of (minutes, type) pairs, as the program writes them: the first
    session active, loaded and idle; with a "settings" state when one is given."""
    text = lambda value: json.dumps(value, separators=(",", ":"))  # noqa: E731
    minutes, kind = sessions[0]
    entries = {
        "sessions": text({"state": {"sessions": [{"id": "00000000-0000-4000-8000-%012d" % i, "duration": length,
                                                  "type": type_, "status": "active" if i == 0 else "upcoming"}
                                                 for i, (length, type_) in enumerate(sessions)],
                                    "activeSessionIndex": 0, "customPresets": [], "preset": "custom"},
                          "version": 0}),
        "timer-store": text({"state": {"timeLeft": minutes * 60, "sessionLength": minutes * 60, "type": kind,
                                       "status": "idle"}, "version": 0}),
    }
    if settings is not None:
        entries["settings"] = text({"state": settings, "version": 0})
    return entries


# The focus history's table as the program creates it (a start finds it there and keeps its rows).
HISTORY_TABLE = (
    "CREATE TABLE IF NOT EXISTS history(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL,"
    " ended_ms INTEGER NOT NULL, utc_offset INTEGER NOT NULL, day INTEGER NOT NULL, type TEXT NOT NULL,"
    " planned_seconds REAL NOT NULL, elapsed_seconds REAL NOT NULL, outcome TEXT NOT NULL, preset TEXT NOT NULL,"
    " plant TEXT NOT NULL, plan_completed INTEGER NOT NULL)")


def history_row(started, elapsed, kind, outcome="completed", planned=None, plant="peace-lily", plan_completed=False):
    """A record of the focus history as the program stores it: a session of `kind` started at `started`
    (seconds since the epoch, in this machine's time zone) that counted `elapsed` seconds."""
    offset = time.localtime(started).tm_gmtoff
    return (int(started * 1000), int((started + elapsed) * 1000), offset, (int(started) + offset) // 86400, kind,
            planned if planned is not None else elapsed, elapsed, outcome, "classic", plant,
            1 if plan_completed else 0)


def wait_for(condition, timeout=15.0, interval=0.05):
    """Polls `condition` until it returns something true; returns that, or None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


class DesktopSession:
    def __init__(self, screen="1280x1024"):
        self.root = tempfile.mkdtemp(prefix="budtick-a11y-")
        self.screen = screen
        self.data = os.path.join(self.root, "data")
        self.cache = os.path.join(self.root, "cache")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self._processes = []
        self.display = self._start_x(screen)
        self.bus_address = self._start_session_bus()
        env = self.environment()
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"], env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # pyatspi reads these when it is first imported.
        os.environ.update({key: env[key] for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        os.environ["NO_AT_BRIDGE"] = "1"
        self._x = None

    def environment(self):
        env = {key: value for key, value in os.environ.items() if key not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(
            {
                "DISPLAY": self.display,
                "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
                "XDG_RUNTIME_DIR": self.runtime,
                "XDG_DATA_HOME": self.data,
                "XDG_CACHE_HOME": self.cache,
                "QT_QPA_PLATFORM": "xcb",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            }
        )
        return env

    def _spawn(self, argv, env, **kwargs):
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self._processes.append(process)
        return process

    def _start_x(self, screen):
        read, write = os.pipe()
        self._spawn(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", screen + "x24", "-nolisten", "tcp",
             # no server reset when the last client goes: a client starting then would be refused
             "-noreset"],
            dict(os.environ),
            pass_fds=(write,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        return ":" + number

    def _start_session_bus(self):
        bus = self._spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            dict(os.environ, XDG_RUNTIME_DIR=self.runtime),
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        return address

    def launch(self, binary, **extra_env):
        return self._spawn([binary], dict(self.environment(), **extra_env), stderr=subprocess.PIPE)

    def stop(self, process):
        """Ends a program started by launch()."""
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process.stderr:
            process.stderr.close()
        self._processes.remove(process)

    def forget_data(self):
        """A fresh data folder, as on a machine where the program never ran."""
        shutil.rmtree(self.data, ignore_errors=True)
        shutil.rmtree(self.cache, ignore_errors=True)

    def seed(self, entries):
        """Stored entries for the next start, as an earlier run would have left them."""
        os.makedirs(os.path.dirname(self.database()), exist_ok=True)
        connection = sqlite3.connect(self.database())
        with connection:
            connection.execute("CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
            connection.executemany("INSERT OR REPLACE INTO entries VALUES(?, ?)", entries.items())
        connection.close()

    def close(self):
        if self._x:
            self._xlib.XCloseDisplay(self._x)
            self._x = None
        for process in reversed(self._processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def seed_history(self, rows):
        """Records of the focus history for the next start (rows made by history_row)."""
        os.makedirs(os.path.dirname(self.database()), exist_ok=True)
        connection = sqlite3.connect(self.database())
        with connection:
            connection.execute(HISTORY_TABLE)
            connection.executemany("INSERT INTO history(started_ms, ended_ms, utc_offset, day, type, planned_seconds,"
                                   " elapsed_seconds, outcome, preset, plant, plan_completed)"
                                   " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
        connection.close()

    # --- the stored state -----------------------------------------------------------------------

    def database(self):
        return os.path.join(self.data, "com.budtick", "state.sqlite3")

    def entries(self):
        if not os.path.exists(self.database()):
            return {}
        connection = sqlite3.connect("file:" + self.database() + "?mode=ro", uri=True)
        try:
            return dict(connection.execute("SELECT key, value FROM entries"))
        except sqlite3.Error:
            return {}
        finally:
            connection.close()

    def entry_json(self, key):
        text = self.entries().get(key)
        return json.loads(text) if text is not None else None

    # --- windows and pixels ----------------------------------------------------------------------

    def window(self, title):
        """The X id of the visible window with exactly this title, or None."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               env=self.environment(), capture_output=True, text=True).stdout.split()
        return int(found[0]) if found else None

    def request_close(self, window_id):
        """What a window manager's close button sends: WM_DELETE_WINDOW to the window."""
        self.pixel(0, 0)  # opens the connection
        xlib = self._xlib
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        event = _XClientMessageEvent()
        event.type = 33  # ClientMessage
        event.window = window_id
        event.message_type = xlib.XInternAtom(self._x, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = xlib.XInternAtom(self._x, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        xlib.XSendEvent(self._x, window_id, 0, 0, ctypes.byref(event))
        xlib.XFlush(self._x)

    def cover(self):
        """Maps a plain window over the whole screen, above every other; its X id."""
        self.pixel(0, 0)  # opens the connection
        xlib = self._xlib
        xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                             ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                             ctypes.c_ulong]
        xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
        xlib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        width, height = (int(side) for side in self.screen.split("x"))
        window = xlib.XCreateSimpleWindow(self._x, xlib.XDefaultRootWindow(self._x), 0, 0, width, height, 0, 0, 0)
        xlib.XMapRaised(self._x, window)
        xlib.XSync(self._x, 0)
        return window

    def uncover(self, window):
        self._xlib.XDestroyWindow(self._x, window)
        self._xlib.XSync(self._x, 0)

    def geometry(self, window_id):
        """(x, y, width, height) of a window on the screen."""
        shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window_id)], env=self.environment(),
                               capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=", 1) for line in shown.split())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def pixel(self, x, y):
        """The colour at a point of the screen, as (r, g, b)."""
        return self.pixels(x, y, 1, 1)[0][0]

    def pixels(self, x, y, width, height):
        """A region of the screen, as rows of (r, g, b)."""
        if not self._x:
            self._xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
            self._xlib.XOpenDisplay.restype = ctypes.c_void_p
            self._xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            self._xlib.XDefaultRootWindow.restype = ctypes.c_ulong
            self._xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                             ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            self._xlib.XGetImage.restype = ctypes.c_void_p
            self._xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
            self._xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            self._x = self._xlib.XOpenDisplay(self.display.encode())
        root = self._xlib.XDefaultRootWindow(self._x)
        all_planes = 0xFFFFFFFF
        z_pixmap = 2
        image = self._xlib.XGetImage(self._x, root, x, y, width, height, all_planes, z_pixmap)
        if not image:
            raise RuntimeError(f"could not read {width}x{height} at {x},{y} from the screen")
        header = _XImageHeader.from_address(image)
        if header.bits_per_pixel != 32 or header.width != width or header.height != height:
            raise RuntimeError(f"unexpected image: {header.width}x{header.height}, {header.bits_per_pixel} bits")
        stride = header.bytes_per_line  # read before the image (and the header with it) is freed
        data = ctypes.string_at(header.data, stride * height)
        self._xlib.XDestroyImage(image)
        rows = []
        for row in range(height):
            start = row * stride
            line = data[start : start + 4 * width]
            # 32-bit pixels, least significant byte first: blue, green, red, unused.
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, 4 * width, 4)])
        return rows


class DesktopTestCase(unittest.TestCase):
    """Tests that share one throw-away desktop per class (pyatspi stays bound to the first session
    bus it meets). SCREEN sets the X server's size."""

    SCREEN = "1280x1024"

    @classmethod
    def setUpClass(cls):
        cls.session = DesktopSession(screen=cls.SCREEN)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
