#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace budtick::core {

struct Stores;

// Where the plan stands, as a status bar, a script or another program reads it: the same values
// whether they come from the running program or from what it stored.
struct TimerReport {
    enum class Status { Running, Paused, Idle, Complete, Empty };

    Status status = Status::Empty;
    std::string type;  // "focus" or "break"; empty without an active session
    std::int64_t timeLeft = 0;  // whole seconds, as the face shows them
    std::int64_t sessionLength = 0;
    int session = 0;  // the active session's place in the plan, from 1; 0 without one
    int sessions = 0;
    bool muted = false;
    std::string plant;  // the chosen plant's name

    bool operator==(const TimerReport&) const = default;
};

[[nodiscard]] TimerReport reportOf(const Stores& stores);

// "running", "paused", "idle" (loaded, not started), "complete" (every session done), "empty".
[[nodiscard]] std::string_view toString(TimerReport::Status status);
[[nodiscard]] std::optional<TimerReport::Status> reportStatusFromString(std::string_view text);

// One line: "Focus 12:34", "Break 4:59 (paused)", "Plan complete", "No plan".
[[nodiscard]] std::string statusLine(const TimerReport& report);

// `format` with the fields {type}, {status}, {time} ("12:34"), {seconds}, {session}, {sessions}
// and {plant} put in. Anything else, other braces included, is copied as it is: a format is
// text, never code.
[[nodiscard]] std::string formatReport(std::string_view format, const TimerReport& report);

// One JSON object on one line: type, status, timeLeft, sessionLength, session, sessions, muted.
[[nodiscard]] std::string reportJson(const TimerReport& report);

}  // namespace budtick::core
