// The real budtick binary under an X server of its own, with a throw-away data folder.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "support/process.h"

// Last: Xlib defines macros such as None and Bool that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace budtick::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TopLevel {
    Window id = 0;
    int width = 0;
    int height = 0;
};

// Finds a mapped window with the given title among the root's children.
std::optional<TopLevel> findWindow(Display* display, const char* title)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<TopLevel> found;
    if (!XQueryTree(display, XDefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && std::string(name) == title
            && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = TopLevel{children[i], attributes.width, attributes.height};
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager's close button sends.
void requestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

std::map<std::string, std::string> entries(const fs::path& file)
{
    std::map<std::string, std::string> result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, value FROM entries;", -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            result[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

void seed(const fs::path& file, const std::map<std::string, std::string>& values)
{
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT NOT NULL);", nullptr, nullptr, nullptr);
    for (const auto& [key, value] : values) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO entries VALUES(?1, ?2);", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

// The first column of every row `sql` gives, read as another program would.
std::vector<std::string> firstColumn(const fs::path& file, const char* sql)
{
    std::vector<std::string> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return values;
}

std::vector<std::string> tableNames(const fs::path& file)
{
    return firstColumn(file, "SELECT name FROM sqlite_master WHERE type = 'table';");
}

// The classic plan, first session active and loaded.
// Polls `done` until it holds or `timeout` passes; returns whether it held.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string classicPlan()
{
    std::string sessions;
    const int minutes[] = {25, 5, 25, 5, 25, 5, 25, 15};
    for (int i = 0; i < 8; ++i) {
        sessions += std::string(i ? "," : "") + R"({"id":"00000000-0000-4000-8000-00000000000)" + std::to_string(i)
            + R"(","duration":)" + std::to_string(minutes[i]) + R"(,"type":")" + (i % 2 ? "break" : "focus")
            + R"(","status":")" + (i == 0 ? "active" : "upcoming") + "\"}";
    }
    return R"({"state":{"sessions":[)" + sessions
        + R"(],"activeSessionIndex":0,"customPresets":[],"preset":"classic"},"version":0})";
}

// The files of the libraries mapped into a running process, by file name.
std::vector<std::string> mappedFiles(pid_t pid)
{
    std::vector<std::string> names;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.push_back(line.substr(slash + 1));
    }
    return names;
}

class budtick_e2e_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_data = fs::temp_directory_path() / ("budtick-e2e-" + std::to_string(::getpid()));
        fs::remove_all(m_data);
        fs::create_directories(m_data / "runtime");
        fs::permissions(m_data / "runtime", fs::perms::owner_all);
    }
    void TearDown() override
    {
        if (m_x)
            XCloseDisplay(m_x);
        fs::remove_all(m_data);
    }

    fs::path database() const { return m_data / "com.budtick" / "state.sqlite3"; }

    // Starts an X server of our own (once per test) and budtick on it, and waits for the main
    // window. Tests stop with ASSERT_NO_FATAL_FAILURE when this fails.
    std::unique_ptr<ChildProcess> launch(TopLevel& window)
    {
        if (!m_xserver) {
            m_xserver = std::make_unique<VirtualDisplay>();
            EXPECT_TRUE(m_xserver->ok()) << "Xvfb did not start";
            m_x = m_xserver->ok() ? XOpenDisplay(m_xserver->name().c_str()) : nullptr;
            EXPECT_NE(m_x, nullptr);
        }
        auto budtick = std::make_unique<ChildProcess>(
            std::vector<std::string>{BUDTICK_BINARY},
            std::map<std::string, std::string>{
                {"DISPLAY", m_xserver->name()},
                {"XDG_DATA_HOME", m_data.string()},
                {"XDG_CACHE_HOME", (m_data / "cache").string()},
                {"XDG_RUNTIME_DIR", (m_data / "runtime").string()},
                // No session bus, the same on every machine: without an address libdbus would
                // try to start one.
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_data / "no-bus").string()},
                {"QT_QPA_PLATFORM", "xcb"}});
        std::optional<TopLevel> found;
        (void)waitFor([&] { return m_x && (found = findWindow(m_x, "Budtick")).has_value(); }, 15s);
        EXPECT_TRUE(found) << budtick->readStderr();
        window = found.value_or(TopLevel{});
        return budtick;
    }

    // Closes the window as a window manager would and expects a clean end.
    void closeAndExpectCode0(ChildProcess& budtick, const TopLevel& window)
    {
        requestClose(m_x, window.id);
        EXPECT_EQ(budtick.wait(20s), 0) << budtick.readStderr();
    }

    void xdotool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess tool(argv, {{"DISPLAY", m_xserver->name()}});
        ASSERT_EQ(tool.wait(10s), 0) << tool.readStderr();
    }

    fs::path m_data;
    std::unique_ptr<VirtualDisplay> m_xserver;
    Display* m_x = nullptr;
};

TEST_F(budtick_e2e_test, opens_its_window_and_ends_with_code_0_when_it_is_closed)
{
    TopLevel window;
    auto budtick = launch(window);
    ASSERT_NE(window.id, 0u);
    EXPECT_EQ(window.width, 700);
    EXPECT_EQ(window.height, 700);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_x, window.id, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 400);
    EXPECT_EQ(hints.min_height, 500);
    // The sound output and what it brings are loaded at the first alarm, the signature checks and
    // libsodium at the first download of an installer, not at start-up.
    const std::vector<std::string> libraries = mappedFiles(budtick->pid());
    ASSERT_FALSE(libraries.empty());
    for (const std::string& library : libraries) {
        for (const char* later :
             {"budtick-audio", "Multimedia", "libpulse", "mpg123", "budtick-signature", "libsodium"})
            EXPECT_EQ(library.find(later), std::string::npos) << library;
    }

    closeAndExpectCode0(*budtick, window);
    ASSERT_TRUE(fs::exists(database()));
    // The file carries the whole schema, whether or not this build sends usage events, and none
    // is filled in: this build has no analytics token.
    EXPECT_EQ(tableNames(database()),
              (std::vector<std::string>{"entries", "usage_events", "sqlite_sequence", "usage_identity", "history",
                                        "history_counts", "history_focus_runs", "history_days", "history_day_steps"}));
    EXPECT_EQ(firstColumn(database(), "SELECT count(*) FROM usage_events;"), std::vector<std::string>{"0"});
    EXPECT_EQ(firstColumn(database(), "SELECT count(*) FROM history;"), std::vector<std::string>{"0"});
}

TEST_F(budtick_e2e_test, without_a_display_it_fails_start_up_with_code_101_and_one_line)
{
    ChildProcess budtick({BUDTICK_BINARY}, {{"XDG_DATA_HOME", m_data.string()}},
                         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(budtick.wait(20s), 101);
    const std::string message = budtick.readStderr();
    EXPECT_NE(message.find("budtick: start-up failed:"), std::string::npos) << message;

    ChildProcess unreachable({BUDTICK_BINARY}, {{"XDG_DATA_HOME", m_data.string()}, {"DISPLAY", ":9999"}},
                             {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(unreachable.wait(20s), 101) << unreachable.readStderr();
}

TEST_F(budtick_e2e_test, a_first_start_leaves_the_theme_and_a_cleared_countdown_and_nothing_else)
{
    TopLevel window;
    auto budtick = launch(window);
    ASSERT_NE(window.id, 0u);
    // The theme entries are written right after the first display.
    EXPECT_TRUE(waitFor([&] { return entries(database()).contains("mode"); }, 10s));
    closeAndExpectCode0(*budtick, window);

    EXPECT_EQ(entries(database()),
              (std::map<std::string, std::string>{
                  {"mode", "light"},
                  {"themeKey", "DEFAULT"},
                  {"timer-store",
                   R"({"state":{"timeLeft":0,"sessionLength":0,"type":"focus","status":"idle"},"version":0})"}}));
}

TEST_F(budtick_e2e_test, draws_a_seeded_plan_and_a_killed_running_countdown_comes_back_paused)
{
    seed(database(),
         {{"sessions", classicPlan()},
          {"timer-store",
           R"({"state":{"timeLeft":1500,"sessionLength":1500,"type":"focus","status":"idle"},"version":0})"},
          {"themeKey", "SAKURA"},
          {"mode", "dark"}});
    TopLevel window;
    auto budtick = launch(window);
    ASSERT_NE(window.id, 0u);

    // The ring is drawn in the sakura-dark accent (oklch 75.08% 0.161 2.6 ≈ rgb(255, 133, 173)).
    const auto ringPixels = [&] {
        XImage* image = XGetImage(m_x, window.id, 0, 0, static_cast<unsigned>(window.width),
                                  static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
        int count = 0;
        for (int y = 0; image && y < window.height; ++y) {
            const unsigned long pixel = XGetPixel(image, window.width / 2 + 24, y);
            const int r = static_cast<int>((pixel >> 16) & 0xff);
            const int g = static_cast<int>((pixel >> 8) & 0xff);
            const int b = static_cast<int>(pixel & 0xff);
            count += (std::abs(r - 255) < 12 && std::abs(g - 133) < 16 && std::abs(b - 173) < 16) ? 1 : 0;
        }
        if (image)
            XDestroyImage(image);
        return count;
    };
    int ring = 0;
    EXPECT_TRUE(waitFor([&] { return (ring = ringPixels()) >= 10; }, 10s))
        << "the ring crosses the centre column twice, about 9 px each; found " << ring;

    // Space on the focused main button starts the countdown; once a tick has been stored, the
    // process is killed.
    xdotool({"windowfocus", "--sync", std::to_string(window.id)});
    xdotool({"key", "--window", std::to_string(window.id), "space"});
    (void)waitFor(
        [&] { return entries(database()).at("timer-store").find(R"("timeLeft":1500,)") == std::string::npos; }, 15s);
    ::kill(budtick->pid(), SIGKILL);
    (void)budtick->wait(10s);
    const std::string stored = entries(database()).at("timer-store");
    EXPECT_NE(stored.find(R"("status":"paused")"), std::string::npos) << stored;
    EXPECT_EQ(stored.find(R"("timeLeft":1500,)"), std::string::npos) << "a tick was stored: " << stored;

    // It comes back paused with that time and does not count on by itself.
    TopLevel again;
    auto restarted = launch(again);
    ASSERT_NE(again.id, 0u);
    // Nothing to poll for: the check is that no tick comes, so allow more than a tick's time.
    std::this_thread::sleep_for(1500ms);
    closeAndExpectCode0(*restarted, again);
    EXPECT_EQ(entries(database()).at("timer-store"), stored);
    EXPECT_EQ(entries(database()).at("themeKey"), "SAKURA");
}

}  // namespace
}  // namespace budtick::testing
