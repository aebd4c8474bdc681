#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "signal.h"

namespace budtick::core {

// How a session ended.
enum class SessionOutcome {
    Completed,  // counted down to zero
    Skipped,  // the user went on to the next session
    Restarted,  // the user started it over
    Replaced,  // another plan was applied, or the plan was reset
};

[[nodiscard]] std::string_view toString(SessionOutcome outcome);
[[nodiscard]] std::optional<SessionOutcome> sessionOutcomeFromString(std::string_view text);

// One ended session of the focus history. Instants are UTC milliseconds; `utcOffsetSeconds` is
// the local time's offset from UTC when the session started, so the session keeps the local day
// and hour it was lived in even after a move to another time zone. `elapsedSeconds` is the time
// the countdown counted, pauses left out.
struct HistoryRecord {
    std::int64_t startedMs = 0;
    std::int64_t endedMs = 0;
    int utcOffsetSeconds = 0;
    std::string type;  // "focus" or "break"
    double plannedSeconds = 0;
    double elapsedSeconds = 0;
    SessionOutcome outcome = SessionOutcome::Completed;
    std::string preset;  // the plan's preset id
    std::string plant;  // the plant's id
    bool planCompleted = false;  // its completion finished the plan: a plant for the garden

    bool operator==(const HistoryRecord&) const = default;
};

// A civil day as days since 1970-01-01 (negative before it).
using LocalDay = std::int64_t;

// The local day an instant falls on, at a UTC offset.
[[nodiscard]] LocalDay localDayOf(std::int64_t utcMs, int utcOffsetSeconds);
// The day a record started on, in its own offset.
[[nodiscard]] inline LocalDay startDayOf(const HistoryRecord& record)
{
    return localDayOf(record.startedMs, record.utcOffsetSeconds);
}

// The seconds of focus and of breaks on one local day.
struct DayTotals {
    double focusSeconds = 0;
    double breakSeconds = 0;

    bool operator==(const DayTotals&) const = default;
};

// An inclusive range of local days; empty when last < first.
struct DayRange {
    LocalDay first = 0;
    LocalDay last = -1;

    [[nodiscard]] std::int64_t size() const { return last >= first ? last - first + 1 : 0; }
    [[nodiscard]] bool contains(LocalDay day) const { return day >= first && day <= last; }
    bool operator==(const DayRange&) const = default;
};

// All-time counts of focus sessions, for the completion rate.
struct FocusCounts {
    std::int64_t completed = 0;
    std::int64_t skipped = 0;
};

// Runs of local days in a row with a completed focus session (by the day each started on).
struct Streaks {
    std::int64_t current = 0;  // ends today, or yesterday while today has no completed focus yet
    std::int64_t longest = 0;

    bool operator==(const Streaks&) const = default;
};

// The focus history as the pages read it. Implementations answer from an index, or from figures
// kept as records are added, so each call costs what it returns, not what the history holds.
class HistoryReader {
public:
    virtual ~HistoryReader() = default;

    // The records that started on a day in [firstDay, lastDay] (each in its own offset), oldest
    // first. A session that crosses midnight is read with the day it started on.
    [[nodiscard]] virtual std::vector<HistoryRecord> startedOn(LocalDay firstDay, LocalDay lastDay) = 0;
    // The streaks as they stand on `today`.
    [[nodiscard]] virtual Streaks focusStreaks(LocalDay today) = 0;
    [[nodiscard]] virtual FocusCounts focusCounts() = 0;
    // The seconds of focus and of breaks on each day of `range` (index 0 is range.first), each
    // record's counted time split at its local midnights (`secondsByDayOf`). By default worked out
    // from the records that started in it or the day before (`secondsPerDay`).
    [[nodiscard]] virtual std::vector<DayTotals> dayTotals(DayRange range);
    // The plants of the plans completed on each day of `range` (the day their last session
    // ended; index 0 is range.first), in the order they grew.
    [[nodiscard]] virtual std::vector<std::vector<std::string>> plantsByDay(DayRange range);
    // Every record, oldest first, for an export.
    virtual void forEach(const std::function<void(const HistoryRecord&)>& visit) = 0;
    // Deletes every record at once. False when the store cannot take it now.
    virtual bool clear() = 0;

    // After records were added or cleared.
    Signal<> changed;
};

}  // namespace budtick::core
