/*
 * Checks where the data folder lands for given environment variables, and that a repeating timer
 * stops once its handle is gone. The environment is changed through scope guards, which put the
 * old values back when a block ends. Qt delivers timers through the event loop, so the timer tests
 * pump processEvents against a clock instead of sleeping.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/data_folder.h"
#include "platform/qt_clock.h"

namespace budtick::platform {
namespace {

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : m_name(name)
    {
        // Copied into a string at once: the setenv or unsetenv below may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Not copied, and used again in the destructor, so the name must outlive the guard; the string
    // literals passed here do.
    const char* m_name;
    // Empty when the variable was not set at all, which the destructor restores by unsetting it; a
    // variable set to "" comes back as "".
    std::optional<std::string> m_old;
};

TEST(data_folder_test, follows_xdg_data_home_and_falls_back_to_the_home_folder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::filesystem::path base = home.path().toStdString();
    const ScopedEnv homeEnv("HOME", base.string());
    {
        const ScopedEnv xdg("XDG_DATA_HOME", (base / "data").string());
        EXPECT_EQ(dataFolder("com.budtick"), base / "data" / "com.budtick");
    }
    {
        const ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(dataFolder("com.budtick"), base / ".local" / "share" / "com.budtick");
    }
}

TEST(tick_source_test, a_callback_may_stop_and_destroy_its_own_timer)
{
    QtTickSource ticks;
    std::unique_ptr<core::RepeatingTimer> timer;
    int fired = 0;
    timer = ticks.startRepeating(5, [&] {
        ++fired;
        // Destroys the timer while its own callback is still running, so nothing after this may
        // use it.
        timer.reset();  // as the countdown does when it completes
    });
    QElapsedTimer clock;
    clock.start();
    // 200 ms is some 40 intervals of 5 ms, ample time for a timer that survived the reset to fire
    // again.
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, 1) << "a destroyed timer never fires again";
    EXPECT_EQ(timer, nullptr);
}

TEST(tick_source_test, destroying_the_handle_stops_the_timer)
{
    QtTickSource ticks;
    int fired = 0;
    auto timer = ticks.startRepeating(5, [&] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    // The loop normally ends at the second tick; 5000 ms is just the limit for a slow machine.
    while (fired < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_GE(fired, 2);
    timer.reset();
    const int before = fired;
    clock.restart();
    while (clock.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, before);
}

}  // namespace
}  // namespace budtick::platform
