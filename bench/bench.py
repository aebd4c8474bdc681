"""Measures Budtick against a bare Qt Widgets window (bench_bare_window) in the same run, under
Xvfb, and prints one table of medians with their min and max. scripts/bench builds the binaries
and calls this; see bench/README.md for what each figure means.

    /usr/bin/python3 bench/bench.py BUILD_DIR [--runs N] [--seconds S] [--record README]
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

FIRST_FRAME = re.compile(r"startup: first frame painted realtime_ns=(\d+) cpu_ns=(\d+)")
MINI_BUTTON = (670, 118)  # the mini timer's button at the right end of the sound bar


def classic_plan(finished=False):
    plan = [(25, "focus"), (5, "break")] * 3 + [(25, "focus"), (15, "break")]
    sessions = [{"id": "00000000-0000-4000-8000-%012d" % i, "duration": m, "type": t,
                 "status": "done" if finished else ("active" if i == 0 else "upcoming")}
                for i, (m, t) in enumerate(plan)]
    envelope = lambda state: json.dumps({"state": state, "version": 0}, separators=(",", ":"))  # noqa: E731
    return {
        "sessions": envelope({"sessions": sessions, "activeSessionIndex": None if finished else 0,
                              "customPresets": [], "preset": "classic"}),
        "timer-store": envelope({"timeLeft": 0 if finished else 1500, "sessionLength": 0 if finished else 1500,
                                 "type": "focus", "status": "idle"}),
    }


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

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()

    def xdotool(self, *argv):
        return subprocess.run(["xdotool", *argv], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True).stdout.split()


class Program:
    """One start of a binary with a fresh data folder, its stderr read line by line."""

    def __init__(self, desktop, binary, entries=None, **env):
        self.data = tempfile.mkdtemp(prefix="budtick-bench-")
        if entries:
            folder = os.path.join(self.data, "com.budtick")
            os.makedirs(folder)
            db = sqlite3.connect(os.path.join(folder, "state.sqlite3"))
            db.execute("CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
            db.executemany("INSERT INTO entries VALUES(?, ?)", entries.items())
            db.commit()
            db.close()
        environment = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        environment.update(DISPLAY=desktop.display, XDG_DATA_HOME=self.data, XDG_RUNTIME_DIR=self.data,
                           BUDTICK_TRACE_STARTUP="1", **env)
        self.lines = []
        self.first_frame = threading.Event()
        self.started_ns = time.time_ns()
        self.process = subprocess.Popen([binary], env=environment, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append((time.monotonic(), line))
            if FIRST_FRAME.search(line):
                self.first_frame.set()

    def startup(self):
        """(ms from exec to the first painted frame, ms of CPU until then)."""
        if not self.first_frame.wait(30):
            raise RuntimeError("no first frame: " + "".join(line for _, line in self.lines[-5:]))
        for _, line in self.lines:
            found = FIRST_FRAME.search(line)
            if found:
                return (int(found[1]) - self.started_ns) / 1e6, int(found[2]) / 1e6
        raise AssertionError

    def memory(self):
        """(RSS, PSS) in MB."""
        values = {}
        with open(f"/proc/{self.process.pid}/smaps_rollup") as f:
            for line in f:
                name, _, rest = line.partition(":")
                if name in ("Rss", "Pss"):
                    values[name] = int(rest.split()[0]) / 1024
        return values["Rss"], values["Pss"]

    def cpu_seconds(self):
        # The scheduler's nanosecond count for each thread: /proc/PID/stat counts in 10 ms
        # ticks, too coarse for a program that uses a few milliseconds a second.
        total = 0
        for task in os.listdir(f"/proc/{self.process.pid}/task"):
            try:
                with open(f"/proc/{self.process.pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass  # a thread that ended just now
        return total / 1e9

    def paint_times(self):
        return [t for t, line in list(self.lines) if line.startswith("paint: plant")]

    def paints_between(self, start, end):
        return sum(1 for t in self.paint_times() if start <= t < end)

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.data, ignore_errors=True)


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
        if not subprocess.run(["xdotool", "windowfocus", "--sync", window],
                              env=dict(os.environ, DISPLAY=desktop.display), capture_output=True).returncode:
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

    def add(self, name, value):
        self.values.setdefault(name, []).append(value)

    def summary(self, name):
        values = self.values.get(name) or []
        if not values:
            return None
        return statistics.median(values), min(values), max(values)


def measure(build, runs, seconds):
    budtick = os.path.join(build, "src", "app", "budtick")
    bare = os.path.join(build, "bench", "bench_bare_window")
    figures = Figures()
    desktop = Desktop()
    try:
        # A warm-up start of each, so that every measured start finds the files in the page cache.
        for binary in (bare, budtick):
            program = Program(desktop, binary, classic_plan())
            program.startup()
            program.close()

        for run in range(runs):
            print(f"run {run + 1}/{runs}: start-up and memory", file=sys.stderr)
            for name, binary in (("bare", bare), ("budtick", budtick)):
                program = Program(desktop, binary, classic_plan() if name == "budtick" else None)
                wall, cpu = program.startup()
                figures.add(f"startup_ms.{name}", wall)
                figures.add(f"startup_cpu_ms.{name}", cpu)
                time.sleep(3)
                rss, pss = program.memory()
                figures.add(f"rss.{name}", rss)
                figures.add(f"pss.{name}", pss)
                if name == "budtick":
                    window = start_session(desktop)
                    time.sleep(2)
                    open_mini(desktop, window)
                    time.sleep(3)
                    rss, pss = program.memory()
                    figures.add("rss_both.budtick", rss)
                    figures.add("pss_both.budtick", pss)
                program.close()

        for run in range(runs):
            for mini in (False, True):
                label = "with the mini window" if mini else "main window alone"
                print(f"run {run + 1}/{runs}: {seconds} s of a running session, {label}", file=sys.stderr)
                reference = Program(desktop, bare, BENCH_BARE_TICK="1")
                program = Program(desktop, budtick, classic_plan(), BUDTICK_TRACE_PAINTS="1")
                program.startup()
                reference.startup()
                window = start_session(desktop)
                if mini:
                    open_mini(desktop, window)
                time.sleep(5)  # start-up settles
                begin, begin_bare, start = program.cpu_seconds(), reference.cpu_seconds(), time.monotonic()
                time.sleep(seconds)
                end, end_bare, stop = program.cpu_seconds(), reference.cpu_seconds(), time.monotonic()
                key = "cpu_both" if mini else "cpu_main"
                figures.add(f"{key}.budtick", 100 * (end - begin) / (stop - start))
                figures.add(f"{key}.bare", 100 * (end_bare - begin_bare) / (stop - start))
                if not mini:
                    figures.add("paints_growth.budtick", program.paints_between(start, stop) / (stop - start))
                program.close()
                reference.close()

        for run in range(runs):
            print(f"run {run + 1}/{runs}: the bloom of a finished plan", file=sys.stderr)
            # The bloom plays once, from the end of the growth to the last frame, from the start.
            program = Program(desktop, budtick, classic_plan(finished=True), BUDTICK_TRACE_PAINTS="1")
            program.startup()
            time.sleep(10)
            paints = program.paint_times()
            if len(paints) > 2:
                figures.add("paints_bloom.budtick", (len(paints) - 1) / (paints[-1] - paints[0]))
                figures.add("bloom_seconds.budtick", paints[-1] - paints[0])
            program.close()
    finally:
        desktop.close()
    return figures


def micro_benchmarks(build, runs):
    """Google Benchmark's repetitions of the in-process timings: name → list of real times."""
    binary = os.path.join(build, "bench", "budtick_bench")
    print("in-process timings", file=sys.stderr)
    output = subprocess.run([binary, f"--benchmark_repetitions={runs}", "--benchmark_format=json"],
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), capture_output=True, text=True,
                            check=True).stdout
    results = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") == "iteration":
            results.setdefault(entry["run_name"], []).append((entry["real_time"], entry["time_unit"]))
    return results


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


def table(figures, micro, runs, seconds):
    def cell(summary, unit, digits):
        if summary is None:
            return "—"
        median, low, high = summary
        return f"{median:.{digits}f} {unit} ({low:.{digits}f}–{high:.{digits}f})"

    def ratio(a, b):
        return f"{a[0] / b[0]:.2f}×" if a and b and b[0] else "—"

    rows = [f"| Figure (median of {runs}, min–max) | Budtick | Bare Qt window | Ratio | Target |",
            "|---|---|---|---|---|"]

    def row(label, key, unit, digits, target, bare_key=None):
        ours = figures.summary(f"{key}.budtick")
        theirs = figures.summary(f"{bare_key or key}.bare")
        rows.append(f"| {label} | {cell(ours, unit, digits)} | {cell(theirs, unit, digits)} | "
                    f"{ratio(ours, theirs)} | {target} |")

    row("exec → first frame painted", "startup_ms", "ms", 1, "≤ 1.5× bare")
    row("CPU until the first frame", "startup_cpu_ms", "ms", 1, "≤ 1.5× bare")
    row("RSS, main window", "rss", "MB", 1, "≤ 1.3× bare")
    row("PSS, main window", "pss", "MB", 1, "")
    row("RSS, both windows", "rss_both", "MB", 1, "≤ 55 MB", "rss")
    row("PSS, both windows", "pss_both", "MB", 1, "", "pss")
    row(f"CPU over {seconds} s of a running session, main window alone", "cpu_main", "%", 3, "≤ 0.15 %")
    row(f"CPU over {seconds} s of a running session, with the mini window", "cpu_both", "%", 3, "≤ 0.25 %")
    row("plant paints per second, slow growth", "paints_growth", "/s", 2, "≤ 2 /s")
    row("plant paints per second, bloom", "paints_bloom", "/s", 1, "the display's rate")
    row("length of the bloom", "bloom_seconds", "s", 2, "")

    rows.append("")
    rows.append(f"| In-process timing (median of {runs}, min–max) | Time |")
    rows.append("|---|---|")
    for name, values in micro.items():
        times = [t for t, _ in values]
        unit = values[0][1]
        rows.append(f"| {name} | {statistics.median(times):.3f} {unit} ({min(times):.3f}–{max(times):.3f}) |")
    return "\n".join(rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--record", help="a README whose results section is replaced by this run's")
    args = parser.parse_args()

    micro = micro_benchmarks(args.build, args.runs)
    figures = measure(args.build, args.runs, args.seconds)
    text = (f"Measured {time.strftime('%Y-%m-%d', time.gmtime())} on {machine()}.\n\n"
            + table(figures, micro, args.runs, args.seconds))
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
