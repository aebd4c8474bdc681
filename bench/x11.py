"""What the benchmarks see of the X server from outside the programs, through Xlib and the DAMAGE
extension (ctypes on libX11.so.6 and libXdamage.so.1): when a program's window is mapped, and
how often each of its top-level windows is drawn on.

One connection, used only by one thread of its own: the other threads hand it work with call().
"""

import ctypes
import ctypes.util
import os
import queue
import select
import threading
import time

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

CREATE_NOTIFY, MAP_NOTIFY, CLIENT_MESSAGE = 16, 19, 33
SUBSTRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_REDIRECT_MASK = 1 << 19, 1 << 20
IS_VIEWABLE = 2
DAMAGE_REPORT_NON_EMPTY = 3
# Damage events closer together than this (server time) belong to one repaint: a program may draw
# one frame with several requests.
SAME_REPAINT_MS = 5


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", Window), ("window", Window),
                ("override_redirect", ctypes.c_int)]


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _libraries():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    p, u, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    for name, result, arguments in [
        ("XOpenDisplay", p, [ctypes.c_char_p]), ("XCloseDisplay", i, [p]), ("XDefaultRootWindow", Window, [p]),
        ("XConnectionNumber", i, [p]), ("XPending", i, [p]), ("XNextEvent", i, [p, ctypes.POINTER(XEvent)]),
        ("XSelectInput", i, [p, Window, ctypes.c_long]), ("XFlush", i, [p]), ("XSync", i, [p, i]),
        ("XInternAtom", Atom, [p, ctypes.c_char_p, i]),
        ("XGetWindowProperty", i, [p, Window, Atom, ctypes.c_long, ctypes.c_long, i, Atom,
                                   ctypes.POINTER(Atom), ctypes.POINTER(i), ctypes.POINTER(u),
                                   ctypes.POINTER(u), ctypes.POINTER(p)]),
        ("XFree", i, [p]), ("XGetWindowAttributes", i, [p, Window, ctypes.POINTER(XWindowAttributes)]),
        ("XSendEvent", i, [p, Window, i, ctypes.c_long, ctypes.POINTER(XClientMessageEvent)]),
        ("XSetErrorHandler", p, [ERROR_HANDLER]),
    ]:
        function = getattr(x, name)
        function.restype, function.argtypes = result, arguments
    for name, result, arguments in [
        ("XDamageQueryExtension", i, [p, ctypes.POINTER(i), ctypes.POINTER(i)]),
        ("XDamageCreate", u, [p, ctypes.c_ulong, i]), ("XDamageDestroy", None, [p, u]),
        ("XDamageSubtract", None, [p, u, u, u]),
    ]:
        function = getattr(damage, name)
        function.restype, function.argtypes = result, arguments
    return x, damage


class Observer:
    """Watches one X display from a thread of its own: every top-level window mapped (with the
    process id it names in _NET_WM_PID), and the damage of the windows it is asked to count."""

    def __init__(self, display):
        self.x, self.damage = _libraries()
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display}")
        # An X error (a window that went away before its damage was created) must not end the
        # benchmark, which Xlib's default handler would do.
        self._ignore_errors = ERROR_HANDLER(lambda display, error: 0)
        self.x.XSetErrorHandler(self._ignore_errors)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.damage.XDamageQueryExtension(self.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_notify = event_base.value
        self.root = self.x.XDefaultRootWindow(self.display)
        self.net_wm_pid = self.x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self.x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.maps = []  # (monotonic time, window, pid) of each top-level map
        self.damages = {}  # damage handle → window
        self.repaints = {}  # window → [(monotonic time, server ms)]
        self.lock = threading.Lock()
        self.work = queue.Queue()
        self.wake_read, self.wake_write = os.pipe()
        self.running = True
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    # -- the observer's thread --------------------------------------------------------------------

    def _loop(self):
        fd = self.x.XConnectionNumber(self.display)
        event = XEvent()
        while self.running:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                self._handle(event)
            readable, _, _ = select.select([fd, self.wake_read], [], [], 0.5)
            if self.wake_read in readable:
                os.read(self.wake_read, 64)
                while not self.work.empty():
                    function, done, result = self.work.get()
                    try:
                        result.append(function())
                    except Exception as error:  # handed back to the caller
                        result.append(error)
                    done.set()
                self.x.XFlush(self.display)

    def _handle(self, event):
        now = time.monotonic()
        if event.type == MAP_NOTIFY:
            mapped = ctypes.cast(ctypes.byref(event), ctypes.POINTER(XMapEvent)).contents
            if mapped.event == self.root and not mapped.override_redirect:
                pid = self._pid_of(mapped.window)
                with self.lock:
                    self.maps.append((now, mapped.window, pid))
        elif event.type == self.damage_notify:
            damaged = ctypes.cast(ctypes.byref(event), ctypes.POINTER(XDamageNotifyEvent)).contents
            self.damage.XDamageSubtract(self.display, damaged.damage, 0, 0)
            with self.lock:
                window = self.damages.get(damaged.damage)
                if window is not None:
                    self.repaints[window].append((now, damaged.timestamp))

    def _pid_of(self, window):
        kind, size = Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.display, window, self.net_wm_pid, 0, 1, 0, 0, ctypes.byref(kind),
                                           ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                                           ctypes.byref(data))
        pid = None
        if status == 0 and data.value:
            if count.value and size.value == 32:
                pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
            self.x.XFree(data)
        return pid

    # -- any thread -------------------------------------------------------------------------------

    def call(self, function):
        done, result = threading.Event(), []
        self.work.put((function, done, result))
        os.write(self.wake_write, b"x")
        if not done.wait(10):
            raise RuntimeError("the X observer does not answer")
        if isinstance(result[0], Exception):
            raise result[0]
        return result[0]

    def first_map(self, pids, since, timeout=30):
        """The monotonic time at which the first top-level window of one of these processes was
        mapped after `since`, waiting for it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                for when, _, pid in self.maps:
                    if when >= since and pid in pids:
                        return when
            time.sleep(0.01)
        raise RuntimeError(f"no window of process {sorted(pids)} was mapped")

    def count_repaints(self, windows):
        """Starts counting the repaints of these windows (a DamageNotify each time one is drawn on
        after the last was seen)."""

        def create():
            for window in windows:
                if window in self.repaints:
                    continue
                attributes = XWindowAttributes()
                if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
                    continue
                handle = self.damage.XDamageCreate(self.display, window, DAMAGE_REPORT_NON_EMPTY)
                with self.lock:
                    self.damages[handle] = window
                    self.repaints[window] = []
            self.x.XSync(self.display, 0)

        self.call(create)

    def stop_counting(self, windows):
        def destroy():
            with self.lock:
                for handle, window in list(self.damages.items()):
                    if window in windows:
                        self.damage.XDamageDestroy(self.display, handle)
                        del self.damages[handle]
                        del self.repaints[window]
            self.x.XSync(self.display, 0)

        self.call(destroy)

    def repaints_between(self, windows, start, end):
        """Repaints of these windows, added up, from start to end (monotonic times)."""
        total = 0
        with self.lock:
            for window in windows:
                last = None
                for when, server_ms in self.repaints.get(window, []):
                    if start <= when < end and (last is None or server_ms - last >= SAME_REPAINT_MS):
                        total += 1
                    last = server_ms
        return total

    def viewable(self, window):
        def query():
            attributes = XWindowAttributes()
            if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
                return False
            return attributes.map_state == IS_VIEWABLE

        return self.call(query)

    def fullscreen(self, window):
        """Asks the window manager to show this window full screen (_NET_WM_STATE)."""

        def send():
            message = XClientMessageEvent()
            message.type = CLIENT_MESSAGE
            message.window = window
            message.message_type = self.x.XInternAtom(self.display, b"_NET_WM_STATE", 0)
            message.format = 32
            message.data[0] = 1  # add
            message.data[1] = self.x.XInternAtom(self.display, b"_NET_WM_STATE_FULLSCREEN", 0)
            message.data[3] = 1  # from an application
            self.x.XSendEvent(self.display, self.root, 0, SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK,
                              ctypes.byref(message))
            self.x.XSync(self.display, 0)

        self.call(send)

    def close(self):
        self.running = False
        os.write(self.wake_write, b"x")
        self.thread.join(5)
        self.x.XCloseDisplay(self.display)
        os.close(self.wake_read)
        os.close(self.wake_write)
