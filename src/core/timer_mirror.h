#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model.h"
#include "timer_store.h"

namespace budtick::core {

struct Stores;

// The timer as another window sees it: the seven values the main window publishes in every
// "timer:update", in the order they are written.
struct TimerState {
    double timeLeft = 0;
    SessionType type{session_type::Focus};
    std::optional<PlantAnimation> plant;  // none until the first update
    SessionList sessions = std::make_shared<const std::vector<Session>>();
    std::optional<int> activeSessionIndex;
    double sessionLength = 0;
    TimerStatus status = TimerStatus::Idle;
};

// The seven values as the stores hold them now.
[[nodiscard]] TimerState timerStateOf(const Stores& stores);

// Whether a published state differs from the last one sent: by value, and for the plan and the
// plant by record (a plan write makes a new list even when its entries are equal).
[[nodiscard]] bool timerStateChanged(const TimerState& last, const TimerState& now);

// Whether two plant records are the same: by id, name, growth end and animation document.
[[nodiscard]] bool samePlant(const std::optional<PlantAnimation>& a, const std::optional<PlantAnimation>& b);

// The "timer:update" payload: {timeLeft, type, plant, sessions, activeSessionIndex,
// sessionLength, status}; with `plan`, that value stands for the sessions (see preWrittenPlan).
[[nodiscard]] Json timerUpdatePayload(const TimerState& state);
[[nodiscard]] Json timerUpdatePayload(const TimerState& state, Json plan);

// The plan as a pre-written JSON array (see preWrittenJson), written one session at a time: a
// stored plan may hold a million sessions, far more than a document of them all should cost.
[[nodiscard]] Json preWrittenPlan(const SessionList& sessions);

// Rewrites every field of a payload made by timerUpdatePayload but the plant and the plan, in
// place. A tick changes the time left; copying the plant's animation document or the plan for it
// would cost more than everything else the tick does.
void refreshTimerUpdatePayload(Json& payload, const TimerState& state);

// The fields of one update that a receiver replaced in its copy.
struct TimerFields {
    bool timeLeft = false;
    bool type = false;
    bool plant = false;
    bool sessions = false;
    bool activeSessionIndex = false;
    bool sessionLength = false;
    bool status = false;

    [[nodiscard]] bool any() const
    {
        return timeLeft || type || plant || sessions || activeSessionIndex || sessionLength || status;
    }
};

// Applies a received "timer:update" to a window's copy, all fields together. A field is replaced
// only when it really changed: the plant when its id differs (a record with the same id is
// ignored, whatever else it holds), the plan when its length, or an id or a status at some
// position, differs (a changed duration alone keeps the old list, so a plant layer that follows
// the plan does not re-seek). A field of the wrong shape is left as it was.
TimerFields applyTimerUpdate(TimerState& copy, const Json& payload);

// Applies the "timer:update" texts that one window receives, in order. From one tick to the next
// only the time left changes, and it is the first member: when the rest of a text equals the
// rest of the last text read in full, only the number is read, not the plant's whole animation
// document again. The result is the same as reading every text in full.
class TimerUpdateReader {
public:
    // Text that is not JSON changes nothing.
    TimerFields apply(TimerState& copy, std::string_view text);

private:
    std::string m_last;  // the last text read in full
    std::size_t m_restAt = std::string::npos;  // where its members after the time left begin
};

}  // namespace budtick::core
