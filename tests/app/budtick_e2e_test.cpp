// The real budtick binary under an X server of its own, with a throw-away data folder.
#include <chrono>
#include <filesystem>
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

std::vector<std::string> tableNames(const fs::path& file)
{
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table';", -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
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
    void TearDown() override { fs::remove_all(m_data); }

    std::map<std::string, std::string> environment(const std::string& display) const
    {
        return {{"DISPLAY", display},
                {"XDG_DATA_HOME", m_data.string()},
                {"XDG_RUNTIME_DIR", (m_data / "runtime").string()},
                {"QT_QPA_PLATFORM", "xcb"}};
    }

    fs::path m_data;
};

TEST_F(budtick_e2e_test, opens_its_window_and_ends_with_code_0_when_it_is_closed)
{
    VirtualDisplay xserver;
    ASSERT_TRUE(xserver.ok()) << "Xvfb did not start";
    ChildProcess budtick({BUDTICK_BINARY}, environment(xserver.name()));

    Display* display = XOpenDisplay(xserver.name().c_str());
    ASSERT_NE(display, nullptr);
    std::optional<TopLevel> window;
    for (int attempt = 0; attempt < 300 && !window; ++attempt) {
        std::this_thread::sleep_for(50ms);
        window = findWindow(display, "Budtick");
    }
    ASSERT_TRUE(window) << budtick.readStderr();
    EXPECT_EQ(window->width, 700);
    EXPECT_EQ(window->height, 700);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, window->id, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 400);
    EXPECT_EQ(hints.min_height, 500);

    requestClose(display, window->id);
    XCloseDisplay(display);
    EXPECT_EQ(budtick.wait(20s), 0) << budtick.readStderr();

    const fs::path database = m_data / "com.budtick" / "state.sqlite3";
    ASSERT_TRUE(fs::exists(database));
    EXPECT_EQ(tableNames(database), std::vector<std::string>{"entries"});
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

}  // namespace
}  // namespace budtick::testing
