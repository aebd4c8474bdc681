// Plays the embedded alarms through the real output into a PulseAudio server of the test's own,
// whose null sink is recorded from its monitor by parecord.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "alarm_catalogue.h"
#include "core/key_value_store.h"
#include "core/log.h"
#include "core/model.h"
#include "core/settings_store.h"
#include "core/usage_events.h"
#include "platform/audio/mp3_decoder.h"
#include "platform/audio/qt_alarm_output.h"
#include "platform/lazy_alarm_output.h"
#include "support/memory_key_value_store.h"

namespace budtick::platform {
namespace {

using namespace std::chrono_literals;
using testing::ExpectedAlarm;

constexpr const char* SinkName = "budtick_test";
constexpr int RecordRate = 48'000;
constexpr int RecordChannels = 2;

// Runs the Qt event loop (the sink is fed from it) until `done` holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds checkEvery = 200ms)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    while (clock.elapsed() < timeout.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
        if (sinceCheck.elapsed() >= checkEvery.count()) {
            if (done())
                return true;
            sinceCheck.restart();
        }
    }
    return done();
}

void pump(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}

// Runs a PulseAudio client tool to its end; its standard output, or nothing if it failed.
std::optional<QString> runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30'000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

int countLines(const QString& text)
{
    return static_cast<int>(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// A PulseAudio server with one null sink, its runtime and state in a temporary folder, reachable
// only through its own socket. A server left behind by a crashed test ends itself once idle.
class PulseServer {
public:
    explicit PulseServer(const QString& folder)
        : m_socket(QDir(folder).filePath(QStringLiteral("native")))
    {
        QDir(folder).mkpath(QStringLiteral("run"));
        QDir(folder).mkpath(QStringLiteral("home"));
        QFile::setPermissions(QDir(folder).filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(folder).filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("HOME"), QDir(folder).filePath(QStringLiteral("home")));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QDir(folder).filePath(QStringLiteral("pulseaudio.log")));
        m_log = QDir(folder).filePath(QStringLiteral("pulseaudio.log"));
        // As root PulseAudio warns about --system=false and carries on, which is what a test wants.
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--system=false"),
                         QStringLiteral("--exit-idle-time=60"), QStringLiteral("--disable-shm=yes"),
                         QStringLiteral("--log-target=stderr"),
                         QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(m_socket),
                         QStringLiteral("--load=module-null-sink sink_name=%1 rate=%2 channels=%3")
                             .arg(QLatin1String(SinkName))
                             .arg(RecordRate)
                             .arg(RecordChannels)});
    }

    ~PulseServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(15'000)) {
            m_process.kill();
            m_process.waitForFinished(15'000);
        }
    }

    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    [[nodiscard]] QString address() const { return QStringLiteral("unix:") + m_socket; }

    // Waits until clients can talk to the server; the server's log when they cannot.
    [[nodiscard]] std::optional<QString> waitUntilReady()
    {
        if (!m_process.waitForStarted(30'000))
            return QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30'000 && m_process.state() == QProcess::Running) {
            if (QFileInfo::exists(m_socket) && runTool(QStringLiteral("pactl"), {QStringLiteral("info")}))
                return std::nullopt;
            std::this_thread::sleep_for(100ms);
        }
        return QStringLiteral("pulseaudio is not answering; its log:\n") + log();
    }

    [[nodiscard]] QString log() const
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString m_socket;
    QString m_log;
    QProcess m_process;
};

// What reached the null sink, recorded from its monitor. The monitor delivers only while the sink
// has a stream to play, so the recording brings a stream of silence of its own.
class MonitorRecording {
public:
    explicit MonitorRecording(const QString& file)
        : m_file(file)
    {
        // The silence keeps the sink running all along: the recording is one unbroken timeline
        // that starts before the sound does, and the player's stream adds to it sample for sample.
        m_keepAlive.setStandardInputFile(QStringLiteral("/dev/zero"));
        m_keepAlive.start(QStringLiteral("pacat"),
                          {QStringLiteral("--raw"), QStringLiteral("--playback"), QStringLiteral("--latency-msec=20"),
                           QStringLiteral("--device=%1").arg(QLatin1String(SinkName)), QStringLiteral("--format=s16le"),
                           QStringLiteral("--rate=%1").arg(RecordRate),
                           QStringLiteral("--channels=%1").arg(RecordChannels)});
        m_recorder.start(QStringLiteral("parecord"),
                         {QStringLiteral("--raw"), QStringLiteral("--latency-msec=20"),
                          QStringLiteral("--device=%1.monitor").arg(QLatin1String(SinkName)),
                          QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(RecordRate),
                          QStringLiteral("--channels=%1").arg(RecordChannels), file});
    }

    ~MonitorRecording()
    {
        for (QProcess* process : {&m_recorder, &m_keepAlive}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(15'000);
            }
        }
    }

    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    [[nodiscard]] bool waitUntilListening()
    {
        if (!m_keepAlive.waitForStarted(30'000) || !m_recorder.waitForStarted(30'000))
            return false;
        return pumpUntil(
            [this] {
                return count(QStringLiteral("source-outputs")) == 1 && count(QStringLiteral("sink-inputs")) == 1
                    && QFileInfo(m_file).size() > 0;
            },
            30s, 100ms);
    }

    // Ends the recording; the left channel (the sink's two carry the same sound).
    [[nodiscard]] std::vector<std::int16_t> finish()
    {
        for (QProcess* process : {&m_recorder, &m_keepAlive}) {
            process->terminate();
            if (!process->waitForFinished(15'000))
                process->kill();
        }
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        std::vector<std::int16_t> left;
        for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4) {
            std::int16_t sample = 0;
            std::memcpy(&sample, bytes.constData() + at, sizeof sample);
            left.push_back(sample);
        }
        return left;
    }

    // How far the recording has got, in seconds.
    [[nodiscard]] double recordedSeconds() const
    {
        return static_cast<double>(QFileInfo(m_file).size()) / (RecordRate * RecordChannels * 2);
    }

    // Streams of the given kind ("sink-inputs", "source-outputs") on the server; -1 if unknown.
    static int count(const QString& kind)
    {
        const auto listed = runTool(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), kind});
        return listed ? countLines(*listed) : -1;
    }

private:
    QString m_file;
    QProcess m_keepAlive;
    QProcess m_recorder;
};

struct Level {
    double onsetSeconds = 0;  // start of the first 10 ms block within 40 dB of the loudest block
    double audibleSeconds = 0;  // from there to the end of the last such block
    int peak = 0;
    double energy = 0;  // root of the summed squares: silence around the sound adds nothing
};

Level measure(const std::vector<std::int16_t>& mono, int rate)
{
    Level level;
    const std::size_t block = static_cast<std::size_t>(rate / 100);
    std::vector<double> blockRms;
    double sum = 0;
    for (std::size_t start = 0; start < mono.size(); start += block) {
        double blockSum = 0;
        const std::size_t end = std::min(mono.size(), start + block);
        for (std::size_t i = start; i < end; ++i) {
            const double s = mono[i];
            blockSum += s * s;
            level.peak = std::max(level.peak, std::abs(int{mono[i]}));
        }
        sum += blockSum;
        blockRms.push_back(std::sqrt(blockSum / static_cast<double>(end - start)));
    }
    level.energy = std::sqrt(sum);
    if (blockRms.empty())
        return level;
    const double threshold = *std::max_element(blockRms.begin(), blockRms.end()) * 0.01;
    const auto audible = [threshold](double rms) { return rms > 0 && rms > threshold; };
    const auto first = std::find_if(blockRms.begin(), blockRms.end(), audible);
    const auto last = std::find_if(blockRms.rbegin(), blockRms.rend(), audible);
    if (first == blockRms.end())
        return level;
    const double blockSeconds = static_cast<double>(block) / rate;
    level.onsetSeconds = static_cast<double>(std::distance(blockRms.begin(), first)) * blockSeconds;
    level.audibleSeconds = static_cast<double>(std::distance(first, last.base())) * blockSeconds;
    return level;
}

// The decoded sound's left (or only) channel, measured the same way as a recording.
Level measureSource(const char* src)
{
    QFile file(QStringLiteral(":") + QString::fromUtf8(src));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const core::Result<PcmSound> decoded = decodeMp3(file.readAll());
    if (!decoded)
        return {};
    std::vector<std::int16_t> left;
    for (std::size_t i = 0; i < decoded->samples.size(); i += static_cast<std::size_t>(decoded->channels))
        left.push_back(decoded->samples[i]);
    return measure(left, decoded->sampleRate);
}

class audio_e2e_test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_folder->isValid());
        const QDir folder(s_folder->path());
        QFile config(folder.filePath(QStringLiteral("client.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("autospawn = no\n");
        config.close();
        auto server = std::make_unique<PulseServer>(s_folder->path());
        // Clients in this process (Qt) and the tools it starts reach this server and no other.
        ::setenv("PULSE_SERVER", server->address().toUtf8().constData(), 1);
        ::setenv("PULSE_CLIENTCONFIG", config.fileName().toUtf8().constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder.filePath(QStringLiteral("run")).toUtf8().constData(), 1);
        const std::optional<QString> failure = server->waitUntilReady();
        ASSERT_FALSE(failure) << failure->toStdString();
        s_server = std::move(server);
        // Qt connects once per process; doing it now also keeps the server from idling out.
        ASSERT_FALSE(QMediaDevices::defaultAudioOutput().isNull()) << "Qt sees no output on the test server";
    }

    static void TearDownTestSuite()
    {
        s_server.reset();
        s_folder.reset();
    }

    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << "no test server";
    }

    void TearDown() override
    {
        if (HasFailure() && s_server)
            std::cerr << "pulseaudio log:\n" << s_server->log().toStdString();
    }

    // Our player's streams: all but the recording's silence.
    static int playerStreams() { return MonitorRecording::count(QStringLiteral("sink-inputs")) - 1; }

    struct Take {
        Level level;
        double playedAt = 0;  // when `start` ran, in seconds into the recording (give or take a poll)
    };

    // Records while `start` begins playback, until the player has closed its stream again (it does
    // so once the sound has been heard), and measures what reached the sink.
    static Take record(const std::function<void()>& start, std::chrono::seconds soundLength)
    {
        static int takes = 0;
        MonitorRecording recording(QDir(s_folder->path()).filePath(QStringLiteral("take-%1.raw").arg(++takes)));
        EXPECT_TRUE(recording.waitUntilListening()) << "parecord did not connect";
        Take take;
        take.playedAt = recording.recordedSeconds();
        start();
        const bool closed = pumpUntil([] { return playerStreams() == 0; }, soundLength + 30s);
        EXPECT_TRUE(closed) << "the output stream is still open long after the sound ended";
        take.level = measure(recording.finish(), RecordRate);
        return take;
    }

    static std::unique_ptr<QTemporaryDir> s_folder;
    static std::unique_ptr<PulseServer> s_server;
};

std::unique_ptr<QTemporaryDir> audio_e2e_test::s_folder;
std::unique_ptr<PulseServer> audio_e2e_test::s_server;

TEST_F(audio_e2e_test, each_alarm_plays_once_through_to_its_end)
{
    QtAlarmOutput output;
    const auto player = output.createPlayer(testing::ExpectedAlarms[0].src);
    for (const ExpectedAlarm& alarm : testing::ExpectedAlarms) {
        const auto start = [&] {
            player->setSource(alarm.src);
            player->setVolume(1.0);
            player->rewind();
            const core::Result<void> played = player->play();
            EXPECT_TRUE(played.ok()) << alarm.src << ": " << (played ? "" : played.error().message);
        };
        const Take take = record(start, 5s);
        const Level& heard = take.level;
        const Level source = measureSource(alarm.src);
        std::cout << alarm.src << ": heard " << heard.audibleSeconds << " s from " << heard.onsetSeconds
                  << " s (played at " << take.playedAt << " s); decoded " << source.audibleSeconds << " s; peak "
                  << heard.peak << ", decoded " << source.peak << "\n";
        // The audible part of the sound, once: a cut-off sound is shorter, a looping one longer.
        EXPECT_NEAR(heard.audibleSeconds, source.audibleSeconds, 0.2 * source.audibleSeconds) << alarm.src;
        // Full volume passes the samples through unchanged.
        EXPECT_EQ(heard.peak, source.peak) << alarm.src;
        // Heard when it is due, not after the server has buffered seconds of it.
        EXPECT_LT(heard.onsetSeconds - take.playedAt, 1.0) << alarm.src;
    }
}

TEST_F(audio_e2e_test, the_level_follows_the_volume_linearly)
{
    QtAlarmOutput output;
    const auto player = output.createPlayer("/alarms/bell.mp3");
    const auto playAt = [&](double volume) {
        const auto start = [&] {
            player->setVolume(volume);
            player->rewind();
            const core::Result<void> played = player->play();
            EXPECT_TRUE(played.ok()) << "volume " << volume << ": " << (played ? "" : played.error().message);
        };
        return record(start, 3s).level;
    };
    const Level full = playAt(1.0);
    const Level half = playAt(0.5);
    // Volume 0 still starts playback; what reaches the sink is silence.
    const Level silent = playAt(0.0);
    std::cout << "volume 1.0: peak " << full.peak << ", energy " << full.energy << ", " << full.audibleSeconds
              << " s; volume 0.5: peak " << half.peak << ", energy " << half.energy << ", " << half.audibleSeconds
              << " s\n";
    ASSERT_GT(full.peak, 1000);
    EXPECT_NEAR(half.peak / double(full.peak), 0.5, 0.05);
    EXPECT_NEAR(half.energy / full.energy, 0.5, 0.05);
    EXPECT_NEAR(half.audibleSeconds, full.audibleSeconds, 0.2 * full.audibleSeconds);
    EXPECT_EQ(silent.peak, 0);
}

TEST_F(audio_e2e_test, a_second_play_while_playing_starts_the_sound_again)
{
    const char* src = "/alarms/chime.mp3";
    QtAlarmOutput output;
    const auto player = output.createPlayer(src);
    double gap = 0;
    const auto start = [&] {
        player->setVolume(1.0);
        player->rewind();
        ASSERT_TRUE(player->play().ok());
        QElapsedTimer between;
        between.start();
        pump(1500ms);
        player->rewind();
        gap = static_cast<double>(between.elapsed()) / 1000.0;
        ASSERT_TRUE(player->play().ok());
    };
    const Level heard = record(start, 10s).level;
    const Level source = measureSource(src);
    std::cout << "restarted after " << gap << " s: heard " << heard.audibleSeconds << " s; the sound lasts "
              << source.audibleSeconds << " s\n";
    // Ignoring the second play would give one sound's length, queueing it behind the first two.
    EXPECT_NEAR(heard.audibleSeconds, gap + source.audibleSeconds, 0.75);
}

// The program's own path: the settings store's alarm through the output that loads the module
// beside this test program at the first alarm.
TEST_F(audio_e2e_test, the_programs_alarms_play_through_the_module_it_loads_at_the_first_one)
{
    std::vector<std::string> errors;
    const core::log::Sink previousSink =
        core::log::setSink([&errors](core::log::Level level, std::string_view /*category*/, std::string_view line) {
            if (level == core::log::Level::Error)
                errors.emplace_back(line);
        });
    budtick::testing::MemoryKeyValueStore storage;
    core::NullUsageEvents events;
    const core::PlantAnimationsMap plants = core::buildPlantAnimationsMap(
        [](std::string_view) { return std::make_shared<const core::AnimationText>(core::Json()); });
    LazyAlarmOutput output;
    core::SettingsStore settings(&storage, events, output, plants);

    // The volume is set on the stand-in player before the real one exists; it must carry over.
    settings.setVolume(50);
    const std::string first = settings.alarm().src;
    const Level heardFirst = record([&] { settings.playSelectedAlarm(); }, 5s).level;
    const Level sourceFirst = measureSource(first.c_str());
    // The next alarm goes to the same player, now the module's, with another sound and volume.
    const core::AlarmSound* chime = core::findAlarmSound("chime");
    ASSERT_NE(chime, nullptr);
    settings.setAlarm(*chime);
    settings.setVolume(100);
    const Level heardSecond = record([&] { settings.playSelectedAlarm(); }, 6s).level;
    const Level sourceSecond = measureSource(chime->src.c_str());
    core::log::setSink(previousSink);

    std::cout << first << " at 50: heard " << heardFirst.audibleSeconds << " s, peak " << heardFirst.peak
              << " (decoded " << sourceFirst.audibleSeconds << " s, peak " << sourceFirst.peak << "); " << chime->src
              << " at 100: heard " << heardSecond.audibleSeconds << " s, peak " << heardSecond.peak << " (decoded "
              << sourceSecond.audibleSeconds << " s, peak " << sourceSecond.peak << ")\n";
    EXPECT_EQ(errors, std::vector<std::string>{});
    ASSERT_GT(sourceFirst.peak, 1000);
    EXPECT_NEAR(heardFirst.peak / double(sourceFirst.peak), 0.5, 0.05);
    EXPECT_NEAR(heardFirst.audibleSeconds, sourceFirst.audibleSeconds, 0.2 * sourceFirst.audibleSeconds);
    EXPECT_EQ(heardSecond.peak, sourceSecond.peak);
    EXPECT_NEAR(heardSecond.audibleSeconds, sourceSecond.audibleSeconds, 0.2 * sourceSecond.audibleSeconds);
}

}  // namespace
}  // namespace budtick::platform
