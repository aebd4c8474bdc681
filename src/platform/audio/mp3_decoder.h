#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArrayView>

#include "core/result.h"

namespace budtick::platform {

// Decoded sound as 16-bit signed samples in native byte order, channels interleaved.
struct PcmSound {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // channels × frameCount() values

    [[nodiscard]] std::size_t frameCount() const;
    [[nodiscard]] double durationSeconds() const;
};

// Decodes a whole MP3 held in memory at the file's own rate and channel count. Encoder delay and
// padding are dropped when the file's information frame states them, so the result is exactly
// the sound that was encoded.
[[nodiscard]] core::Result<PcmSound> decodeMp3(QByteArrayView data);

}  // namespace budtick::platform
