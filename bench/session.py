"""The desktop the benchmarks run every program on, and what they read of a program from /proc.

Desktop: one Xvfb for the whole run, an X observer (x11.Observer) on it, and openbox on demand.
Session: one start of one program with a home, XDG folders and a D-Bus session bus of its own;
its processes are the program, its children, and whatever its bus started for it (found by a
token in their environment), less the bus itself.
"""

import os
import secrets
import shutil
import signal
import subprocess
import tempfile
import time

from x11 import Observer

TOKEN = "BUDTICK_BENCH_SESSION"
LIVE = set()  # the sessions not closed yet: Desktop.close() ends them all, whatever went wrong


class Desktop:
    """An X server of its own for the whole run."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            self.display = ":" + pipe.readline().strip()
        self.observer = None
        self.window_manager = None
        try:
            self.observer = Observer(self.display)
        except BaseException:
            self.close()
            raise

    def env(self):
        return dict(os.environ, DISPLAY=self.display)

    def xdotool(self, *argv):
        return subprocess.run(["xdotool", *argv], env=self.env(), capture_output=True, text=True).stdout.split()

    def windows_of(self, pid):
        """The visible top-level windows of a process (by _NET_WM_PID)."""
        return [int(w) for w in self.xdotool("search", "--onlyvisible", "--pid", str(pid))]

    def start_window_manager(self):
        """openbox, for minimising and stacking; with a home of its own, so its default settings."""
        self.window_manager = Session(self, ["openbox", "--sm-disable"], bus=False)
        for _ in range(100):
            found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                                   capture_output=True, text=True).stdout
            if "window id" in found:
                return
            time.sleep(0.1)
        raise RuntimeError("openbox did not start")

    def stop_window_manager(self):
        if self.window_manager:
            self.window_manager.close()
            self.window_manager = None
            # openbox leaves its check window's id on the root: without this the next start
            # would take the old id for the new window manager and start a program before it.
            subprocess.run(["xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                           capture_output=True)

    def close(self):
        self.stop_window_manager()
        for session in list(LIVE):
            session.close()
        if self.observer:
            self.observer.close()
        self.xvfb.terminate()
        self.xvfb.wait()


def _read(path):
    try:
        with open(path) as f:
            return f.read()
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None  # a process or thread that ended just now


class Session:
    """One start of a program (argv) on the desktop, with a home and a session bus of its own.

    stderr: None to drop the program's stderr, or subprocess.PIPE to read it (self.process.stderr).
    """

    def __init__(self, desktop, argv, env=None, stderr=None, bus=True, prepare=None):
        self.desktop = desktop
        self.root = tempfile.mkdtemp(prefix="budtick-bench-")
        self.token = secrets.token_hex(8)
        home = os.path.join(self.root, "home")
        self.environment = {k: v for k, v in os.environ.items()
                            if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                                         "SESSION_MANAGER", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP")}
        self.environment.update({
            "DISPLAY": desktop.display, "HOME": home, TOKEN: self.token,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
        })
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            os.makedirs(self.environment[key])
        os.makedirs(self.environment["XDG_RUNTIME_DIR"], mode=0o700)
        self.bus = None
        self.process = None
        LIVE.add(self)
        try:
            if bus:
                self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                            env=self.environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL, text=True)
                address = self.bus.stdout.readline().strip()
                if not address:
                    raise RuntimeError("dbus-daemon did not start")
                self.environment["DBUS_SESSION_BUS_ADDRESS"] = address
            self.environment.update(env or {})
            if prepare:
                prepare(self)
            self.started_ns = time.time_ns()
            self.started = time.monotonic()
            self.process = subprocess.Popen(argv, env=self.environment, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL,
                                            stderr=stderr if stderr is not None else subprocess.DEVNULL,
                                            text=True)
        except BaseException:
            self.close()
            raise

    @property
    def pid(self):
        return self.process.pid

    def path(self, key):
        return self.environment[key]

    def run(self, argv, **kwargs):
        """Runs a command in this session's environment (a program's own command line, gdbus)."""
        return subprocess.run(argv, env=self.environment, capture_output=True, text=True, timeout=30, **kwargs)

    def pids(self):
        """The program, its descendants and the processes its bus started, less the bus: alive
        ones only."""
        parents, tagged = {}, set()
        marker = f"{TOKEN}={self.token}".encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            stat = _read(f"/proc/{entry}/stat")
            if not stat:
                continue
            fields = stat.rsplit(")", 1)[1].split()
            if fields[0] in ("Z", "X"):
                continue
            pid = int(entry)
            parents[pid] = int(fields[1])
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker in f.read():
                        tagged.add(pid)
            except OSError:
                pass
        ours = {self.process.pid} if self.process and self.process.pid in parents else set()
        changed = True
        while changed:
            changed = False
            for pid, parent in parents.items():
                if parent in ours and pid not in ours:
                    ours.add(pid)
                    changed = True
        ours |= tagged
        if self.bus:
            ours.discard(self.bus.pid)
        return ours

    def names(self):
        """The names of the processes counted, for the report."""
        return sorted((_read(f"/proc/{pid}/comm") or "?").strip() for pid in self.pids())

    def memory(self):
        """(RSS, PSS) in MB, added up over the processes."""
        rss = pss = 0
        for pid in self.pids():
            for line in (_read(f"/proc/{pid}/smaps_rollup") or "").splitlines():
                name, _, rest = line.partition(":")
                if name == "Rss":
                    rss += int(rest.split()[0])
                elif name == "Pss":
                    pss += int(rest.split()[0])
        return rss / 1024, pss / 1024

    def sample(self):
        """Each thread's CPU nanoseconds (the scheduler's count: /proc/PID/stat counts in 10 ms
        ticks, too coarse for a program that uses a few milliseconds a second) and context
        switches (voluntary and not: its wake-ups), by thread id."""
        threads = {}
        for pid in self.pids():
            try:
                tasks = os.listdir(f"/proc/{pid}/task")
            except (FileNotFoundError, ProcessLookupError):
                continue
            for task in tasks:
                schedstat = _read(f"/proc/{pid}/task/{task}/schedstat")
                status = _read(f"/proc/{pid}/task/{task}/status")
                if not schedstat or not status:
                    continue
                switches = sum(int(line.split()[1]) for line in status.splitlines()
                               if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
                threads[int(task)] = (int(schedstat.split()[0]), switches)
        return threads

    @staticmethod
    def usage(before, after, seconds):
        """(CPU %, wake-ups per second) between two samples: each thread's growth, a thread that
        started between them counted from zero, one that ended not at all."""
        cpu = switches = 0
        for tid, (ns, count) in after.items():
            start_ns, start_count = before.get(tid, (0, 0))
            cpu += ns - start_ns
            switches += count - start_count
        return 100 * cpu / 1e9 / seconds, switches / seconds

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            # whatever it or its bus started and left behind
            for pid in self.pids():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if self.bus:
            self.bus.terminate()
            try:
                self.bus.wait(10)
            except subprocess.TimeoutExpired:
                self.bus.kill()
                self.bus.wait()
        shutil.rmtree(self.root, ignore_errors=True)
        LIVE.discard(self)
