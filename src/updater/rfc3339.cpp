/*
 * Validates a date-time by consuming it from the left: the helpers take the remaining text by
 * reference and shorten it by what they matched, so the order of the calls is the grammar. The
 * check stops at the first mismatch with an error for that part, and succeeds only when nothing is
 * left over. No parsed date is returned.
 */
#include "updater/rfc3339.h"

#include <string>

namespace budtick::updater {
namespace {

// Reads exactly `count` digits at the cursor.
bool readDigits(std::string_view& text, std::size_t count, int& value)
{
    if (text.size() < count)
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // The text shrinks only after all the digits matched, so a failed read leaves it as it was,
    // though `value` may already be overwritten.
    text.remove_prefix(count);
    return true;
}

// Leaves the text untouched on a mismatch, which lets a caller try alternatives in turn, as with
// 'T' and then 't'.
bool readChar(std::string_view& text, char expected)
{
    if (text.empty() || text.front() != expected)
        return false;
    text.remove_prefix(1);
    return true;
}

// `month` must already be within 1 to 12, because it indexes the table; the caller therefore
// checks the month before the day.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

core::Error outOfRange(const char* what, int value)
{
    return core::Error{std::string(what) + ' ' + std::to_string(value) + " is out of range"};
}

}  // namespace

core::Result<void> checkRfc3339DateTime(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 4, year) || !readChar(text, '-') || !readDigits(text, 2, month) || !readChar(text, '-')
        || !readDigits(text, 2, day))
        return core::Error{"the date is not written as YYYY-MM-DD"};
    if (month < 1 || month > 12)
        return outOfRange("month", month);
    if (day < 1 || day > daysInMonth(year, month))
        return outOfRange("day", day);

    if (!readChar(text, 'T') && !readChar(text, 't'))
        return core::Error{"no 'T' between the date and the time"};
    if (!readDigits(text, 2, hour) || !readChar(text, ':') || !readDigits(text, 2, minute) || !readChar(text, ':')
        || !readDigits(text, 2, second))
        return core::Error{"the time is not written as hh:mm:ss"};
    if (hour > 23)
        return outOfRange("hour", hour);
    if (minute > 59)
        return outOfRange("minute", minute);
    // 60 is accepted at any hour and minute, without asking whether a leap second really fell
    // there.
    if (second > 60)
        return outOfRange("second", second);

    if (readChar(text, '.')) {
        int digit = 0;
        if (!readDigits(text, 1, digit))
            return core::Error{"the fraction of a second has no digits"};
        // The condition does the work: it eats the remaining digits one by one, so the fraction
        // may have any length and its value is discarded.
        while (readDigits(text, 1, digit)) {
        }
    }

    if (readChar(text, 'Z') || readChar(text, 'z')) {
        // nothing more to read
    } else if (readChar(text, '+') || readChar(text, '-')) {
        int offsetHour = 0, offsetMinute = 0;
        if (!readDigits(text, 2, offsetHour) || !readChar(text, ':') || !readDigits(text, 2, offsetMinute))
            return core::Error{"the offset is not written as ±hh:mm"};
        if (offsetHour > 23)
            return outOfRange("offset hour", offsetHour);
        if (offsetMinute > 59)
            return outOfRange("offset minute", offsetMinute);
    } else {
        return core::Error{"no time offset ('Z' or ±hh:mm)"};
    }
    if (!text.empty())
        return core::Error{"unexpected text after the time offset"};
    return {};
}

}  // namespace budtick::updater
