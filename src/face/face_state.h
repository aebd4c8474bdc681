#pragma once

#include <optional>
#include <string>

#include "core/model.h"
#include "core/timer_store.h"

namespace budtick::face {

// The seven values a face is drawn from; both windows hand in the same ones.
struct FaceState {
    double timeLeft = 0;
    core::SessionType type{core::session_type::Focus};
    std::optional<core::PlantAnimation> plant;
    double sessionLength = 0;
    std::optional<int> activeSessionIndex;
    core::TimerStatus status = core::TimerStatus::Idle;
    core::SessionList sessions = std::make_shared<const std::vector<core::Session>>();
};

// A plan is finished when it has sessions and every one of them is done.
[[nodiscard]] bool isFinished(const std::vector<core::Session>& sessions);

}  // namespace budtick::face
