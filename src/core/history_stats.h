#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history.h"

namespace budtick::core {

// What the history pages show, worked out from the records a HistoryReader returns. A session
// counts its elapsed (counted) seconds as the span [endedMs − elapsed, endedMs], in the local
// time of its own UTC offset: a session that crosses midnight counts on both days, and a later
// move to another time zone leaves the days and hours of old sessions where they were lived.

// The days to read for `range`: one more before it, for the sessions that started the evening
// before and ran past midnight.
[[nodiscard]] DayRange readRangeFor(DayRange range);

// The seconds of each day of `range` (index 0 is range.first); records outside it add nothing.
[[nodiscard]] std::vector<DayTotals> secondsPerDay(const std::vector<HistoryRecord>& records, DayRange range);
// The plants of the plans completed on each day of `range` (the day their last session ended;
// index 0 is range.first), in the order of `records`.
[[nodiscard]] std::vector<std::vector<std::string>> plantsPerDay(const std::vector<HistoryRecord>& records,
                                                                 DayRange range);
// One record's counted seconds, split at its local midnights: each day it reaches, oldest first.
[[nodiscard]] std::vector<std::pair<LocalDay, DayTotals>> secondsByDayOf(const HistoryRecord& record);
// The seconds of focus in each local hour of the day (0 to 23), over the days of `range`.
[[nodiscard]] std::array<double, 24> focusSecondsPerHour(const std::vector<HistoryRecord>& records, DayRange range);
// The seconds of focus over the whole of `range`.
[[nodiscard]] double focusSecondsIn(const std::vector<HistoryRecord>& records, DayRange range);

// The local day a record's counted time ends on: the day a finished plan's plant grew.
[[nodiscard]] inline LocalDay endDayOf(const HistoryRecord& record)
{
    return localDayOf(record.endedMs, record.utcOffsetSeconds);
}

// Runs of days in a row with a completed focus session, from the days that have one (oldest
// first, each once): what HistoryReader::focusStreaks answers, worked out from all the days.
[[nodiscard]] Streaks streaksOf(const std::vector<LocalDay>& daysWithCompletedFocus, LocalDay today);

// completed / (completed + skipped); none when both are 0.
[[nodiscard]] std::optional<double> completionRate(FocusCounts counts);

// 1 for Monday to 7 for Sunday (ISO 8601).
[[nodiscard]] int weekdayOf(LocalDay day);
// The first day of the week `day` is in, for weeks that start on `firstWeekday` (1 to 7).
[[nodiscard]] LocalDay weekStartOf(LocalDay day, int firstWeekday);

// "1 h 40 min", "25 min", "2 h", "0 min"; under half a minute but more than nothing, "< 1 min".
[[nodiscard]] std::string formatFocusTime(double seconds);

}  // namespace budtick::core
