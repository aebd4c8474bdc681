#include "core/history_stats.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace budtick::core {
namespace {

constexpr std::int64_t HOUR_MS = 3'600'000;
constexpr std::int64_t DAY_MS = 24 * HOUR_MS;
// 2026-12-16, a Wednesday.
constexpr LocalDay DEC_16 = 20'803;

HistoryRecord focus(std::int64_t endedUtcMs, double elapsedSeconds, int offsetSeconds = 0)
{
    HistoryRecord record;
    record.startedMs =
        std::isfinite(elapsedSeconds) ? endedUtcMs - static_cast<std::int64_t>(elapsedSeconds * 1000) : endedUtcMs;
    record.endedMs = endedUtcMs;
    record.utcOffsetSeconds = offsetSeconds;
    record.type = "focus";
    record.plannedSeconds = elapsedSeconds;
    record.elapsedSeconds = elapsedSeconds;
    return record;
}

HistoryRecord withType(HistoryRecord record, const char* type)
{
    record.type = type;
    return record;
}

// The UTC instant of `hour`:00 local time on `day`, at a fixed offset.
std::int64_t localMs(LocalDay day, double hour, int offsetSeconds = 0)
{
    return day * DAY_MS + static_cast<std::int64_t>(hour * HOUR_MS) - offsetSeconds * 1000LL;
}

struct DayCase {
    const char* name;
    std::vector<HistoryRecord> records;
    DayRange range;
    std::vector<DayTotals> expected;
};

void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

class history_days_test : public ::testing::TestWithParam<DayCase> {};

TEST_P(history_days_test, counts_each_span_on_the_local_days_it_covers)
{
    EXPECT_EQ(secondsPerDay(GetParam().records, GetParam().range), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, history_days_test,
    ::testing::Values(
        DayCase{"one_session", {focus(localMs(DEC_16, 10), 1500)}, {DEC_16, DEC_16}, {{1500, 0}}},
        DayCase{"a_break_is_kept_apart",
                {withType(focus(localMs(DEC_16, 10), 300), "break")},
                {DEC_16, DEC_16},
                {{0, 300}}},
        // 23:50 to 00:10: ten minutes on each day.
        DayCase{"midnight_crossing",
                {focus(localMs(DEC_16 + 1, 0.5 / 3), 1200)},
                {DEC_16, DEC_16 + 1},
                {{600, 0}, {600, 0}}},
        // Read with the day after alone, it keeps only what came after midnight.
        DayCase{"crossing_into_the_range",
                {focus(localMs(DEC_16 + 1, 0.5 / 3), 1200)},
                {DEC_16 + 1, DEC_16 + 1},
                {{600, 0}}},
        // Paused: started at 23:00, counted 30 min, ended at 00:10; the count is the end's 30 min.
        DayCase{"pauses_are_left_out",
                {[] {
                    HistoryRecord r = focus(localMs(DEC_16 + 1, 10.0 / 60), 1800);
                    r.startedMs = localMs(DEC_16, 23);
                    return r;
                }()},
                {DEC_16, DEC_16 + 1},
                {{1200, 0}, {600, 0}}},
        // Ended 23:30 UTC: 00:30 on the 17th in Berlin, 18:30 on the 16th in New York.
        DayCase{"the_records_own_offset_decides",
                {focus(localMs(DEC_16, 23.5), 1200, 3600), focus(localMs(DEC_16, 23.5), 600, -5 * 3600)},
                {DEC_16, DEC_16 + 1},
                {{600, 0}, {1200, 0}}},
        // A session in Berlin at 22:00, then one in New York at 20:00 local, hours later in UTC:
        // both stay on the 16th, where they were lived.
        DayCase{"a_move_between_sessions",
                {focus(localMs(DEC_16, 22.5, 3600), 1800, 3600), focus(localMs(DEC_16, 20.5, -18000), 1800, -18000)},
                {DEC_16, DEC_16 + 1},
                {{3600, 0}, {0, 0}}},
        DayCase{"nothing_counted_or_outside",
                {focus(localMs(DEC_16, 10), 0), focus(localMs(DEC_16, 10), -60),
                 focus(localMs(DEC_16, 10), std::numeric_limits<double>::quiet_NaN()),
                 focus(localMs(DEC_16 + 3, 10), 600), focus(std::numeric_limits<std::int64_t>::max() / 2, 600)},
                {DEC_16, DEC_16 + 1},
                {{0, 0}, {0, 0}}},
        DayCase{"an_empty_range", {focus(localMs(DEC_16, 10), 600)}, {DEC_16, DEC_16 - 1}, {}}));

TEST(history_stats_test, hours_split_at_their_boundaries_within_the_range)
{
    const std::vector<HistoryRecord> records{
        focus(localMs(DEC_16, 10 + 20.0 / 60), 1800),  // 9:50 to 10:20
        focus(localMs(DEC_16 + 1, 10.0 / 60), 1200),  // 23:50 to 0:10, across the range's start
    };
    std::array<double, 24> expected{};
    expected[9] = 600;
    expected[10] = 1200;
    expected[0] = 600;
    EXPECT_EQ(focusSecondsPerHour(records, {DEC_16 + 1, DEC_16 + 1})[0], 600);
    EXPECT_EQ(focusSecondsPerHour(records, {DEC_16 + 1, DEC_16 + 1})[23], 0);
    expected[23] = 600;
    EXPECT_EQ(focusSecondsPerHour(records, {DEC_16, DEC_16 + 1}), expected);
    EXPECT_EQ(focusSecondsIn(records, {DEC_16, DEC_16}), 1800 + 600);
    EXPECT_EQ(readRangeFor({DEC_16, DEC_16 + 6}), (DayRange{DEC_16 - 1, DEC_16 + 6}));
}

// Sets TZ for the test's life, as the program's user would live in it.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

    // The UTC instant of local midnight starting a civil date.
    static std::int64_t midnightMs(int year, int month, int day)
    {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
    }
    // The offset in force at a UTC instant.
    static int offsetAt(std::int64_t utcMs)
    {
        const std::time_t seconds = utcMs / 1000;
        std::tm local{};
        ::localtime_r(&seconds, &local);
        return static_cast<int>(local.tm_gmtoff);
    }

private:
    std::optional<std::string> m_old;
};

struct DstCase {
    const char* zone;
    int year, month, day;
    double hours;  // the day's length
    int changedHour;  // the local hour skipped (spring) or lived twice (autumn)
    double changedHourSeconds;
};

void PrintTo(const DstCase& c, std::ostream* os) { *os << c.zone << " " << c.month << "/" << c.day; }

class history_dst_test : public ::testing::TestWithParam<DstCase> {};

// A focus hour every hour of a day on which the clocks change, each recorded with the offset in
// force at its start, as the program records them.
TEST_P(history_dst_test, a_day_of_sessions_on_a_clock_change_has_its_own_length)
{
    const DstCase& c = GetParam();
    std::vector<HistoryRecord> records;
    LocalDay day = 0;
    {
        const TimeZone zone(c.zone);
        const std::int64_t from = TimeZone::midnightMs(c.year, c.month, c.day);
        const std::int64_t to = TimeZone::midnightMs(c.year, c.month, c.day + 1);
        for (std::int64_t start = from; start < to; start += HOUR_MS) {
            HistoryRecord record = focus(start + HOUR_MS, 3600, TimeZone::offsetAt(start));
            record.startedMs = start;
            records.push_back(record);
        }
        day = startDayOf(records.front());
    }
    const std::vector<DayTotals> days = secondsPerDay(records, {day - 1, day + 1});
    EXPECT_EQ(days[0].focusSeconds, 0);
    EXPECT_EQ(days[1].focusSeconds, c.hours * 3600);
    EXPECT_EQ(days[2].focusSeconds, 0);
    const std::array<double, 24> hours = focusSecondsPerHour(records, {day, day});
    for (int hour = 0; hour < 24; ++hour) {
        EXPECT_EQ(hours[static_cast<std::size_t>(hour)], hour == c.changedHour ? c.changedHourSeconds : 3600)
            << "hour " << hour;
    }
}

INSTANTIATE_TEST_SUITE_P(zones, history_dst_test,
                         ::testing::Values(DstCase{"Europe/Berlin", 2026, 3, 29, 23, 2, 0},
                                           DstCase{"Europe/Berlin", 2026, 10, 25, 25, 2, 7200},
                                           DstCase{"America/New_York", 2026, 3, 8, 23, 2, 0},
                                           DstCase{"America/New_York", 2026, 11, 1, 25, 1, 7200}));

TEST(history_stats_test, streaks_run_through_today_or_yesterday_and_break_at_a_gap)
{
    constexpr LocalDay t = DEC_16;
    struct Case {
        const char* name;
        std::vector<LocalDay> days;
        Streaks expected;
    };
    const Case cases[] = {
        {"none", {}, {0, 0}},
        {"today_only", {t}, {1, 1}},
        {"up_to_yesterday_while_today_has_none_yet", {t - 2, t - 1}, {2, 2}},
        {"broken_by_a_missing_yesterday", {t - 3, t - 2}, {0, 2}},
        {"longest_before_a_gap", {t - 10, t - 9, t - 8, t - 7, t - 6, t - 2, t - 1, t}, {3, 5}},
        {"a_day_after_today_from_a_clock_change", {t - 1, t, t + 1}, {2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(streaksOf(c.days, t), c.expected) << c.name;
}

TEST(history_stats_test, completion_rate_counts_completed_against_skipped)
{
    EXPECT_EQ(completionRate({0, 0}), std::nullopt);
    EXPECT_EQ(completionRate({3, 1}), 0.75);
    EXPECT_EQ(completionRate({0, 2}), 0.0);
    EXPECT_EQ(completionRate({5, 0}), 1.0);
}

TEST(history_stats_test, weeks_start_on_the_chosen_weekday)
{
    struct Case {
        LocalDay day;
        int firstWeekday;
        LocalDay start;
    };
    // DEC_16 is a Wednesday; DEC_16 + 4 a Sunday; day 0 a Thursday.
    const Case cases[] = {
        {DEC_16, 1, DEC_16 - 2},
        {DEC_16, 7, DEC_16 - 3},
        {DEC_16 + 4, 1, DEC_16 - 2},
        {DEC_16 + 4, 7, DEC_16 + 4},
        {DEC_16 - 2, 1, DEC_16 - 2},
        {0, 1, -3},
        {0, 7, -4},
        {-1, 1, -3},
        {-4, 6, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weekStartOf(c.day, c.firstWeekday), c.start) << c.day << " from weekday " << c.firstWeekday;
    EXPECT_EQ(weekdayOf(DEC_16), 3);
    EXPECT_EQ(weekdayOf(0), 4);
}

TEST(history_stats_test, focus_time_reads_in_hours_and_minutes)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0 min"},         {20, "< 1 min"}, {89.9, "1 min"}, {1500, "25 min"},
        {6000, "1 h 40 min"}, {7200, "2 h"},   {-5, "0 min"},   {std::numeric_limits<double>::quiet_NaN(), "0 min"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatFocusTime(seconds), text) << seconds;
}

}  // namespace
}  // namespace budtick::core
