#include "qt_alarm_output.h"

#include <algorithm>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>

#include "core/model.h"
#include "platform/audio/pcm_source.h"

namespace budtick::platform {
namespace {

Q_LOGGING_CATEGORY(lcAudio, "budtick.audio")

// Enough to ride out a busy user-interface thread, which feeds the sink. An alarm needs no low
// latency, and playback still starts at once: the sink fills the buffer as fast as it can.
// (PulseAudio grants about half of it; the rest goes to the device's own latency.)
constexpr int BufferMs = 1000;
// The stream is closed this long after the sound and the server's buffer could have played out.
constexpr int ReleaseMarginMs = 500;

std::string describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return "the audio output did not start";
    case QAudio::OpenError:
        return "the audio output could not be opened";
    case QAudio::IOError:
        return "writing to the audio output failed";
    case QAudio::UnderrunError:
        return "the audio output ran out of data";
    case QAudio::FatalError:
        return "the audio output is not available";
    }
    return "unknown audio output error";
}

class QtAlarmPlayer final : public core::AlarmPlayer {
public:
    QtAlarmPlayer(std::shared_ptr<AlarmSoundCache> cache, std::string src)
        : m_cache(std::move(cache))
        , m_source(std::move(src))
    {
        m_releaseTimer.setSingleShot(true);
        QObject::connect(&m_releaseTimer, &QTimer::timeout, &m_releaseTimer, [this] { releaseIfFinished(); });
    }

    ~QtAlarmPlayer() override
    {
        if (m_sink)
            m_sink->stop();
    }

    const std::string& source() const override { return m_source; }

    void setSource(const std::string& src) override
    {
        if (src == m_source)
            return;
        // Like a media element given a new source: whatever played stops.
        m_source = src;
        if (m_sink)
            m_sink->stop();
        m_releaseTimer.stop();
    }

    void setVolume(double volume) override
    {
        m_volume = volume;
        if (m_pcm)
            m_pcm->setVolume(volume);
    }

    void rewind() override
    {
        // A sound in progress carries on from its start; a finished one stays silent until play().
        if (m_pcm)
            m_pcm->seek(0);
    }

    std::optional<std::string> play() override
    {
        auto loaded = m_cache->load(m_source);
        if (const auto* why = std::get_if<std::string>(&loaded))
            return *why;
        auto sound = std::get<std::shared_ptr<const PcmSound>>(std::move(loaded));

        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return std::string("no audio output device");
        QAudioFormat format;
        format.setSampleRate(sound->sampleRate);
        format.setChannelCount(sound->channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return "the audio output cannot play " + std::to_string(sound->sampleRate) + " Hz " +
                   std::to_string(sound->channels) + "-channel sound";

        m_releaseTimer.stop();
        if (!m_sink || m_sink->format() != format || m_deviceId != device.id())
            replaceSink(device, format);
        else
            m_sink->stop();
        if (!m_pcm || m_pcm->sound() != sound)
            m_pcm = std::make_unique<PcmSource>(std::move(sound));
        m_pcm->setVolume(m_volume);
        m_pcm->seek(0);

        // Asked for on every start: the sink otherwise asks the server for what it was given last
        // time, and the buffer shrinks with each restart.
        m_sink->setBufferSize(format.bytesForDuration(BufferMs * 1000));
        m_sink->start(m_pcm.get());
        // Without a usable output the sink fails inside start(); it never gets going later.
        const QAudio::Error error = m_sink->error();
        if (error != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            m_sink->stop();
            return describe(error);
        }
        const auto bufferMs = format.durationForBytes(m_sink->bufferSize()) / 1000;
        const auto soundMs = format.durationForBytes(m_pcm->size()) / 1000;
        m_releaseTimer.start(static_cast<int>(soundMs + bufferMs + ReleaseMarginMs));
        return std::nullopt;
    }

private:
    void replaceSink(const QAudioDevice& device, const QAudioFormat& format)
    {
        if (m_sink) {
            m_sink->stop();
            // Destroying a sink may run the event loop; never do that inside a caller's play().
            m_sink.release()->deleteLater();
        }
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_deviceId = device.id();
    }

    // Closes the output stream once the sound has been heard, so an idle program holds no
    // stream open on the sound server.
    void releaseIfFinished()
    {
        if (!m_sink)
            return;
        if (m_sink->state() == QAudio::ActiveState) {
            m_releaseTimer.start(ReleaseMarginMs);
            return;
        }
        m_sink->stop();
    }

    std::shared_ptr<AlarmSoundCache> m_cache;  // never null
    std::string m_source;
    double m_volume = 1.0;
    std::unique_ptr<PcmSource> m_pcm;  // what m_sink reads; declared first so that it outlives the sink
    std::unique_ptr<QAudioSink> m_sink;
    QByteArray m_deviceId;  // the output m_sink was made for
    QTimer m_releaseTimer;
};

}  // namespace

std::optional<QString> alarmResourcePath(const std::string& src)
{
    const auto& sounds = core::ALARM_SOUNDS_MAP;
    const auto it = std::find_if(sounds.begin(), sounds.end(), [&src](const core::AlarmSound& s) {
        return !s.src.empty() && s.src == src;
    });
    if (it == sounds.end())
        return std::nullopt;
    // Built from the catalogue's own text, not the caller's.
    return QStringLiteral(":") + QString::fromStdString(it->src);
}

std::variant<std::shared_ptr<const PcmSound>, std::string> AlarmSoundCache::load(const std::string& src)
{
    if (const auto it = m_sounds.find(src); it != m_sounds.end())
        return it->second;
    const std::optional<QString> path = alarmResourcePath(src);
    if (!path)
        return "not an alarm sound of this program: \"" + src + "\"";
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return "missing alarm sound " + src;
    Mp3Decoding decoded = decodeMp3(file.readAll());
    if (!decoded.sound)
        return "cannot decode " + src + ": " + decoded.error;
    auto sound = std::make_shared<const PcmSound>(std::move(*decoded.sound));
    qCDebug(lcAudio) << "decoded" << src.c_str() << sound->sampleRate << "Hz" << sound->channels << "channels"
                     << sound->durationSeconds() << "s";
    m_sounds.emplace(src, sound);
    return sound;
}

QtAlarmOutput::QtAlarmOutput()
    : m_cache(std::make_shared<AlarmSoundCache>())
{
}

std::unique_ptr<core::AlarmPlayer> QtAlarmOutput::createPlayer(const std::string& src)
{
    return std::make_unique<QtAlarmPlayer>(m_cache, src);
}

}  // namespace budtick::platform
