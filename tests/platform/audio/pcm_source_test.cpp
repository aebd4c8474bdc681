/*
 * Reads a short stereo sound through PcmSource and checks the bytes that come out. The tests cover
 * scaling by the volume, reads that split samples, and seeking back after the end. They share one
 * fixture of 14 samples, which is 28 bytes or seven stereo frames.
 */
#include "platform/audio/pcm_source.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <QByteArray>
#include <gtest/gtest.h>

namespace budtick::platform {
namespace {

std::shared_ptr<const PcmSound> rampSound()
{
    PcmSound sound{48'000, 2, {}};
    // Extremes, odd values (halving must round, not truncate) and a sign change.
    sound.samples = {32767, -32768, 1, -1, 3, -3, 12345, -12345, 0, 255, 256, -256, 20001, -20001};
    return std::make_shared<const PcmSound>(std::move(sound));
}

// Copies the bytes instead of casting the pointer, which avoids alignment trouble; an odd last
// byte would be dropped.
std::vector<std::int16_t> asSamples(const QByteArray& bytes)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

TEST(pcm_source_test, scales_every_sample_by_the_volume)
{
    const auto sound = rampSound();
    // The factor is the volume after clamping to 0..1, with NaN taken as silence.
    const struct {
        double volume;
        double factor;
    } cases[] = {
        {1.0, 1.0},
        {0.5, 0.5},
        {0.0, 0.0},
        {0.37, 0.37},
        {1.5, 1.0},
        {-0.2, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    for (const auto& c : cases) {
        PcmSource source(sound);
        source.setVolume(c.volume);
        const std::vector<std::int16_t> read = asSamples(source.readAll());
        ASSERT_EQ(read.size(), sound->samples.size()) << c.volume;
        // lround takes halves away from zero: 3 at volume 0.5 is 1.5 and must read as 2, -3 as -2.
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i], std::lround(sound->samples[i] * c.factor)) << "volume " << c.volume << ", sample " << i;
    }
}

TEST(pcm_source_test, reads_of_any_size_and_alignment_give_the_same_bytes)
{
    const auto sound = rampSound();
    PcmSource whole(sound);
    whole.setVolume(0.5);
    const QByteArray expected = whole.readAll();
    ASSERT_EQ(expected.size(), whole.size());

    // Odd sizes split the 2-byte samples: in chunks of 3, the second read starts at the second
    // byte of a sample.
    for (const int chunk : {1, 3, 5, 7}) {
        PcmSource source(sound);
        source.setVolume(0.5);
        QByteArray read;
        while (!source.atEnd())
            read += source.read(chunk);
        EXPECT_EQ(read, expected) << "chunks of " << chunk;
        EXPECT_EQ(source.read(8), QByteArray()) << "read past the end";
    }
}

TEST(pcm_source_test, seeking_to_the_start_plays_again_and_volume_applies_from_the_next_read)
{
    const auto sound = rampSound();
    PcmSource source(sound);
    // Read before any setVolume call, so the match with the last read at 1.0 also shows that a new
    // source starts at full volume.
    const QByteArray first = source.read(8);
    source.setVolume(0.0);
    EXPECT_EQ(asSamples(source.read(4)), (std::vector<std::int16_t>{0, 0}));
    source.readAll();
    ASSERT_TRUE(source.atEnd());

    ASSERT_TRUE(source.seek(0));
    source.setVolume(1.0);
    EXPECT_EQ(source.read(8), first);
}

}  // namespace
}  // namespace budtick::platform
