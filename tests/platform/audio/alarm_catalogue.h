#pragma once

#include <ostream>

// The shipped alarm sounds as the tests expect them: 48 kHz MP3s, 1,152 samples an audio frame.
namespace budtick::platform::testing {

struct ExpectedAlarm {
    const char* src;
    int channels;
    int audioFrames;
    double seconds;  // audioFrames × 1152 / 48000, rounded
};

// Names the case in test output.
inline void PrintTo(const ExpectedAlarm& alarm, std::ostream* out) { *out << alarm.src; }

inline constexpr int AlarmSampleRate = 48'000;
inline constexpr int SamplesPerMp3Frame = 1'152;

inline constexpr ExpectedAlarm ExpectedAlarms[] = {
    {"/alarms/bell.mp3", 2, 100, 2.40},          {"/alarms/chime.mp3", 2, 184, 4.42},
    {"/alarms/digital-alarm.mp3", 2, 126, 3.02}, {"/alarms/marimba.mp3", 2, 44, 1.06},
    {"/alarms/standard.mp3", 1, 38, 0.91},
};

}  // namespace budtick::platform::testing
