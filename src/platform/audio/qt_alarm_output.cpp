#include "qt_alarm_output.h"

#include <algorithm>
#include <set>

#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include "core/log.h"
#include "core/model.h"
#include "platform/audio/audio_worker.h"

namespace budtick::platform {

constexpr core::log::Category AUDIO_LOG{"budtick.platform.audio"};
namespace {

Q_LOGGING_CATEGORY(lcAudio, "budtick.platform.audio")

// How long a player waits for its thread to finish when it goes; a thread still held up by the
// sound server is left to end by itself.
constexpr unsigned long ShutdownWaitMs = 1'000;

void logFailure(const std::string& why) { core::log::error(AUDIO_LOG, "Couldn't play audio: " + why); }

// The user-interface side of a player: it keeps the settings, decodes (through the cache) and
// posts requests to its AudioWorker, and watches that each play gets going in time.
class QtAlarmPlayer final : public core::AlarmPlayer {
public:
    QtAlarmPlayer(std::shared_ptr<AlarmSoundCache> cache, std::string src, std::function<void()> threadLeft)
        : m_cache(std::move(cache))
        , m_source(std::move(src))
        , m_threadLeft(std::move(threadLeft))
    {
    }

    ~QtAlarmPlayer() override
    {
        if (!m_thread)
            return;
        m_thread->quit();
        // A thread held up by the sound server may stay so for as long as the server takes to
        // give up; the program never waits for that.
        if (!m_stuck && m_thread->wait(ShutdownWaitMs)) {
            delete m_thread;
            return;
        }
        qCWarning(lcAudio) << "leaving the audio thread to finish by itself: the audio output is not answering";
        if (m_threadLeft)
            m_threadLeft();
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        // It may have ended before that connection existed.
        if (m_thread->wait(0))
            delete m_thread;
    }

    QtAlarmPlayer(const QtAlarmPlayer&) = delete;
    QtAlarmPlayer& operator=(const QtAlarmPlayer&) = delete;

    const std::string& source() const override { return m_source; }

    void setSource(const std::string& src) override
    {
        if (src == m_source)
            return;
        m_source = src;
        if (m_worker)
            post([worker = m_worker] { worker->stop(); });
    }

    void setVolume(double volume) override
    {
        m_volume = volume;
        if (m_worker)
            post([worker = m_worker, volume] { worker->setVolume(volume); });
    }

    void rewind() override
    {
        if (m_worker)
            post([worker = m_worker] { worker->rewind(); });
    }

    core::Result<void> play() override
    {
        auto loaded = m_cache->load(m_source);
        if (!loaded)
            return loaded.error();
        if (m_stuck)
            return core::Error{"the audio output has not answered since an earlier alarm"};
        if (!m_worker)
            startWorker();

        const quint64 serial = ++m_lastSerial;
        m_waiting.insert(serial);
        post([worker = m_worker, serial, sound = std::move(*loaded), volume = m_volume]() mutable {
            worker->play(serial, std::move(sound), volume);
        });
        QTimer::singleShot(PLAY_START_TIMEOUT_MS, &m_context, [this, serial] { giveUp(serial); });
        return {};
    }

private:
    void startWorker()
    {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("budtick audio"));
        m_worker = new AudioWorker;
        m_worker->moveToThread(m_thread);
        // The worker goes with its thread, on that thread, whenever the thread ends.
        QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        QObject::connect(m_worker, &AudioWorker::answered, &m_context,
                         [this](quint64 serial, const QString& failure) { onAnswer(serial, failure); });
        m_thread->start();
    }

    template <typename Call> void post(Call&& call)
    {
        QMetaObject::invokeMethod(m_worker, std::forward<Call>(call), Qt::QueuedConnection);
    }

    void onAnswer(quint64 serial, const QString& failure)
    {
        if (m_stuck && serial >= m_stuckAt)
            m_stuck = false;  // the worker got past the play it hung on
        if (m_waiting.erase(serial) == 0)
            return;  // already reported when it was given up on
        if (!failure.isEmpty())
            logFailure(failure.toStdString());
    }

    void giveUp(quint64 serial)
    {
        if (m_waiting.erase(serial) == 0)
            return;
        m_worker->abandon(serial);
        if (!m_stuck) {
            m_stuck = true;
            m_stuckAt = serial;
        }
        logFailure("the audio output did not start within " + std::to_string(PLAY_START_TIMEOUT_MS / 1000) + " s");
    }

    std::shared_ptr<AlarmSoundCache> m_cache;  // never null
    std::string m_source;
    std::function<void()> m_threadLeft;
    double m_volume = 1.0;
    QThread* m_thread = nullptr;  // started on the first play; see the destructor for its end
    AudioWorker* m_worker = nullptr;  // lives on m_thread
    quint64 m_lastSerial = 0;
    std::set<quint64> m_waiting;  // plays sent and neither answered nor given up on
    bool m_stuck = false;  // a play was given up on and the worker has not answered it yet
    quint64 m_stuckAt = 0;  // that play
    QObject m_context;  // receives the worker's answers and the deadlines on this thread
};

}  // namespace

std::optional<QString> alarmResourcePath(const std::string& src)
{
    const auto& sounds = core::ALARM_SOUNDS_MAP;
    const auto it = std::find_if(sounds.begin(), sounds.end(),
                                 [&src](const core::AlarmSound& s) { return !s.src.empty() && s.src == src; });
    if (it == sounds.end())
        return std::nullopt;
    // Built from the catalogue's own text, not the caller's.
    return QStringLiteral(":") + QString::fromStdString(it->src);
}

core::Result<std::shared_ptr<const PcmSound>> AlarmSoundCache::load(const std::string& src)
{
    if (const auto it = m_sounds.find(src); it != m_sounds.end())
        return it->second;
    const std::optional<QString> path = alarmResourcePath(src);
    if (!path)
        return core::Error{"not an alarm sound of this program: \"" + src + "\""};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return core::Error{"missing alarm sound " + src};
    core::Result<PcmSound> decoded = decodeMp3(file.readAll());
    if (!decoded)
        return core::Error{"cannot decode " + src + ": " + decoded.error().message};
    auto sound = std::make_shared<const PcmSound>(std::move(*decoded));
    qCDebug(lcAudio) << "decoded" << src.c_str() << sound->sampleRate << "Hz" << sound->channels << "channels"
                     << sound->durationSeconds() << "s";
    m_sounds.emplace(src, sound);
    return sound;
}

QtAlarmOutput::QtAlarmOutput(std::function<void()> threadLeft)
    : m_cache(std::make_shared<AlarmSoundCache>())
    , m_threadLeft(std::move(threadLeft))
{
}

std::unique_ptr<core::AlarmPlayer> QtAlarmOutput::createPlayer(const std::string& src)
{
    return std::make_unique<QtAlarmPlayer>(m_cache, src, m_threadLeft);
}

}  // namespace budtick::platform
