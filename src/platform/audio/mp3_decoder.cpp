#include "mp3_decoder.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include <mpg123.h>

namespace budtick::platform {
namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

core::Error failure(std::string why) { return core::Error{std::move(why)}; }

std::string handleError(mpg123_handle* handle, int code)
{
    return code == MPG123_ERR ? mpg123_strerror(handle) : mpg123_plain_strerror(code);
}

// Accept 16-bit signed output only, at whatever rate and channel count the stream has.
int restrictToInt16(mpg123_handle* handle)
{
    if (const int code = mpg123_format_none(handle); code != MPG123_OK)
        return code;
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        if (const int code = mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
            code != MPG123_OK)
            return code;
    }
    return MPG123_OK;
}

}  // namespace

std::size_t PcmSound::frameCount() const
{
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
}

double PcmSound::durationSeconds() const
{
    return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0;
}

core::Result<PcmSound> decodeMp3(QByteArrayView data)
{
    // A no-op since mpg123 1.27, but older libraries need it once before any handle exists.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    int code = MPG123_OK;
    const Handle handle(mpg123_new(nullptr, &code));
    if (!handle)
        return failure(mpg123_plain_strerror(code));
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    if (code = restrictToInt16(handle.get()); code != MPG123_OK)
        return failure(handleError(handle.get(), code));

    // Feed mode: the whole file is in memory, so there is nothing to seek and no reader to supply.
    if (code = mpg123_open_feed(handle.get()); code != MPG123_OK)
        return failure(handleError(handle.get(), code));
    if (!data.isEmpty()) {
        code = mpg123_feed(handle.get(), reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<std::size_t>(data.size()));
        if (code != MPG123_OK)
            return failure(handleError(handle.get(), code));
    }

    PcmSound sound;
    std::array<unsigned char, 64 * 1024> chunk{};
    while (true) {
        std::size_t got = 0;
        code = mpg123_read(handle.get(), chunk.data(), chunk.size(), &got);
        if (code == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            // One buffer holds one layout; a stream that switches midway is not a sound we ship.
            if (sound.sampleRate != 0 && (rate != sound.sampleRate || channels != sound.channels))
                return failure("the audio format changes within the stream");
            sound.sampleRate = static_cast<int>(rate);
            sound.channels = channels;
        }
        if (got > 0) {
            const std::size_t old = sound.samples.size();
            sound.samples.resize(old + got / sizeof(std::int16_t));
            std::memcpy(sound.samples.data() + old, chunk.data(), got / sizeof(std::int16_t) * sizeof(std::int16_t));
        }
        if (code == MPG123_OK || code == MPG123_NEW_FORMAT)
            continue;
        // In feed mode the end of the data shows up as a request for more.
        if (code == MPG123_NEED_MORE || code == MPG123_DONE)
            break;
        return failure(handleError(handle.get(), code));
    }

    if (sound.sampleRate <= 0 || sound.channels <= 0 || sound.frameCount() == 0)
        return failure("no MPEG audio frames found");
    // A cut-off last frame could leave half a frame of samples; keep whole frames only.
    sound.samples.resize(sound.frameCount() * static_cast<std::size_t>(sound.channels));
    return sound;
}

}  // namespace budtick::platform
