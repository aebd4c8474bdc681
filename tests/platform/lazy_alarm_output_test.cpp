#include "platform/lazy_alarm_output.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include "core/log.h"
#include "support/mapped_files.h"

namespace budtick::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::mappedIntoThisProcess;

// The module of the build tree, as the lazy output finds it beside this test program.
fs::path builtModule() { return alarmModuleCandidates().at(0); }

// A file that is a library, but not the module: the one that holds qVersion().
fs::path otherLibrary()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&qVersion), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

TEST(lazy_alarm_output_test, the_module_is_looked_for_beside_the_program_then_in_the_installed_library_folder)
{
    const std::vector<fs::path> candidates = alarmModuleCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(candidates[0], folder / "budtick-audio.so");
    EXPECT_EQ(candidates[1].filename(), "budtick-audio.so");
    EXPECT_EQ(candidates[1].parent_path().filename(), "budtick");
    // The build tree links it beside this program as it does beside budtick.
    EXPECT_TRUE(fs::is_regular_file(candidates[0])) << candidates[0];
}

struct UnloadableCase {
    const char* name;
    std::vector<fs::path> candidates;
    std::string expected;  // the whole reason, or its beginning when it ends in "…"
};

TEST(lazy_alarm_output_test, a_module_that_cannot_be_loaded_fails_each_play_with_the_reason_and_nothing_else)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    const fs::path text = root / "text" / "budtick-audio.so";
    fs::create_directories(text.parent_path());
    std::ofstream(text) << "not a library\n";
    const fs::path other = otherLibrary();
    ASSERT_FALSE(other.empty());

    // Another test in this program may have loaded it already, on purpose.
    const bool loadedBefore = mappedIntoThisProcess("budtick-audio.so");
    const std::vector<UnloadableCase> cases = {
        {"missing",
         {root / "a" / "budtick-audio.so", root / "b" / "budtick-audio.so"},
         "the audio module budtick-audio.so is missing (looked for " + (root / "a" / "budtick-audio.so").string() + ", "
             + (root / "b" / "budtick-audio.so").string() + ")"},
        {"no place to look", {}, "the audio module budtick-audio.so is missing (looked for nothing)"},
        {"not a library, and the next one is not tried",
         {text, builtModule()},
         "cannot load the audio module: " + text.string() + ": …"},
        {"another library",
         {other},
         "the audio module " + other.string() + " does not belong to this build of the program"},
    };
    for (const UnloadableCase& c : cases) {
        LazyAlarmOutput output(c.candidates);
        const auto player = output.createPlayer("/alarms/nowhere.mp3");
        player->setVolume(0.5);
        player->rewind();
        for (int play = 1; play <= 2; ++play) {
            const core::Result<void> played = player->play();
            ASSERT_FALSE(played.ok()) << c.name << ", play " << play;
            const std::string& why = played.error().message;
            if (c.expected.ends_with("…"))
                EXPECT_TRUE(why.starts_with(c.expected.substr(0, c.expected.size() - std::string_view("…").size())))
                    << c.name << ": " << why;
            else
                EXPECT_EQ(why, c.expected) << c.name;
        }
        EXPECT_EQ(player->source(), "/alarms/nowhere.mp3") << c.name;
    }
    EXPECT_EQ(mappedIntoThisProcess("budtick-audio.so"), loadedBefore);
}

TEST(lazy_alarm_output_test, a_module_that_was_missing_is_not_looked_for_again)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path place = fs::path(folder.path().toStdString()) / "budtick-audio.so";
    const bool loadedBefore = mappedIntoThisProcess("budtick-audio.so");
    LazyAlarmOutput output({place});
    // Not a sound of the catalogue: even a module loaded by mistake would refuse it at once.
    const auto player = output.createPlayer("/alarms/nowhere.mp3");
    const core::Result<void> first = player->play();
    ASSERT_FALSE(first.ok());

    fs::create_symlink(builtModule(), place);
    const core::Result<void> second = player->play();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message, first.error().message);
    const auto later = output.createPlayer("/alarms/nowhere.mp3");
    EXPECT_FALSE(later->play().ok());
    EXPECT_EQ(mappedIntoThisProcess("budtick-audio.so"), loadedBefore);
}

// Exits with 0 when a failure inside the loaded module reached this program's log sink rather
// than the module's own copy of the logger. Runs in a process of its own: Qt connects to the
// sound server once per process, and this one must find none.
[[noreturn]] void failWithoutASoundServerThroughTheModule()
{
    const auto fail = [](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::_Exit(1);
    };
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("run")))
        fail("no temporary folder");
    QFile config(folder.filePath(QStringLiteral("client.conf")));
    if (!config.open(QIODevice::WriteOnly))
        fail("no client configuration");
    config.write("autospawn = no\n");
    config.close();
    ::unsetenv("PULSE_SERVER");
    ::unsetenv("DISPLAY");
    ::setenv("XDG_RUNTIME_DIR", QDir(folder.path()).filePath(QStringLiteral("run")).toUtf8().constData(), 1);
    ::setenv("PULSE_CLIENTCONFIG", config.fileName().toUtf8().constData(), 1);

    std::vector<std::string> lines;
    core::log::setSink([&lines](core::log::Level level, std::string_view /*category*/, std::string_view line) {
        if (level == core::log::Level::Error)
            lines.emplace_back(line);
    });
    LazyAlarmOutput output;
    const auto player = output.createPlayer("/alarms/bell.mp3");
    player->setVolume(0.5);
    player->rewind();
    // The output fails later, on the module's audio thread; play() itself goes through.
    if (const core::Result<void> played = player->play(); !played)
        fail("play() failed at once: " + played.error().message);
    if (!mappedIntoThisProcess("budtick-audio.so"))
        fail("the first play did not load the module");
    QElapsedTimer clock;
    clock.start();
    while (lines.empty() && clock.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    if (lines.empty())
        fail("nothing reached the program's log");
    std::fprintf(stderr, "%s\n", lines.front().c_str());
    std::fflush(stderr);
    // Not exit(): Qt Multimedia's teardown at exit may wait for its connection to give up.
    std::_Exit(0);
}

TEST(lazy_alarm_output_test, the_modules_own_failures_reach_the_programs_log)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(failWithoutASoundServerThroughTheModule(), ::testing::ExitedWithCode(0), "Couldn't play audio: ");
}

}  // namespace
}  // namespace budtick::platform
