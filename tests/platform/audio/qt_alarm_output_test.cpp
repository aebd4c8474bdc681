#include "platform/audio/qt_alarm_output.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/model.h"

namespace budtick::platform {
namespace {

using namespace std::chrono_literals;

TEST(qt_alarm_output_test, every_catalogue_sound_maps_to_an_embedded_resource)
{
    for (const core::AlarmSound& alarm : core::ALARM_SOUNDS_MAP) {
        const std::optional<QString> path = alarmResourcePath(alarm.src);
        ASSERT_TRUE(path) << alarm.src;
        EXPECT_EQ(*path, QStringLiteral(":") + QString::fromStdString(alarm.src));
        EXPECT_TRUE(QFile::exists(*path)) << alarm.src;
    }
}

TEST(qt_alarm_output_test, a_stored_source_outside_the_catalogue_is_refused_without_reading_it)
{
    // A readable MP3 on disk: if any path below reached the file system, it would decode.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString onDisk = folder.filePath(QStringLiteral("bell.mp3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/alarms/bell.mp3"), onDisk));

    const std::string refused[] = {
        "/etc/passwd",
        "../assets/alarms/bell.mp3",
        "",
        onDisk.toStdString(),
        "alarms/bell.mp3",
        "/alarms/bell.mp3/../chime.mp3",
        "/alarms/../alarms/bell.mp3",
        ":/alarms/bell.mp3",
        "/alarms/BELL.mp3",
        "/alarms/bell.mp3 ",
    };
    QtAlarmOutput output;
    const auto player = output.createPlayer("/alarms/bell.mp3");
    for (const std::string& src : refused) {
        EXPECT_FALSE(alarmResourcePath(src)) << src;
        player->setSource(src);
        EXPECT_EQ(player->source(), src);
        player->setVolume(1.0);
        player->rewind();
        const core::Result<void> played = player->play();
        ASSERT_FALSE(played.ok()) << src;
        EXPECT_EQ(played.error().message, "not an alarm sound of this program: \"" + src + "\"");
    }
}

TEST(qt_alarm_output_test, each_sound_is_decoded_once)
{
    AlarmSoundCache cache;
    const auto first = cache.load("/alarms/standard.mp3");
    const auto again = cache.load("/alarms/standard.mp3");
    const auto other = cache.load("/alarms/marimba.mp3");
    ASSERT_TRUE(first);
    ASSERT_TRUE(again);
    EXPECT_EQ(*first, *again);
    ASSERT_TRUE(other);
    EXPECT_NE(*first, *other);
}

// The developer log's lines while it lives. Players log from the user-interface thread only.
class LoggedLines {
public:
    LoggedLines()
        : m_previous(core::log::setSink([this](core::log::Level, std::string_view /*category*/, std::string_view line) {
            m_lines.emplace_back(line);
        }))
    {
    }
    ~LoggedLines() { core::log::setSink(m_previous); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }

    // Runs the event loop until `count` lines are in, or the time is up.
    bool waitFor(std::size_t count, std::chrono::seconds timeout)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_lines.size() < count && clock.elapsed() < std::chrono::milliseconds(timeout).count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(5ms);
        }
        return m_lines.size() >= count;
    }

private:
    std::vector<std::string> m_lines;
    core::log::Sink m_previous;
};

// Points this process's sound clients at `server` (nothing at all when empty), with no other
// address to fall back on: not the runtime folder, the X display, or a client configuration; and
// no starting a server on demand.
void useSoundServer(const QTemporaryDir& folder, const std::string& server)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("run")));
    QFile config(folder.filePath(QStringLiteral("client.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("autospawn = no\n");
    config.close();
    if (server.empty())
        ::unsetenv("PULSE_SERVER");
    else
        ::setenv("PULSE_SERVER", server.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::setenv("XDG_RUNTIME_DIR", QDir(folder.path()).filePath(QStringLiteral("run")).toUtf8().constData(), 1);
    ::setenv("PULSE_CLIENTCONFIG", config.fileName().toUtf8().constData(), 1);
}

// Must stay the only test in this program that reaches the audio output: Qt connects to the sound
// server once per process, so the environment has to be set before that happens. (The test of a
// server that never answers runs in a process of its own.)
TEST(qt_alarm_output_test, without_a_sound_server_the_failure_is_logged_soon_after_play)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    useSoundServer(folder, {});

    LoggedLines log;
    QtAlarmOutput output;
    const auto player = output.createPlayer("/alarms/bell.mp3");
    for (const double volume : {0.5, 0.0}) {
        player->setVolume(volume);
        player->rewind();
        EXPECT_TRUE(player->play().ok()) << "volume " << volume;
        const std::size_t expected = volume == 0.5 ? 1 : 2;
        ASSERT_TRUE(log.waitFor(expected, 30s)) << "volume " << volume;
        const std::string& line = log.lines()[expected - 1];
        EXPECT_EQ(line.rfind("Couldn't play audio: ", 0), 0u) << line;
        EXPECT_EQ(line.find("not an alarm sound"), std::string::npos) << line;
        // It failed by itself, it was not given up on.
        EXPECT_EQ(line.find("did not start within"), std::string::npos) << line;
    }
    player->setSource("/alarms/chime.mp3");
    EXPECT_TRUE(player->play().ok());
    EXPECT_TRUE(log.waitFor(3, 30s));
}

// Exits with 0 when play() returned without waiting for a sound server that accepts the
// connection and never answers, the failure was logged afterwards, and a later play was turned
// down at once instead of queueing behind the first. Runs in a process of its own.
[[noreturn]] void playWithASilentServer()
{
    const auto fail = [](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::_Exit(1);
    };
    QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");
    // Listening is all it takes for connections to be accepted; nothing is ever read or written.
    const std::string socketPath = folder.filePath(QStringLiteral("native")).toStdString();
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (server < 0 || ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(server, 16) != 0)
        fail("cannot listen on " + socketPath);
    useSoundServer(folder, "unix:" + socketPath);

    LoggedLines log;
    int threadsLeft = 0;
    QtAlarmOutput output([&threadsLeft] { ++threadsLeft; });
    auto player = output.createPlayer("/alarms/bell.mp3");
    player->setVolume(0.5);
    player->rewind();
    const core::Result<void> first = player->play();
    // A logic check, not a timing one: had play() waited for the server, the start timeout (or the
    // server's own) would have passed and been reported by the time it returned.
    if (!first)
        fail("play() waited for the server and failed: " + first.error().message);
    if (!log.lines().empty())
        fail("play() returned only after logging: " + log.lines().front());
    if (!log.waitFor(1, std::chrono::seconds(PLAY_START_TIMEOUT_MS / 1000 + 10)))
        fail("no failure was logged");
    const std::string logged = log.lines().front();
    if (logged.rfind("Couldn't play audio: ", 0) != 0)
        fail("unexpected log line: " + logged);

    player->rewind();
    const core::Result<void> second = player->play();
    if (second)
        fail("a second play() was queued behind the one that hangs");
    // Going away must not wait for the hung output either, and says that it left its thread (the
    // program then ends without the clean-up at exit, which would wait).
    player.reset();
    if (threadsLeft != 1)
        fail("the player did not report the thread it left: " + std::to_string(threadsLeft));
    std::fprintf(stderr, "%s\nsecond play: %s\n", logged.c_str(), second.error().message.c_str());
    std::fflush(stderr);
    // Not exit(): Qt Multimedia's own teardown at exit waits for its connection to give up.
    std::_Exit(0);
}

TEST(qt_alarm_output_test, a_sound_server_that_never_answers_holds_up_neither_play_nor_the_next_one)
{
    // A fresh process: Qt connects to the sound server once per process. Not a fork of this one,
    // whose Qt threads would not come along.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playWithASilentServer(), ::testing::ExitedWithCode(0),
                "Couldn't play audio: the audio output did not start within 5 s\n"
                "second play: the audio output has not answered since an earlier alarm");
}

}  // namespace
}  // namespace budtick::platform
