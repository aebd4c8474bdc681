/*
 * Runs decodeMp3 over the alarm sounds embedded in the Qt resources and holds the results against
 * the shared catalogue. The parameterised test runs once for each catalogue entry and compares
 * rate, channels and length, then looks for an audible peak. The other tests cover damaged input:
 * data without audio must give an error with a message, while half a file must still decode.
 */
#include "platform/audio/mp3_decoder.h"

#include <algorithm>
#include <cstdlib>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "alarm_catalogue.h"

namespace budtick::platform {
namespace {

using testing::ExpectedAlarm;

// The leading colon makes QFile look in the program's resources. A sound that can't be opened
// gives an empty array, which a test can tell apart from a decoder error.
QByteArray embedded(const char* src)
{
    QFile file(QStringLiteral(":") + QString::fromUtf8(src));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Samples are widened to int before abs, so -32768 counts as 32768; no samples give 0.
int peak(const PcmSound& sound)
{
    int result = 0;
    for (const std::int16_t sample : sound.samples)
        result = std::max(result, std::abs(int{sample}));
    return result;
}

class mp3_decoder_test : public ::testing::TestWithParam<ExpectedAlarm> {};

TEST_P(mp3_decoder_test, decodes_the_embedded_sound_at_its_own_rate_and_length)
{
    const ExpectedAlarm expected = GetParam();
    const QByteArray bytes = embedded(expected.src);
    ASSERT_FALSE(bytes.isEmpty()) << expected.src << " is not embedded";

    const core::Result<PcmSound> decoded = decodeMp3(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    const PcmSound& sound = *decoded;
    EXPECT_EQ(sound.sampleRate, testing::AlarmSampleRate);
    EXPECT_EQ(sound.channels, expected.channels);
    EXPECT_EQ(sound.samples.size(), sound.frameCount() * static_cast<std::size_t>(expected.channels));
    // Every audio frame decodes to 1,152 samples; only the encoder's delay and padding (well under
    // two frames) are cut, so a missing or repeated frame shows.
    const auto full = static_cast<std::size_t>(expected.audioFrames * testing::SamplesPerMp3Frame);
    EXPECT_LE(sound.frameCount(), full);
    // For 100 audio frames full is 115,200, so the count may run from 112,897 to 115,200.
    EXPECT_GT(sound.frameCount(), full - 2 * testing::SamplesPerMp3Frame);
    const double twoFrames = 2.0 * testing::SamplesPerMp3Frame / testing::AlarmSampleRate;
    EXPECT_NEAR(sound.durationSeconds(), expected.seconds, twoFrames);
    EXPECT_GT(peak(sound), 1000) << "decoded to near silence";
}

INSTANTIATE_TEST_SUITE_P(alarms, mp3_decoder_test, ::testing::ValuesIn(testing::ExpectedAlarms), [](const auto& info) {
    std::string name = QFileInfo(QString::fromUtf8(info.param.src)).baseName().toStdString();
    // gtest allows only letters, digits and underscores here, so digital-alarm becomes
    // digital_alarm.
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

TEST(mp3_decoder_errors_test, data_without_mpeg_audio_is_an_error)
{
    const QByteArray bell = embedded("/alarms/bell.mp3");
    ASSERT_FALSE(bell.isEmpty());
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"nothing", QByteArray()},
        {"text", QByteArray("root:x:0:0:root:/root:/bin/bash\n").repeated(200)},
        {"zeros", QByteArray(64 * 1024, '\0')},
        {"only the tag in front of the audio", bell.left(40)},
    };
    for (const auto& c : cases) {
        const core::Result<PcmSound> decoded = decodeMp3(c.data);
        // Fatal, because the next line reads the error.
        ASSERT_FALSE(decoded.ok()) << c.what;
        EXPECT_FALSE(decoded.error().message.empty()) << c.what;
    }
}

TEST(mp3_decoder_errors_test, a_cut_off_file_decodes_the_frames_that_are_there)
{
    const QByteArray bell = embedded("/alarms/bell.mp3");
    const core::Result<PcmSound> whole = decodeMp3(bell);
    const core::Result<PcmSound> half = decodeMp3(bell.left(bell.size() / 2 + 17));  // ends inside a frame
    ASSERT_TRUE(whole.ok() && half.ok());
    EXPECT_EQ(half->channels, 2);
    // The cut is made by bytes, not frames, so the count is only held between one and two thirds.
    EXPECT_GT(half->frameCount(), whole->frameCount() / 3);
    EXPECT_LT(half->frameCount(), whole->frameCount() * 2 / 3);
    // 1,000 interleaved samples are 500 stereo frames: losing the tail must not alter the start.
    EXPECT_TRUE(std::equal(half->samples.begin(), half->samples.begin() + 1000, whole->samples.begin()));
}

}  // namespace
}  // namespace budtick::platform
