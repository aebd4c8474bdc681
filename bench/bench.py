"""Measures Budtick against a bare Qt Widgets window (bench_bare_window) in the same run, under
Xvfb, and prints one table of medians with their min and max; with --peers, against two native
timers as well (ktimer and gnome-pomodoro, see peers.py); then how the cost grows with the work.
scripts/bench builds the binaries and calls this; see bench/README.md for what each figure means.

    /usr/bin/python3 bench/bench.py BUILD_DIR [--runs N] [--seconds S] [--peers]
                                              [--growth | --no-growth] [--record README]
"""

import argparse
import json
import os
import platform
import re
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from peers import PEERS  # noqa: E402
from session import Desktop, Session  # noqa: E402

FIRST_FRAME = re.compile(r"startup: first frame painted realtime_ns=(\d+) cpu_ns=(\d+)(?: minflt=(\d+))?")
MINI_BUTTON = (670, 118)  # the mini timer's button at the right end of the sound bar
BARE_BESIDE = (700, 0)  # where the ticking bare window stands beside Budtick's (700 × 700 at 0, 0)
GROWTH_SESSIONS = [10, 1_000, 100_000, 1_000_000]
SETTLE = 5  # seconds after a session starts before its CPU window


def envelope(state):
    return json.dumps({"state": state, "version": 0}, separators=(",", ":"))


def timer_store(finished=False):
    return envelope({"timeLeft": 0 if finished else 1500, "sessionLength": 0 if finished else 1500,
                     "type": "focus", "status": "idle"})


def classic_plan(finished=False):
    plan = [(25, "focus"), (5, "break")] * 3 + [(25, "focus"), (15, "break")]
    sessions = [{"id": "00000000-0000-4000-8000-%012d" % i, "duration": m, "type": t,
                 "status": "done" if finished else ("active" if i == 0 else "upcoming")}
                for i, (m, t) in enumerate(plan)]
    return {
        "sessions": envelope({"sessions": sessions, "activeSessionIndex": None if finished else 0,
                              "customPresets": [], "preset": "classic"}),
        "timer-store": timer_store(finished),
    }


def long_plan(count):
    """A stored plan of `count` sessions, focus 25 and break 5 in turn, the first one active: the
    same entries as classic_plan's, written as one string without building the objects (a million
    sessions are about 100 MB of JSON)."""
    item = '{"id":"00000000-0000-4000-8000-%012d","duration":%d,"type":"%s","status":"%s"}'
    sessions = ",".join(item % (i, 5 if i % 2 else 25, "break" if i % 2 else "focus",
                                "active" if i == 0 else "upcoming") for i in range(count))
    state = ('{"state":{"sessions":[' + sessions + '],"activeSessionIndex":0,"customPresets":[],'
             '"preset":"classic"},"version":0}')
    return {"sessions": state, "timer-store": timer_store()}


def database_of(session):
    """Where Budtick keeps its state in `session`'s data folder."""
    return os.path.join(session.path("XDG_DATA_HOME"), "com.budtick", "state.sqlite3")


def cache_of(session):
    """Budtick's cache folder in `session` (the plant picture a start shows first)."""
    return os.path.join(session.path("XDG_CACHE_HOME"), "com.budtick")


def kept_cache(database):
    """Where returning_user keeps the cache folder that goes with `database`."""
    return database + ".cache"


def write_database(path, entries):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
    db.executemany("INSERT INTO entries VALUES(?, ?)", entries.items())
    db.commit()
    db.close()


class Program:
    """One start of Budtick or the bare window in a session of its own (session.Session), with a
    fresh data folder (seeded with entries, or a copy of a ready database and the cache folder
    kept with it), its stderr read line by line."""

    def __init__(self, desktop, binary, entries=None, database=None, **env):
        def seed(session):
            path = database_of(session)
            if database:
                os.makedirs(os.path.dirname(path))
                shutil.copyfile(database, path)
                if os.path.isdir(kept_cache(database)):
                    shutil.copytree(kept_cache(database), cache_of(session))
            elif entries:
                write_database(path, entries)

        self.desktop = desktop
        self.lines = []
        self.first_frame = threading.Event()
        self.session = Session(desktop, [binary], env=dict(BUDTICK_TRACE_STARTUP="1", **env),
                               stderr=subprocess.PIPE, prepare=seed)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.session.process.stderr:
            self.lines.append((time.monotonic(), line))
            if FIRST_FRAME.search(line):
                self.first_frame.set()

    @property
    def pid(self):
        return self.session.pid

    def startup(self, timeout=30):
        """(ms from exec to the first painted frame, ms of CPU until then, minor page faults until
        then or None)."""
        if not self.first_frame.wait(timeout):
            raise RuntimeError("no first frame: " + "".join(line for _, line in self.lines[-5:]))
        for _, line in self.lines:
            found = FIRST_FRAME.search(line)
            if found:
                return ((int(found[1]) - self.session.started_ns) / 1e6, int(found[2]) / 1e6,
                        int(found[3]) if found[3] else None)
        raise AssertionError

    def mapped(self):
        """ms from exec until its first window was mapped."""
        return 1000 * (self.desktop.observer.first_map({self.pid}, self.session.started) - self.session.started)

    def memory(self):
        return self.session.memory()

    def paint_lines(self, start, end, prefix="paint:"):
        return sum(1 for t, line in list(self.lines) if start <= t < end and line.startswith(prefix))

    def paint_times(self):
        return [t for t, line in list(self.lines) if line.startswith("paint: plant")]

    def close(self):
        self.session.close()


def returning_user(desktop, budtick, entries, path):
    """The database at `path` as a start of Budtick leaves it: written with `entries`, then opened
    by the program, which brings its schema up to date and adds its own entries, and closed; and
    beside it (kept_cache) the cache folder that start left, with the plant's picture. A start on a
    database that only holds the entries makes the whole schema first, which a user meets once,
    after an install or an update, and draws its plant from the animation, as the first start of
    a new version does."""
    write_database(path, entries)
    shutil.rmtree(kept_cache(path), ignore_errors=True)
    program = Program(desktop, budtick, database=path)
    try:
        program.startup()
        time.sleep(2)  # the plant's picture is kept a second after it is drawn
        program.session.process.terminate()
        program.session.process.wait(10)
        for suffix in ("", "-wal"):
            if os.path.exists(database_of(program.session) + suffix):
                shutil.copyfile(database_of(program.session) + suffix, path + suffix)
        if os.path.isdir(cache_of(program.session)):
            shutil.copytree(cache_of(program.session), kept_cache(path))
    finally:
        program.close()
    # The log's pages into the file, which is all a start is given.
    connection = sqlite3.connect(path)
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    connection.close()
    if os.path.exists(path + "-wal"):
        os.remove(path + "-wal")


def window_of(desktop, title):
    for _ in range(100):
        found = desktop.xdotool("search", "--onlyvisible", "--name", f"^{title}$")
        if found:
            return found[0]
        time.sleep(0.1)
    raise RuntimeError(f"no window {title!r}")


def start_session(desktop):
    window = window_of(desktop, "Budtick")
    for _ in range(50):
        if not subprocess.run(["xdotool", "windowfocus", "--sync", window], env=desktop.env(),
                              capture_output=True).returncode:
            break
        time.sleep(0.1)
    desktop.xdotool("key", "--window", window, "space")
    return window


def open_mini(desktop, window):
    for _ in range(3):
        desktop.xdotool("mousemove", "--window", window, str(MINI_BUTTON[0]), str(MINI_BUTTON[1]), "click", "1")
        for _ in range(50):
            if desktop.xdotool("search", "--onlyvisible", "--name", "^Mini Timer$"):
                return
            time.sleep(0.1)
    raise RuntimeError("the mini window did not open")


class Figures:
    def __init__(self):
        self.values = {}
        self.processes = {}  # program → the names of the processes counted for it

    def add(self, name, value):
        self.values.setdefault(name, []).append(value)

    def summary(self, name):
        values = self.values.get(name) or []
        if not values:
            return None
        return statistics.median(values), min(values), max(values)


class Window:
    """One measured span of a running program: CPU %, wake-ups per second and repaints per
    second (DAMAGE) of several programs over the same seconds."""

    def __init__(self, desktop, programs):
        self.desktop = desktop
        self.programs = programs  # name → (Session, the windows whose repaints count)

    def measure(self, seconds, figures, suffix):
        observer = self.desktop.observer
        for _, windows in self.programs.values():
            observer.count_repaints(windows)
        before = {name: session.sample() for name, (session, _) in self.programs.items()}
        start = time.monotonic()
        time.sleep(seconds)
        stop = time.monotonic()
        after = {name: session.sample() for name, (session, _) in self.programs.items()}
        for name, (session, windows) in self.programs.items():
            cpu, wakeups = Session.usage(before[name], after[name], stop - start)
            figures.add(f"cpu_{suffix}.{name}", cpu)
            figures.add(f"wakeups_{suffix}.{name}", wakeups)
            if windows:
                figures.add(f"repaints_{suffix}.{name}", observer.repaints_between(windows, start, stop) / (stop - start))
            observer.stop_counting(windows)
        return start, stop


def startup_and_memory(desktop, figures, budtick, bare, stored):
    """The start of each over `stored`, a database a start of Budtick left (returning_user)."""
    for name, binary in (("bare", bare), ("budtick", budtick)):
        program = Program(desktop, binary, database=stored if name == "budtick" else None)
        try:
            wall, cpu, faults = program.startup()
            figures.add(f"startup_ms.{name}", wall)
            figures.add(f"startup_cpu_ms.{name}", cpu)
            if faults is not None:
                figures.add(f"startup_faults.{name}", faults)
            figures.add(f"mapped_ms.{name}", program.mapped())
            time.sleep(3)
            rss, pss = program.memory()
            figures.add(f"rss.{name}", rss)
            figures.add(f"pss.{name}", pss)
            figures.processes.setdefault(name, set()).update(program.session.names())
            if name == "budtick":
                window = start_session(desktop)
                time.sleep(2)
                open_mini(desktop, window)
                time.sleep(3)
                rss, pss = program.memory()
                figures.add("rss_both.budtick", rss)
                figures.add("pss_both.budtick", pss)
        finally:
            program.close()


def running_session(desktop, figures, budtick, bare, seconds, mini):
    reference = Program(desktop, bare, BENCH_BARE_TICK="1")
    program = None
    try:
        reference.startup()
        bare_window = desktop.windows_of(reference.pid)
        for window in bare_window:
            desktop.xdotool("windowmove", "--sync", str(window), *map(str, BARE_BESIDE))
        # Only the plant's pictures are counted here: a line for every widget painted would cost a
        # tenth of what is measured, and the bare window writes none.
        program = Program(desktop, budtick, classic_plan(), BUDTICK_TRACE_PAINTS="plant")
        program.startup()
        window = start_session(desktop)
        if mini:
            open_mini(desktop, window)
        time.sleep(SETTLE)  # start-up settles
        windows = desktop.windows_of(program.pid) if mini else [int(window)]
        start, stop = Window(desktop, {"budtick": (program.session, windows),
                                       "bare": (reference.session, bare_window)}).measure(
            seconds, figures, "both" if mini else "main")
        if not mini:
            paints = sum(1 for t in program.paint_times() if start <= t < stop)
            figures.add("paints_growth.budtick", paints / (stop - start))
    finally:
        if program:
            program.close()
        reference.close()


def hidden_window(desktop, figures, budtick, bare, seconds):
    """Visible, then minimised, then covered by another window: one running session under openbox."""
    desktop.start_window_manager()
    program = cover = None
    try:
        program = Program(desktop, budtick, classic_plan(), BUDTICK_TRACE_PAINTS="1")
        program.startup()
        window = start_session(desktop)
        time.sleep(SETTLE)
        visible = None
        for state in ("visible", "minimised", "covered"):
            if state == "minimised":
                desktop.xdotool("windowminimize", window)
                wait_for(lambda: not desktop.observer.viewable(int(window)), "the main window was not minimised")
            elif state == "covered":
                desktop.xdotool("windowactivate", window)
                wait_for(lambda: desktop.observer.viewable(int(window)), "the main window did not come back")
                cover = Program(desktop, bare)
                cover.startup()
                for covering in desktop.windows_of(cover.pid):
                    desktop.observer.fullscreen(covering)
                wait_for(lambda: covers_screen(desktop, cover.pid), "the covering window is not full screen")
            time.sleep(2)
            start, stop = Window(desktop, {"budtick": (program.session, [])}).measure(seconds, figures, state)
            paints = program.paint_lines(start, stop)
            figures.add(f"paints_{state}.budtick", paints / (stop - start) if state == "visible" else paints)
            cpu = figures.values[f"cpu_{state}.budtick"][-1]
            if state == "visible":
                visible = cpu
            elif visible:
                figures.add(f"cpu_{state}_ratio.budtick", cpu / visible)
    finally:
        for started in (cover, program):
            if started:
                started.close()
        desktop.stop_window_manager()


def wait_for(condition, failure, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise RuntimeError(failure)


def covers_screen(desktop, pid):
    for window in desktop.windows_of(pid):
        geometry = subprocess.run(["xwininfo", "-id", str(window)], env=desktop.env(), capture_output=True,
                                  text=True).stdout
        if "Absolute upper-left X:  0" in geometry and "Absolute upper-left Y:  0" in geometry \
                and "Width: 1280" in geometry and "Height: 1024" in geometry:
            return True
    return False


def bloom(desktop, figures, budtick):
    # The bloom plays once, from the end of the growth to the last frame, from the start.
    program = Program(desktop, budtick, classic_plan(finished=True), BUDTICK_TRACE_PAINTS="1")
    try:
        program.startup()
        time.sleep(10)
        paints = program.paint_times()
        if len(paints) > 2:
            figures.add("paints_bloom.budtick", (len(paints) - 1) / (paints[-1] - paints[0]))
            figures.add("bloom_seconds.budtick", paints[-1] - paints[0])
    finally:
        program.close()


def peer_run(desktop, figures, peer, seconds):
    """A native timer: exec → window mapped, memory 3 s later, then a countdown started as a user
    would and its CPU window."""
    session = peer.start()
    try:
        figures.add(f"mapped_ms.{peer.name}",
                    1000 * (desktop.observer.first_map({session.pid}, session.started) - session.started))
        time.sleep(3)
        rss, pss = session.memory()
        figures.add(f"rss.{peer.name}", rss)
        figures.add(f"pss.{peer.name}", pss)
        peer.start_countdown(session)
        peer.check_running(session)
        time.sleep(SETTLE)
        windows = desktop.windows_of(session.pid)
        Window(desktop, {peer.name: (session, windows)}).measure(seconds, figures, "main")
        figures.processes.setdefault(peer.name, set()).update(session.names())
    finally:
        session.close()


def growth_starts(desktop, figures, budtick, runs):
    """Budtick's whole start over stored plans of 10 to 1,000,000 sessions: each database written
    once, copied into each start's fresh data folder."""
    folder = tempfile.mkdtemp(prefix="budtick-bench-plans-")
    try:
        databases = {}
        for count in GROWTH_SESSIONS:
            databases[count] = os.path.join(folder, f"{count}.sqlite3")
            write_database(databases[count], long_plan(count))
        for count in GROWTH_SESSIONS:  # a warm-up start of each
            program = Program(desktop, budtick, database=databases[count])
            try:
                program.startup(timeout=300)
            finally:
                program.close()
        for run in range(runs):
            sizes = ", ".join(f"{n:,}" for n in GROWTH_SESSIONS)
            print(f"run {run + 1}/{runs}: start-up over stored plans of {sizes} sessions", file=sys.stderr)
            for count in GROWTH_SESSIONS:
                program = Program(desktop, budtick, database=databases[count])
                try:
                    wall, _, _ = program.startup(timeout=300)
                    figures.add(f"growth_start_ms.{count}", wall)
                    time.sleep(3)
                    figures.add(f"growth_rss.{count}", program.memory()[0])
                finally:
                    program.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure(build, runs, seconds, with_peers, growth):
    budtick = os.path.join(build, "src", "app", "budtick")
    bare = os.path.join(build, "bench", "bench_bare_window")
    figures = Figures()
    desktop = Desktop()
    folder = tempfile.mkdtemp(prefix="budtick-bench-stored-")
    try:
        # A warm-up start of each, so that every measured start finds the files in the page cache:
        # Budtick's is the start that leaves the database its measured starts are given.
        stored = os.path.join(folder, "state.sqlite3")
        returning_user(desktop, budtick, classic_plan(), stored)
        peers = [peer(desktop) for peer in PEERS] if with_peers else []
        program = Program(desktop, bare)
        try:
            program.startup()
        finally:
            program.close()
        for peer in peers:
            session = peer.start()
            try:
                desktop.observer.first_map({session.pid}, session.started)
                time.sleep(1)
            finally:
                session.close()

        for run in range(runs):
            progress = f"run {run + 1}/{runs}:"
            print(f"{progress} start-up and memory", file=sys.stderr)
            startup_and_memory(desktop, figures, budtick, bare, stored)
            for mini in (False, True):
                label = "with the mini window" if mini else "main window alone"
                print(f"{progress} {seconds} s of a running session, {label}", file=sys.stderr)
                running_session(desktop, figures, budtick, bare, seconds, mini)
            for peer in peers:
                print(f"{progress} {peer.name}: start-up, memory and {seconds} s of a running countdown",
                      file=sys.stderr)
                peer_run(desktop, figures, peer, seconds)
            print(f"{progress} {seconds} s each of a session visible, minimised and covered (openbox)",
                  file=sys.stderr)
            hidden_window(desktop, figures, budtick, bare, seconds)
            print(f"{progress} the bloom of a finished plan", file=sys.stderr)
            bloom(desktop, figures, budtick)
        if growth:
            growth_starts(desktop, figures, budtick, runs)
    finally:
        desktop.close()
        shutil.rmtree(folder, ignore_errors=True)
    return figures


def micro_benchmarks(build, runs):
    """Google Benchmark's repetitions of the in-process timings: run name → list of entries."""
    binary = os.path.join(build, "bench", "budtick_bench")
    print("in-process timings", file=sys.stderr)
    output = subprocess.run([binary, f"--benchmark_repetitions={runs}", "--benchmark_format=json"],
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), capture_output=True, text=True,
                            check=True).stdout
    results = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") == "iteration":
            results.setdefault(entry["run_name"], []).append(entry)
    return results


# -- the growth curves of the in-process timings --------------------------------------------------

CURVES = {"settingsPage": "sessions", "timerPage": "sessions", "tickWithStoreWrite": "sessions",
          "statisticsPage": "rows", "calendarPage": "rows"}
# Google Benchmark's own parts of a run name, not the benchmark's arguments
RUN_OPTIONS = {"iterations", "repeats", "min_time", "min_warmup_time", "real_time", "process_time",
               "manual_time", "threads"}
# What an entry holds besides its counters
ENTRY_FIELDS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "label",
                "aggregate_name", "aggregate_unit", "error_occurred", "error_message"}


def curves(micro):
    """The in-process timings that are curves over a size: (family, other arguments, what) →
    {size: [values]}, with their unit; `what` is "time" or a counter's name."""
    found, units = {}, {}
    for run_name, entries in micro.items():
        family, *parts = run_name.split("/")
        size_key = CURVES.get(family)
        arguments = dict(part.split(":", 1) for part in parts if ":" in part)
        if not size_key or size_key not in arguments:
            continue
        size = int(arguments.pop(size_key))
        rest = " ".join(f"{k}:{v}" for k, v in arguments.items() if k not in RUN_OPTIONS)
        key = (family, size_key, rest, "time")
        found.setdefault(key, {})[size] = [e["real_time"] for e in entries]
        units[key] = entries[0]["time_unit"]
        for counter in sorted(set(entries[0]) - ENTRY_FIELDS):
            if isinstance(entries[0][counter], (int, float)):
                key = (family, size_key, rest, counter)
                found.setdefault(key, {})[size] = [e[counter] for e in entries if counter in e]
                units[key] = "MB" if counter.endswith("_MB") else "ms" if counter.endswith("_ms") else ""
    return found, units


def number(value):
    if abs(value) >= 100:
        return f"{value:.0f}"
    if abs(value) >= 10:
        return f"{value:.1f}"
    return f"{value:.3g}" if abs(value) >= 0.01 else f"{value:.2g}"


def curve_row(label, points, unit, target):
    """points: {size: [values]}."""
    sizes = sorted(points)
    medians = {size: statistics.median(points[size]) for size in sizes}
    cells = " · ".join(f"{size:,}: {number(medians[size])} {unit}".rstrip() for size in sizes)
    smallest, largest = medians[sizes[0]], medians[sizes[-1]]
    ratio = f"{largest / smallest:.2f}×" if len(sizes) > 1 and smallest else "—"
    return f"| {label} | {cells} | {ratio} | {target} |"


def growth_table(figures, micro, runs):
    rows = ["**How cost grows with the work**", "",
            f"| Curve (median of {runs}) | Size: value | Largest ÷ smallest | Target |", "|---|---|---|---|"]
    start = {n: figures.values[f"growth_start_ms.{n}"] for n in GROWTH_SESSIONS
             if f"growth_start_ms.{n}" in figures.values}
    rss = {n: figures.values[f"growth_rss.{n}"] for n in GROWTH_SESSIONS if f"growth_rss.{n}" in figures.values}
    if start:
        rows.append(curve_row("whole start: exec → first frame, by stored sessions", start, "ms",
                              "may grow with the bytes it reads"))
        rows.append(curve_row("whole start: RSS 3 s after the first frame, by stored sessions", rss, "MB",
                              "may grow with the bytes it reads"))
    found, units = curves(micro)
    order = list(CURVES)
    for (family, size_key, rest, what), points in sorted(
            found.items(), key=lambda item: (order.index(item[0][0]), item[0][2], item[0][3] != "time", item[0][3])):
        label = f"{family}" + (f" {rest}" if rest else "") + ("" if what == "time" else f" {what}") + f", by {size_key}"
        target = "≤ 1.5× from the smallest to the largest" if what == "time" or what.endswith("_ms") else ""
        rows.append(curve_row(label, points, units[(family, size_key, rest, what)], target))
    if not any(family == "tickWithStoreWrite" for family, *_ in found):
        rows.append("| tickWithStoreWrite, by sessions | not in this build's budtick_bench | — | "
                    "≤ 1.5× from the smallest to the largest |")
    if not start:
        rows.append("| whole start, by stored sessions | not measured (--no-growth) | — | "
                    "may grow with the bytes it reads |")
    return rows


# -- the table -------------------------------------------------------------------------------------

def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        memory = int(f.readline().split()[1]) / 1024 / 1024
    debian = open("/etc/debian_version").read().strip() if os.path.exists("/etc/debian_version") else "?"
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"], capture_output=True,
                        text=True).stdout or "?"
    return (f"{model}, {os.cpu_count()} logical cores, {memory:.0f} GiB; Debian {debian}, "
            f"Linux {platform.release()}, Qt {qt}; Xvfb 1280x1024x24")


def peer_versions(names):
    packages = {"ktimer": "ktimer", "gnome-pomodoro": "gnome-shell-pomodoro"}
    versions = []
    for name in names:
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", packages[name]], capture_output=True,
                                 text=True).stdout or "?"
        versions.append(f"{name} {version}")
    return ", ".join(versions)


def table(figures, micro, runs, seconds, peer_names):
    def cell(summary, unit, digits):
        if summary is None:
            return "—"
        median, low, high = summary
        unit = unit if unit in ("", "×") else " " + unit
        return f"{median:.{digits}f}{unit} ({low:.{digits}f}–{high:.{digits}f})"

    def ratio(a, b):
        return f"{a[0] / b[0]:.2f}×" if a and b and b[0] else "—"

    names = [peer.name for peer in PEERS]
    rows = [f"| Figure (median of {runs}, min–max) | Budtick | Bare Qt window | {' | '.join(names)} | "
            "÷ bare | ÷ best peer | Target |",
            "|---|---|---|" + "---|" * len(names) + "---|---|---|"]

    def row(label, key, unit, digits, target="", bare_key=None, versus=None):
        """versus: (the key of another row of Budtick's, its label): the target's ratio to it."""
        ours = figures.summary(f"{key}.budtick")
        theirs = figures.summary(f"{bare_key or key}.bare")
        peers = [figures.summary(f"{key}.{name}") for name in names]
        measured = [p for p in peers if p]
        best = min(measured, key=lambda p: p[0]) if measured else None
        if versus:
            other = figures.summary(f"{versus}.budtick")
            target += f" (now {ratio(ours, other)})"
        rows.append(f"| {label} | {cell(ours, unit, digits)} | {cell(theirs, unit, digits)} | "
                    + " | ".join(cell(p, unit, digits) for p in peers)
                    + f" | {ratio(ours, theirs)} | {ratio(ours, best)} | {target} |")

    def hidden(label, state):
        ours = figures.summary(f"cpu_{state}_ratio.budtick")
        rows.append(f"| {label} | {cell(ours, '×', 2)} | — | " + " | ".join("—" for _ in names)
                    + " | — | — | ≤ 0.5 |")

    window = f"{seconds} s of a running session"
    row("exec → window mapped", "mapped_ms", "ms", 1)
    row("exec → first frame painted", "startup_ms", "ms", 1, "≤ 2× bare")
    row("CPU until the first frame", "startup_cpu_ms", "ms", 1, "≤ 2× bare")
    row("minor page faults until the first frame", "startup_faults", "", 0)
    row("RSS, main window", "rss", "MB", 1, "≤ 1.45× bare")
    row("PSS, main window", "pss", "MB", 1)
    row("RSS, both windows", "rss_both", "MB", 1, "≤ 45 MB", "rss")
    row("PSS, both windows", "pss_both", "MB", 1, "", "pss")
    row(f"CPU over {window}, main window alone", "cpu_main", "%", 3, "≤ 0.8× best peer, ≤ 2× bare")
    row("wake-ups per second, main window alone", "wakeups_main", "/s", 2, "≤ best peer")
    row("repaints per second (DAMAGE), main window alone", "repaints_main", "/s", 2)
    row(f"CPU over {window}, with the mini window", "cpu_both", "%", 3, "≤ 1.3× main window alone",
        versus="cpu_main")
    row("wake-ups per second, with the mini window", "wakeups_both", "/s", 2)
    row("repaints per second (DAMAGE), with the mini window", "repaints_both", "/s", 2)
    row(f"CPU over {window}, visible (openbox)", "cpu_visible", "%", 3)
    row("wake-ups per second, visible (openbox)", "wakeups_visible", "/s", 2)
    row("paint lines per second, visible (openbox)", "paints_visible", "/s", 2)
    for state in ("minimised", "covered"):
        row(f"CPU over {window}, main window {state}", f"cpu_{state}", "%", 3, "≤ 0.5× visible")
        hidden(f"CPU {state} ÷ visible, same run", state)
        row(f"wake-ups per second, main window {state}", f"wakeups_{state}", "/s", 2)
        row(f"paint lines over the {seconds} s, main window {state}", f"paints_{state}", "", 0, "none")
    row("plant paints per second, slow growth", "paints_growth", "/s", 2, "≤ 2 /s")
    row("plant paints per second, bloom", "paints_bloom", "/s", 1, "the display's rate")
    row("length of the bloom", "bloom_seconds", "s", 2)

    if figures.processes:
        counted = "; ".join(f"{name}: {', '.join(sorted(figures.processes[name]))}"
                            for name in ["budtick", "bare", *names] if name in figures.processes)
        rows += ["", f"Processes counted (the program, its children and what its session bus started): {counted}."]
    if peer_names:
        rows += ["", f"Peers: {peer_versions(peer_names)}, from Debian."]
    else:
        rows += ["", "Peers not measured in this run (scripts/bench --peers)."]

    rows.append("")
    rows += growth_table(figures, micro, runs)

    rows.append("")
    rows.append(f"| In-process timing (median of {runs}, min–max) | Time |")
    rows.append("|---|---|")
    for name, entries in micro.items():
        if name.split("/")[0] in CURVES and "/" in name:
            continue  # in the curves above
        times = [e["real_time"] for e in entries]
        unit = entries[0]["time_unit"]
        rows.append(f"| {name} | {statistics.median(times):.3f} {unit} ({min(times):.3f}–{max(times):.3f}) |")
    return "\n".join(rows)


def main():
    # A benchmark stopped from outside still ends every process it started (the finally blocks).
    for stop in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(stop, lambda number, frame: sys.exit(128 + number))
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--peers", action="store_true", help="measure ktimer and gnome-pomodoro in the same run")
    parser.add_argument("--growth", action=argparse.BooleanOptionalAction, default=True,
                        help="Budtick's start over stored plans of up to 1,000,000 sessions (the slow part)")
    parser.add_argument("--record", help="a README whose results section is replaced by this run's")
    args = parser.parse_args()

    micro = micro_benchmarks(args.build, args.runs)
    figures = measure(args.build, args.runs, args.seconds, args.peers, args.growth)
    peer_names = [peer.name for peer in PEERS] if args.peers else []
    text = (f"Measured {time.strftime('%Y-%m-%d', time.gmtime())} on {machine()}.\n\n"
            + table(figures, micro, args.runs, args.seconds, peer_names))
    print(text)
    if args.record:
        with open(args.record) as f:
            readme = f.read()
        begin, end = "<!-- results -->", "<!-- /results -->"
        head, _, rest = readme.partition(begin)
        _, _, tail = rest.partition(end)
        with open(args.record, "w") as f:
            f.write(f"{head}{begin}\n{text}\n{end}{tail}")


if __name__ == "__main__":
    main()
