"""The native timers Budtick is measured against (scripts/bench --peers), started and run from
outside as a user would, each on the benchmark's desktop with a home and session bus of its own:

- ktimer (KDE): no countdown can be started from its command line or D-Bus (its bus name offers
  only the application's generic interfaces), so its own controls are used: "New", the delay's
  minutes and seconds typed in (25:00), then its start button ">".
- gnome-pomodoro: `gnome-pomodoro --start` (its command line, which hands the request to the
  running instance), or the Start method of its D-Bus interface org.gnome.Pomodoro when the
  command line has no such option; checked through the interface's State property.
"""

import re
import sys
import time

from session import Session


class Peer:
    name = ""  # the column's heading
    argv = []

    def __init__(self, desktop):
        self.desktop = desktop
        self.told = False

    def start(self):
        return Session(self.desktop, self.argv)

    def tell(self, message):
        if not self.told:
            print(f"{self.name}: {message}", file=sys.stderr)
            self.told = True

    def start_countdown(self, session):
        raise NotImplementedError

    def check_running(self, session):
        """Waits until the countdown is seen running, or raises."""


def bus_names(session):
    found = session.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"]).stdout
    return re.findall(r"'([^']+)'", found)


def introspect(session, name, path="/"):
    return session.run(["gdbus", "introspect", "--session", "--dest", name, "--object-path", path,
                        "--recurse"]).stdout


# What every Qt, KDE or D-Bus program offers on its bus name: none of them starts a countdown.
GENERIC_INTERFACES = ("org.freedesktop.", "org.qtproject.", "org.kde.KDBusService")


class KTimer(Peer):
    name = "ktimer"
    argv = ["ktimer"]
    # Its controls, from the window's top left corner, as Debian's ktimer 22.12 lays them out at
    # 96 dpi with the default font (a 563 × 352 window): "New", the delay's minutes and seconds
    # fields, and the start button.
    NEW, MINUTES, SECONDS, START = (492, 23), (184, 226), (293, 226), (460, 194)

    def start_countdown(self, session):
        # An empty configuration: ktimer opens its window (with jobs stored it starts in the tray).
        names = [n for n in bus_names(session) if n.startswith("org.kde.ktimer")]
        interfaces = set(re.findall(r"interface (\S+) \{", introspect(session, names[0]))) if names else set()
        own = sorted(i for i in interfaces if not i.startswith(GENERIC_INTERFACES))
        self.tell(f"its bus name offers {', '.join(own) if own else 'only generic interfaces'} and its command "
                  "line no countdown: using its controls (New, 25 minutes 0 seconds, >)")
        window = self.desktop.windows_of(session.pid)[0]
        self.desktop.xdotool("mousemove", "--window", str(window), *map(str, self.NEW), "click", "1")
        time.sleep(0.5)
        for field, value in ((self.MINUTES, "25"), (self.SECONDS, "0")):
            # the pointer stays over the field: with no window manager the keys go where it is
            self.desktop.xdotool("mousemove", "--window", str(window), *map(str, field), "click", "--repeat", "3", "1")
            self.desktop.xdotool("key", "ctrl+a")
            self.desktop.xdotool("type", value)
            self.desktop.xdotool("key", "Tab")
            time.sleep(0.2)
        self.desktop.xdotool("mousemove", "--window", str(window), *map(str, self.START), "click", "1")

    def check_running(self, session):
        # A running countdown redraws its count every second; a stopped one draws nothing.
        windows = self.desktop.windows_of(session.pid)
        observer = self.desktop.observer
        observer.count_repaints(windows)
        start = time.monotonic()
        time.sleep(3.2)
        repaints = observer.repaints_between(windows, start, time.monotonic())
        observer.stop_counting(windows)
        if repaints < 2:
            raise RuntimeError("ktimer's countdown did not start (its window was not redrawn)")


class Pomodoro(Peer):
    name = "gnome-pomodoro"
    argv = ["gnome-pomodoro"]
    BUS, PATH = "org.gnome.Pomodoro", "/org/gnome/Pomodoro"

    def state(self, session):
        found = session.run(["gdbus", "call", "--session", "--dest", self.BUS, "--object-path", self.PATH,
                             "--method", "org.freedesktop.DBus.Properties.Get", self.BUS, "State"]).stdout
        state = re.search(r"'([^']*)'", found)
        return state[1] if state else None

    def start_countdown(self, session):
        if "--start" in session.run(["gnome-pomodoro", "--help"]).stdout:
            self.tell("gnome-pomodoro --start")
            session.run(["gnome-pomodoro", "--start"])
        elif "Start()" in introspect(session, self.BUS, self.PATH):
            self.tell(f"the Start method of {self.BUS} on the session bus")
            session.run(["gdbus", "call", "--session", "--dest", self.BUS, "--object-path", self.PATH,
                         "--method", f"{self.BUS}.Start"])
        else:
            raise RuntimeError("gnome-pomodoro offers no way to start a countdown from outside")

    def check_running(self, session):
        for _ in range(50):
            if self.state(session) == "pomodoro":
                return
            time.sleep(0.1)
        raise RuntimeError(f"gnome-pomodoro's countdown did not start (state {self.state(session)!r})")


PEERS = [KTimer, Pomodoro]
