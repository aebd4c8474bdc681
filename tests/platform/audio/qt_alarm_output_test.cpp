#include "platform/audio/qt_alarm_output.h"

#include <chrono>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/model.h"

namespace budtick::platform {
namespace {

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
        const std::optional<std::string> error = player->play();
        ASSERT_TRUE(error) << src;
        EXPECT_EQ(*error, "not an alarm sound of this program: \"" + src + "\"");
    }
}

TEST(qt_alarm_output_test, each_sound_is_decoded_once)
{
    AlarmSoundCache cache;
    const auto first = cache.load("/alarms/standard.mp3");
    const auto again = cache.load("/alarms/standard.mp3");
    const auto other = cache.load("/alarms/marimba.mp3");
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const PcmSound>>(first));
    EXPECT_EQ(std::get<0>(first), std::get<0>(again));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const PcmSound>>(other));
    EXPECT_NE(std::get<0>(first), std::get<0>(other));
}

// Must stay the only test in this program that reaches the audio output: Qt connects to the sound
// server once per process, so the environment has to be set before that happens.
TEST(qt_alarm_output_test, without_a_sound_server_play_reports_an_error_at_once)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("run")));
    QFile config(folder.filePath(QStringLiteral("client.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("autospawn = no\n");
    config.close();
    // No server address anywhere: not in the environment, the runtime folder, the X display, or a
    // client configuration; and no starting one on demand.
    ::unsetenv("PULSE_SERVER");
    ::unsetenv("DISPLAY");
    ::setenv("XDG_RUNTIME_DIR", QDir(folder.path()).filePath(QStringLiteral("run")).toUtf8().constData(), 1);
    ::setenv("PULSE_CLIENTCONFIG", config.fileName().toUtf8().constData(), 1);

    QtAlarmOutput output;
    const auto player = output.createPlayer("/alarms/bell.mp3");
    for (const double volume : {0.5, 0.0}) {
        player->setVolume(volume);
        player->rewind();
        const auto started = std::chrono::steady_clock::now();
        const std::optional<std::string> error = player->play();
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(error) << "volume " << volume;
        EXPECT_FALSE(error->empty());
        EXPECT_EQ(error->find("not an alarm sound"), std::string::npos) << *error;
        // Generous: it must not wait for a server to appear, nothing more.
        EXPECT_LT(took, std::chrono::seconds(10)) << *error;
    }
    player->setSource("/alarms/chime.mp3");
    EXPECT_TRUE(player->play());
}

}  // namespace
}  // namespace budtick::platform
