// Checks the shipped alarm sounds by reading their MP3 frame headers directly:
// the optional ID3v2 tag, the Info/Xing frame, and every audio frame after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The numbers are the values of the two channel mode bits in a frame header. parseFrameHeader()
// casts those bits straight to this type, so the values must not change.
enum class ChannelMode { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };

// What one alarm sound is expected to contain. audioFrames leaves out the Info/Xing frame, which
// comes first and is checked separately.
struct AlarmFile {
    const char* id;
    bool hasId3;
    ChannelMode mode;
    bool vbr;
    std::uint32_t audioFrames;
    std::size_t fileSize;  // exact for constant bit rate, approximate for VBR
};

// Makes GoogleTest print the id of a failing sound and not the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const AlarmFile& f) { return os << f.id; }

// For the constant rate sounds the columns depend on each other. A 320 kbps frame at 48 kHz is 960
// bytes, so digital-alarm is (126 + 1) * 960 = 121'920, the extra frame being the Info frame. The
// bell is 101 * 960 = 96'960 plus a 21-byte ID3 tag, which makes 96'981.
const AlarmFile kAlarmFiles[] = {
    {"bell", true, ChannelMode::JointStereo, false, 100, 96'981},
    {"chime", true, ChannelMode::JointStereo, false, 184, 177'621},
    {"digital-alarm", false, ChannelMode::JointStereo, false, 126, 121'920},
    {"marimba", true, ChannelMode::JointStereo, true, 44, 17'210},
    {"standard", true, ChannelMode::Mono, false, 38, 37'461},
};

constexpr int kSampleRate = 48'000;

struct FrameHeader {
    int bitrateKbps;
    int sampleRate;
    ChannelMode mode;
    bool hasCrc;
    std::size_t length;  // whole frame, header included
};

// Parses a 4-byte frame header; only MPEG-1 Layer III headers are accepted.
std::optional<FrameHeader> parseFrameHeader(const std::vector<std::uint8_t>& data, std::size_t pos)
{
    // Indexed by the header's four bitrate bits. Entries 0 and 15 stand for no fixed rate and an
    // invalid one, and their zeros make the parser refuse the frame.
    static constexpr int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int kRates[4] = {44'100, 48'000, 32'000, 0};
    // Too few bytes for a header counts as no frame, so the reads below stay inside the data.
    if (pos + 4 > data.size())
        return std::nullopt;
    const std::uint8_t b1 = data[pos + 1], b2 = data[pos + 2], b3 = data[pos + 3];
    // The sync mark is eleven set bits: the whole first byte and the top three of the second.
    const bool sync = data[pos] == 0xFF && (b1 & 0xE0) == 0xE0;
    const bool mpeg1 = ((b1 >> 3) & 3) == 3;
    // In these fields 3 means MPEG-1 and 1 means Layer III. A second byte of 0xFB gives 3 and 1,
    // and its set lowest bit means there is no CRC.
    const bool layer3 = ((b1 >> 1) & 3) == 1;
    if (!sync || !mpeg1 || !layer3)
        return std::nullopt;
    // A third byte of 0xE4 gives index 14, which is 320 kbps, then index 1, which is 48 kHz, and
    // no padding.
    const int bitrate = kBitrates[b2 >> 4];
    const int rate = kRates[(b2 >> 2) & 3];
    // Also keeps the division below from dividing by zero.
    if (bitrate == 0 || rate == 0)
        return std::nullopt;
    const std::size_t padding = (b2 >> 1) & 1;
    // The CRC bit is inverted: 0 means a CRC follows the header. The length is rounded down before
    // the padding byte is added: 144 * 320'000 / 48'000 = 960.
    return FrameHeader{bitrate, rate, static_cast<ChannelMode>(b3 >> 6), (b1 & 1) == 0,
                       static_cast<std::size_t>(144 * bitrate * 1000 / rate) + padding};
}

// Reads four bytes with the highest first, so 00 00 00 64 in hex is 100. Each byte is widened
// before the shift, as a large one shifted by 24 would overflow an int. The caller makes sure that
// all four bytes exist.
std::uint32_t bigEndian32(const std::vector<std::uint8_t>& data, std::size_t pos)
{
    return std::uint32_t{data[pos]} << 24 | std::uint32_t{data[pos + 1]} << 16 | std::uint32_t{data[pos + 2]} << 8
        | std::uint32_t{data[pos + 3]};
}

// A path that cannot be opened gives an empty vector and no error; the size check in the test
// catches that.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class alarm_files_test : public testing::TestWithParam<AlarmFile> {};

TEST_P(alarm_files_test, frames_match_the_catalogue)
{
    const AlarmFile& expected = GetParam();
    const auto path = std::filesystem::path(BUDTICK_ASSETS_DIR) / "alarms" / (std::string(expected.id) + ".mp3");
    const std::vector<std::uint8_t> data = readFile(path);
    // Stops the test here if the sound could not be read, and guarantees the ten bytes of a tag
    // header that are read below.
    ASSERT_GT(data.size(), 10u) << "cannot read " << path;

    if (expected.vbr) {
        // For the marimba's 17'210 bytes this allows 1'721 either way.
        EXPECT_NEAR(static_cast<double>(data.size()), static_cast<double>(expected.fileSize), expected.fileSize * 0.1);
    } else {
        EXPECT_EQ(data.size(), expected.fileSize);
    }

    // ID3v2 tag in front of the first frame; its size is a 28-bit syncsafe integer.
    std::size_t pos = 0;
    const bool hasId3 = data[0] == 'I' && data[1] == 'D' && data[2] == '3';
    EXPECT_EQ(hasId3, expected.hasId3);
    if (hasId3) {
        EXPECT_EQ(data[3], 3) << "ID3v2 major version";
        EXPECT_EQ(data[4], 0) << "ID3v2 revision";
        for (std::size_t i = 6; i < 10; ++i)
            ASSERT_EQ(data[i] & 0x80, 0) << "size byte not syncsafe";
        // Each byte holds seven bits, so the shifts go in steps of 7: bytes 0, 0, 1, 5 give 128 +
        // 5 = 133. The size does not count the ten header bytes, so they are added next.
        const std::size_t tagSize =
            std::size_t{data[6]} << 21 | std::size_t{data[7]} << 14 | std::size_t{data[8]} << 7 | std::size_t{data[9]};
        pos = 10 + tagSize;
    }

    // The first frame carries the Info (constant rate) or Xing (variable rate) tag.
    const auto info = parseFrameHeader(data, pos);
    ASSERT_TRUE(info) << "no MPEG-1 Layer III frame at byte " << pos;
    EXPECT_EQ(info->sampleRate, kSampleRate);
    EXPECT_EQ(info->mode, expected.mode);
    // The tag lies behind the side information, which in MPEG-1 takes 17 bytes for mono and 32 for
    // the other modes. A stereo frame without a CRC has its tag 4 + 32 = 36 bytes after the frame
    // start.
    const std::size_t sideInfo = info->mode == ChannelMode::Mono ? 17 : 32;
    const std::size_t tagPos = pos + 4 + (info->hasCrc ? 2 : 0) + sideInfo;
    // The next reads need twelve bytes: four each for the name, the flags and the frame count.
    ASSERT_LE(tagPos + 12, data.size());
    EXPECT_EQ(std::string(data.begin() + tagPos, data.begin() + tagPos + 4), expected.vbr ? "Xing" : "Info");
    const std::uint32_t flags = bigEndian32(data, tagPos + 4);
    // The lowest flag bit says that a frame count follows the flags. Without it, the four bytes
    // read next would mean something else.
    ASSERT_TRUE(flags & 1) << "frame count missing from the Info/Xing tag";
    EXPECT_EQ(bigEndian32(data, tagPos + 8), expected.audioFrames);

    // Walk every frame after the Info frame up to the end of the file.
    std::set<int> bitrates;
    std::uint32_t audioFrames = 0;
    // Steps over the Info frame, which is not counted as audio.
    pos += info->length;
    while (pos < data.size()) {
        const auto frame = parseFrameHeader(data, pos);
        // This must end the test, since without a valid header there is no length to move on by.
        // It also catches stray bytes behind the last frame.
        ASSERT_TRUE(frame) << "bad frame header at byte " << pos << " after " << audioFrames << " frames";
        EXPECT_EQ(frame->sampleRate, kSampleRate) << "frame " << audioFrames;
        EXPECT_EQ(frame->mode, expected.mode) << "frame " << audioFrames;
        bitrates.insert(frame->bitrateKbps);
        ++audioFrames;
        pos += frame->length;
    }
    // A last frame that was cut short still has a good header, but its length carries pos beyond
    // the end.
    EXPECT_EQ(pos, data.size()) << "last frame runs past the end of the file";
    EXPECT_EQ(audioFrames, expected.audioFrames);

    if (expected.vbr) {
        // The set is sorted, so its first and last entries are the lowest and highest rates found.
        EXPECT_GT(bitrates.size(), 1u) << "variable bit rate file uses a single rate";
        EXPECT_GE(*bitrates.begin(), 32);
        EXPECT_LE(*bitrates.rbegin(), 256);
        EXPECT_TRUE(info->bitrateKbps >= 32 && info->bitrateKbps <= 256);
    } else {
        EXPECT_EQ(bitrates, std::set<int>{320});
        EXPECT_EQ(info->bitrateKbps, 320);
    }
}

INSTANTIATE_TEST_SUITE_P(shipped, alarm_files_test, testing::ValuesIn(kAlarmFiles),
                         [](const testing::TestParamInfo<AlarmFile>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so digital-alarm becomes digital_alarm.
                             std::string name = info.param.id;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
