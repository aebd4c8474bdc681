#include "pcm_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace budtick::platform {

PcmSource::PcmSource(std::shared_ptr<const PcmSound> sound, QObject* parent)
    : QIODevice(parent)
    , m_sound(sound ? std::move(sound) : std::make_shared<const PcmSound>())
{
    // Unbuffered, so that a volume change is heard from the next read rather than after
    // whatever QIODevice had already buffered.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PcmSource::setVolume(double volume)
{
    // NaN fails both comparisons and ends up silent.
    m_volume = volume >= 1.0 ? 1.0 : (volume > 0.0 ? volume : 0.0);
}

qint64 PcmSource::size() const { return static_cast<qint64>(m_sound->samples.size() * sizeof(std::int16_t)); }

qint64 PcmSource::readData(char* data, qint64 maxSize)
{
    const qint64 start = pos();
    const qint64 count = std::min(maxSize, size() - start);
    if (count <= 0)
        return 0;
    const auto* raw = reinterpret_cast<const char*>(m_sound->samples.data());
    if (m_volume >= 1.0) {
        std::memcpy(data, raw + start, static_cast<std::size_t>(count));
        return count;
    }
    // The sink may ask for any byte range, so a read can begin or end inside a sample.
    for (qint64 done = 0; done < count;) {
        const qint64 at = start + done;
        const double original = m_sound->samples[static_cast<std::size_t>(at / 2)];
        const auto scaled = static_cast<std::int16_t>(std::lround(original * m_volume));
        char bytes[sizeof scaled];
        std::memcpy(bytes, &scaled, sizeof scaled);
        for (qint64 b = at % 2; b < 2 && done < count; ++b, ++done)
            data[done] = bytes[b];
    }
    return count;
}

qint64 PcmSource::writeData(const char*, qint64) { return -1; }

}  // namespace budtick::platform
