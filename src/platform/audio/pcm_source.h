#pragma once

#include <memory>

#include <QIODevice>

#include "platform/audio/mp3_decoder.h"

namespace budtick::platform {

// Reads a decoded sound as raw bytes for QAudioSink's pull mode, scaling every sample by the
// volume as it is read. Scaling here rather than in the sink keeps the level the same on every
// backend: volume 0.5 gives exactly half the amplitude, and volume 0 still plays (silence).
class PcmSource final : public QIODevice {
public:
    explicit PcmSource(std::shared_ptr<const PcmSound> sound, QObject* parent = nullptr);

    [[nodiscard]] const std::shared_ptr<const PcmSound>& sound() const { return m_sound; }
    void setVolume(double volume);  // clamped to 0.0 … 1.0; applies from the next read
    [[nodiscard]] double volume() const { return m_volume; }

    [[nodiscard]] qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    std::shared_ptr<const PcmSound> m_sound;  // never null
    double m_volume = 1.0;
};

}  // namespace budtick::platform
