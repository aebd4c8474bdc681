#pragma once

#include <memory>
#include <string>

#include "result.h"

namespace budtick::core {

// One player of alarm sounds. Playback runs in the background; play() only reports whether it
// could start.
class AlarmPlayer {
public:
    virtual ~AlarmPlayer() = default;
    [[nodiscard]] virtual const std::string& source() const = 0;
    virtual void setSource(const std::string& src) = 0;
    virtual void setVolume(double volume) = 0;  // 0.0 to 1.0
    virtual void rewind() = 0;
    // Starts playing once through; fails when playback cannot start.
    [[nodiscard]] virtual Result<void> play() = 0;
};

class AlarmOutput {
public:
    virtual ~AlarmOutput() = default;
    [[nodiscard]] virtual std::unique_ptr<AlarmPlayer> createPlayer(const std::string& src) = 0;
};

}  // namespace budtick::core
