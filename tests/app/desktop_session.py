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
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="budtick-a11y-")
        self.data = os.path.join(self.root, "data")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self._processes = []
        self.display = self._start_x()
        self.bus_address = self._start_session_bus()
        env = self.environment()
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"], env)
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
                "QT_QPA_PLATFORM": "xcb",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            }
        )
        return env

    def _spawn(self, argv, env, **kwargs):
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self._processes.append(process)
        return process

    def _start_x(self):
        read, write = os.pipe()
        self._spawn(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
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
        )
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        return address

    def launch(self, binary):
        return self._spawn([binary], self.environment(), stderr=subprocess.PIPE)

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
        shutil.rmtree(self.root, ignore_errors=True)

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

    # --- pixels ----------------------------------------------------------------------------------

    def pixel(self, x, y):
        """The colour at a point of the screen, as (r, g, b)."""
        if not self._x:
            self._xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
            self._xlib.XOpenDisplay.restype = ctypes.c_void_p
            self._xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            self._xlib.XDefaultRootWindow.restype = ctypes.c_ulong
            self._xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                             ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            self._xlib.XGetImage.restype = ctypes.c_void_p
            self._xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
            self._xlib.XGetPixel.restype = ctypes.c_ulong
            self._xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
            self._xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            self._x = self._xlib.XOpenDisplay(self.display.encode())
        root = self._xlib.XDefaultRootWindow(self._x)
        all_planes = 0xFFFFFFFF
        z_pixmap = 2
        image = self._xlib.XGetImage(self._x, root, x, y, 1, 1, all_planes, z_pixmap)
        value = self._xlib.XGetPixel(image, 0, 0)
        self._xlib.XDestroyImage(image)
        return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)
