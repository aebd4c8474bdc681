#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "core/alarm_output.h"
#include "core/result.h"
#include "platform/audio/mp3_decoder.h"

namespace budtick::platform {

// The Qt resource that holds an alarm's sound, or nothing when `src` is not one of the catalogue's
// sounds. Stored settings name the sound, so only catalogue paths may reach the resource system:
// a stored "/etc/passwd" or "../x" never turns into a file read.
[[nodiscard]] std::optional<QString> alarmResourcePath(const std::string& src);

// Decoded alarm sounds by `src`, each decoded once. Used on the user-interface thread only.
class AlarmSoundCache {
public:
    // The sound, or why there is none.
    [[nodiscard]] core::Result<std::shared_ptr<const PcmSound>> load(const std::string& src);

private:
    std::map<std::string, std::shared_ptr<const PcmSound>> m_sounds;
};

// Plays the embedded alarm sounds on the default audio output through QAudioSink. Players share
// one cache, so switching back and forth between sounds decodes each of them only once.
//
// A player opens and feeds the output on a thread of its own, so play() never waits for the sound
// server: it reports at once only what it knows at once (a sound it does not have), and logs
// "Couldn't play audio: …" itself when the output fails later or has not started within
// PLAY_START_TIMEOUT_MS. Until an output that never answered comes back, further plays are
// refused at once rather than queued behind it.
inline constexpr int PLAY_START_TIMEOUT_MS = 5'000;

class QtAlarmOutput final : public core::AlarmOutput {
public:
    // `threadLeft` runs whenever a player goes while the sound server still holds its thread,
    // which is then left to end by itself.
    explicit QtAlarmOutput(std::function<void()> threadLeft = {});
    [[nodiscard]] std::unique_ptr<core::AlarmPlayer> createPlayer(const std::string& src) override;

private:
    std::shared_ptr<AlarmSoundCache> m_cache;  // never null
    std::function<void()> m_threadLeft;
};

}  // namespace budtick::platform
