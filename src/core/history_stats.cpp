#include "history_stats.h"

#include <algorithm>
#include <cmath>

namespace budtick::core {
namespace {

constexpr double HOUR_IN_MS = 3'600'000;
constexpr double DAY_IN_MS = 24 * HOUR_IN_MS;
// Stored rows may hold anything: a span is never taken as longer than a year, and instants
// further than this from 1970 (about 30,000 years) count nothing.
constexpr double LONGEST_SPAN_MS = 366 * DAY_IN_MS;
constexpr double FARTHEST_MS = 1e15;

// A record's counted time in its own local milliseconds, [start, end).
struct Span {
    double start = 0;
    double end = 0;
    bool focus = false;
};

std::optional<Span> countedSpan(const HistoryRecord& record)
{
    if (!std::isfinite(record.elapsedSeconds) || record.elapsedSeconds <= 0)
        return std::nullopt;
    const double ended = static_cast<double>(record.endedMs);
    if (std::abs(ended) > FARTHEST_MS)
        return std::nullopt;
    const double end = ended + record.utcOffsetSeconds * 1000.0;
    const double length = std::min(record.elapsedSeconds * 1000.0, LONGEST_SPAN_MS);
    return Span{end - length, end, record.type == "focus"};
}

// What of `span` lies inside the days of `range`; empty (start >= end) when none is.
Span clipped(Span span, DayRange range)
{
    span.start = std::max(span.start, static_cast<double>(range.first) * DAY_IN_MS);
    span.end = std::min(span.end, static_cast<double>(range.last + 1) * DAY_IN_MS);
    return span;
}

// Calls visit(bucket, ms) for each bucket of `size` ms that the non-empty span [start, end)
// overlaps, with how much of the span lies inside it.
template <typename Visit> void splitAt(double start, double end, double size, Visit&& visit)
{
    const auto first = static_cast<std::int64_t>(std::floor(start / size));
    for (std::int64_t bucket = first;; ++bucket) {
        const double from = std::max(start, static_cast<double>(bucket) * size);
        const double to = std::min(end, static_cast<double>(bucket + 1) * size);
        if (from >= end)
            break;
        if (to > from)
            visit(bucket, to - from);
    }
}

}  // namespace

DayRange readRangeFor(DayRange range) { return {range.first - 1, range.last}; }

std::vector<DayTotals> secondsPerDay(const std::vector<HistoryRecord>& records, DayRange range)
{
    std::vector<DayTotals> days(static_cast<std::size_t>(range.size()));
    if (days.empty())
        return days;
    for (const HistoryRecord& record : records) {
        const std::optional<Span> counted = countedSpan(record);
        if (!counted)
            continue;
        const Span span = clipped(*counted, range);
        if (span.start >= span.end)
            continue;
        splitAt(span.start, span.end, DAY_IN_MS, [&](std::int64_t day, double ms) {
            DayTotals& totals = days[static_cast<std::size_t>(day - range.first)];
            (span.focus ? totals.focusSeconds : totals.breakSeconds) += ms / 1000.0;
        });
    }
    return days;
}

std::vector<std::pair<LocalDay, DayTotals>> secondsByDayOf(const HistoryRecord& record)
{
    std::vector<std::pair<LocalDay, DayTotals>> days;
    const std::optional<Span> counted = countedSpan(record);
    if (!counted || counted->start >= counted->end)
        return days;
    splitAt(counted->start, counted->end, DAY_IN_MS, [&](std::int64_t day, double ms) {
        DayTotals totals;
        (counted->focus ? totals.focusSeconds : totals.breakSeconds) = ms / 1000.0;
        days.emplace_back(day, totals);
    });
    return days;
}

std::vector<DayTotals> HistoryReader::dayTotals(DayRange range)
{
    return secondsPerDay(startedOn(readRangeFor(range).first, range.last), range);
}

std::vector<std::vector<std::string>> plantsPerDay(const std::vector<HistoryRecord>& records, DayRange range)
{
    std::vector<std::vector<std::string>> plants(static_cast<std::size_t>(range.size()));
    for (const HistoryRecord& record : records) {
        const LocalDay day = endDayOf(record);
        if (record.planCompleted && range.contains(day))
            plants[static_cast<std::size_t>(day - range.first)].push_back(record.plant);
    }
    return plants;
}

std::vector<std::vector<std::string>> HistoryReader::plantsByDay(DayRange range)
{
    if (range.size() == 0)
        return {};
    return plantsPerDay(startedOn(readRangeFor(range).first, range.last), range);
}

std::array<double, 24> focusSecondsPerHour(const std::vector<HistoryRecord>& records, DayRange range)
{
    std::array<double, 24> hours{};
    for (const HistoryRecord& record : records) {
        const std::optional<Span> counted = countedSpan(record);
        if (!counted || !counted->focus)
            continue;
        const Span span = clipped(*counted, range);
        if (span.start >= span.end)
            continue;
        splitAt(span.start, span.end, HOUR_IN_MS, [&](std::int64_t hour, double ms) {
            hours[static_cast<std::size_t>(((hour % 24) + 24) % 24)] += ms / 1000.0;
        });
    }
    return hours;
}

double focusSecondsIn(const std::vector<HistoryRecord>& records, DayRange range)
{
    double total = 0;
    for (const HistoryRecord& record : records) {
        const std::optional<Span> counted = countedSpan(record);
        if (!counted || !counted->focus)
            continue;
        const Span span = clipped(*counted, range);
        if (span.end > span.start)
            total += (span.end - span.start) / 1000.0;
    }
    return total;
}

Streaks streaksOf(const std::vector<LocalDay>& days, LocalDay today)
{
    Streaks streaks;
    std::int64_t run = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        run = i > 0 && days[i] == days[i - 1] + 1 ? run + 1 : 1;
        streaks.longest = std::max(streaks.longest, run);
    }
    // The run that ends today, or yesterday: today may yet get its session.
    const auto after = std::upper_bound(days.begin(), days.end(), today);
    if (after == days.begin())
        return streaks;
    auto at = std::prev(after);
    if (*at < today - 1)
        return streaks;
    streaks.current = 1;
    while (at != days.begin() && *std::prev(at) == *at - 1) {
        --at;
        ++streaks.current;
    }
    return streaks;
}

std::optional<double> completionRate(FocusCounts counts)
{
    const std::int64_t all = counts.completed + counts.skipped;
    if (all <= 0 || counts.completed < 0 || counts.skipped < 0)
        return std::nullopt;
    return static_cast<double>(counts.completed) / static_cast<double>(all);
}

int weekdayOf(LocalDay day)
{
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((day + 3) % 7 + 7) % 7) + 1;
}

LocalDay weekStartOf(LocalDay day, int firstWeekday)
{
    const int first = std::clamp(firstWeekday, 1, 7);
    return day - ((weekdayOf(day) - first + 7) % 7);
}

std::string formatFocusTime(double seconds)
{
    if (!(seconds > 0))
        return "0 min";
    const auto minutes = static_cast<std::int64_t>(std::llround(std::min(seconds, 1e12) / 60));
    if (minutes == 0)
        return "< 1 min";
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (hours == 0)
        return std::to_string(rest) + " min";
    if (rest == 0)
        return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(rest) + " min";
}

}  // namespace budtick::core
