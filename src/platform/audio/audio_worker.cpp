#include "audio_worker.h"

#include <string>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QMediaDevices>

namespace budtick::platform {
namespace {

// Enough to ride out a busy worker thread, which feeds the sink. An alarm needs no low latency,
// and playback still starts at once: the sink fills the buffer as fast as it can. (PulseAudio
// grants about half of it; the rest goes to the device's own latency.)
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

}  // namespace

AudioWorker::AudioWorker(QObject* parent)
    : QObject(parent)
    , m_releaseTimer(this)  // a child, so that it moves to the worker's thread along with it
{
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, &AudioWorker::releaseIfFinished);
}

AudioWorker::~AudioWorker()
{
    if (m_sink)
        m_sink->stop();
}

void AudioWorker::play(quint64 serial, std::shared_ptr<const PcmSound> sound, double volume)
{
    const core::Result<void> started = start(serial, std::move(sound), volume);
    Q_EMIT answered(serial, started ? QString() : QString::fromStdString(started.error().message));
}

void AudioWorker::setVolume(double volume)
{
    m_volume = volume;
    if (m_pcm)
        m_pcm->setVolume(volume);
}

void AudioWorker::rewind()
{
    if (m_pcm)
        m_pcm->seek(0);
}

void AudioWorker::stop()
{
    // Like a media element given a new source: whatever played stops.
    if (m_sink)
        m_sink->stop();
    m_releaseTimer.stop();
}

void AudioWorker::abandon(quint64 serial)
{
    quint64 known = m_abandoned.load();
    while (known < serial && !m_abandoned.compare_exchange_weak(known, serial)) {
    }
}

core::Result<void> AudioWorker::start(quint64 serial, std::shared_ptr<const PcmSound> sound, double volume)
{
    m_volume = volume;
    if (abandoned(serial))
        return core::Error{"given up on"};
    // Either call may wait for the sound server; that is why this runs here.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return core::Error{"no audio output device"};
    QAudioFormat format;
    format.setSampleRate(sound->sampleRate);
    format.setChannelCount(sound->channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return core::Error{"the audio output cannot play " + std::to_string(sound->sampleRate) + " Hz "
                           + std::to_string(sound->channels) + "-channel sound"};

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
        return core::Error{describe(error)};
    }
    // Started too late: the alarm it was meant for has been reported as failed.
    if (abandoned(serial)) {
        m_sink->stop();
        return core::Error{"given up on"};
    }
    const auto bufferMs = format.durationForBytes(m_sink->bufferSize()) / 1000;
    const auto soundMs = format.durationForBytes(m_pcm->size()) / 1000;
    m_releaseTimer.start(static_cast<int>(soundMs + bufferMs + ReleaseMarginMs));
    return {};
}

void AudioWorker::replaceSink(const QAudioDevice& device, const QAudioFormat& format)
{
    if (m_sink) {
        m_sink->stop();
        // Destroying a sink may run the event loop; never do that inside a request.
        m_sink.release()->deleteLater();
    }
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_deviceId = device.id();
}

// Closes the output stream once the sound has been heard, so an idle program holds no stream
// open on the sound server.
void AudioWorker::releaseIfFinished()
{
    if (!m_sink)
        return;
    if (m_sink->state() == QAudio::ActiveState) {
        m_releaseTimer.start(ReleaseMarginMs);
        return;
    }
    m_sink->stop();
}

}  // namespace budtick::platform
