#pragma once

#include <atomic>
#include <memory>

#include <QAudioSink>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "core/result.h"
#include "platform/audio/mp3_decoder.h"
#include "platform/audio/pcm_source.h"

namespace budtick::platform {

// Opens the audio output and feeds it on the thread it lives on, which must run an event loop
// and must not be the user-interface thread: a sound server that accepts the connection and
// never answers holds up every call into the output for half a minute. Requests arrive as
// queued calls, in order; answered() tells how each play() went.
class AudioWorker final : public QObject {
    Q_OBJECT

public:
    explicit AudioWorker(QObject* parent = nullptr);
    ~AudioWorker() override;

    // Plays `sound` once from its start at `volume` (0.0 to 1.0), cutting off whatever played.
    void play(quint64 serial, std::shared_ptr<const PcmSound> sound, double volume);
    void setVolume(double volume);
    // A sound in progress carries on from its start; a finished one stays silent until play().
    void rewind();
    void stop();

    // The caller has given up on every play up to `serial`: one still waiting for the output
    // does not start once it gets through. Callable from any thread.
    void abandon(quint64 serial);

Q_SIGNALS:
    // Playback of request `serial` started, or (`failure` not empty) why it did not. Abandoned
    // requests are answered too, so that the caller learns the worker is free again.
    void answered(quint64 serial, const QString& failure);

private:
    [[nodiscard]] core::Result<void> start(quint64 serial, std::shared_ptr<const PcmSound> sound, double volume);
    void replaceSink(const QAudioDevice& device, const QAudioFormat& format);
    void releaseIfFinished();
    [[nodiscard]] bool abandoned(quint64 serial) const { return serial <= m_abandoned.load(); }

    double m_volume = 1.0;
    std::unique_ptr<PcmSource> m_pcm;  // what m_sink reads; declared first so that it outlives the sink
    std::unique_ptr<QAudioSink> m_sink;
    QByteArray m_deviceId;  // the output m_sink was made for
    QTimer m_releaseTimer;
    std::atomic<quint64> m_abandoned = 0;
};

}  // namespace budtick::platform
