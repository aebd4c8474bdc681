#include "core/time_text.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace budtick::core {
namespace {

struct TimeCase {
    double seconds;
    const char* text;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.text; }

class time_text_test : public ::testing::TestWithParam<TimeCase> {};

TEST_P(time_text_test, formats_minutes_and_two_digit_seconds)
{
    EXPECT_EQ(formatTimeLeft(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(times, time_text_test,
                         ::testing::Values(TimeCase{1500, "25:00"}, TimeCase{65, "1:05"}, TimeCase{59, "0:59"},
                                           TimeCase{0, "0:00"}, TimeCase{5400, "90:00"}, TimeCase{3599, "59:59"},
                                           TimeCase{3600, "60:00"}, TimeCase{7, "0:07"}, TimeCase{4.1 * 60, "4:06"},
                                           TimeCase{4.1 * 60 - 1, "4:05"}, TimeCase{0.12 * 60, "0:08"},
                                           TimeCase{0.2, "0:01"}, TimeCase{-3, "0:00"}));

// What the face shows over a whole countdown, as the timer runs it: the length is minutes × 60
// in doubles, each tick subtracts one more whole second, and the session completes at the first
// tick that leaves nothing.
std::vector<std::string> countdownTexts(double minutes)
{
    const double length = minutes * 60;
    std::vector<std::string> shown;
    for (double elapsed = 0; length - elapsed > 0; ++elapsed)
        shown.push_back(formatTimeLeft(length - elapsed));
    return shown;
}

TEST(countdown_text_test, a_countdown_of_any_typed_length_starts_at_its_length_and_ends_on_0_01)
{
    struct Case {
        double minutes;
        double exact;  // the length as typed, in seconds
        const char* first;
        std::size_t ticks;  // how many ticks the timer runs before completing
    };
    const Case cases[] = {
        {25, 1500, "25:00", 1500}, {0.1, 6, "0:06", 6},  // exactly 6 s in doubles
        {4.1, 246, "4:06", 246},  // 245.99999999999997 s
        {2.05, 123, "2:03", 123},  // 122.99999999999999 s
        {8.3, 498, "8:18", 499},  // 498.00000000000006 s: one tick more
        {4.15, 249, "4:09", 250},  // 249.00000000000003 s
        {0.125, 7.5, "0:08", 8},  // a true fraction rounds up
        {0.123, 7.38, "0:08", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        const std::vector<std::string> shown = countdownTexts(c.minutes);
        ASSERT_EQ(shown.size(), c.ticks);
        EXPECT_EQ(shown.front(), c.first);
        EXPECT_EQ(shown.back(), "0:01") << "0:00 is never shown while time is left";
        // The seconds count down one by one from the typed length.
        const auto whole = static_cast<std::size_t>(std::ceil(c.exact));
        for (std::size_t i = 0; i + 1 < std::min(shown.size(), whole); ++i)
            EXPECT_EQ(shown[i], formatTimeLeft(static_cast<double>(whole - i))) << "tick " << i;
    }
}

TEST(countdown_text_test, values_beyond_any_countdown_show_within_bounds)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {1e19, "9999999:59"},  // a stored time left
        {1e300 * 60, "9999999:59"},
        {std::numeric_limits<double>::infinity(), "9999999:59"},
        {599'999'999, "9999999:59"},
        {599'999'940, "9999999:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
        {-1e19, "0:00"},
        {1e-300, "0:01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTimeLeft(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace budtick::core
