#include "history_export.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "history_stats.h"
#include "json_text.h"

namespace budtick::core {
namespace {

constexpr std::size_t FOLD_OCTETS = 75;

struct CivilTime {
    std::int64_t year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
CivilTime civilTimeOf(std::int64_t localMs)
{
    const std::int64_t floorSeconds = localMs >= 0 ? localMs / 1000 : -((-localMs + 999) / 1000);
    const std::int64_t days = floorSeconds >= 0 ? floorSeconds / 86'400 : -((-floorSeconds + 86'399) / 86'400);
    const auto secondOfDay = static_cast<int>(floorSeconds - days * 86'400);
    const std::int64_t z = days + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
}

std::string twoDigits(int value)
{
    std::string text = std::to_string(value);
    return value < 10 ? "0" + text : text;
}

std::string fourDigitYear(std::int64_t year)
{
    std::string digits = std::to_string(std::abs(year));
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return year < 0 ? "-" + digits : digits;
}

// The record's instants kept within what a date can spell (a stored row may hold anything).
std::int64_t sane(std::int64_t ms)
{
    constexpr std::int64_t LIMIT = 253'402'300'799'000;  // 9999-12-31T23:59:59Z
    return std::clamp(ms, -LIMIT, LIMIT);
}

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string typeLabel(const HistoryRecord& record) { return record.type == "focus" ? "Focus" : "Break"; }

}  // namespace

std::optional<ExportFormat> exportFormatForFileName(std::string_view fileName)
{
    const std::string name = lower(fileName);
    const auto endsWith = [&name](std::string_view suffix) {
        return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".csv"))
        return ExportFormat::Csv;
    if (endsWith(".ics") || endsWith(".ical"))
        return ExportFormat::ICalendar;
    return std::nullopt;
}

std::string isoLocalTime(std::int64_t utcMs, int utcOffsetSeconds)
{
    const int offset = std::clamp(utcOffsetSeconds, -86'399, 86'399);
    const CivilTime t = civilTimeOf(sane(utcMs) + static_cast<std::int64_t>(offset) * 1000);
    const int offsetMinutes = std::abs(offset) / 60;
    return fourDigitYear(t.year) + "-" + twoDigits(t.month) + "-" + twoDigits(t.day) + "T" + twoDigits(t.hour) + ":"
        + twoDigits(t.minute) + ":" + twoDigits(t.second) + (offset < 0 ? "-" : "+") + twoDigits(offsetMinutes / 60)
        + ":" + twoDigits(offsetMinutes % 60);
}

std::string icalendarUtcTime(std::int64_t utcMs)
{
    const CivilTime t = civilTimeOf(sane(utcMs));
    return fourDigitYear(t.year) + twoDigits(t.month) + twoDigits(t.day) + "T" + twoDigits(t.hour) + twoDigits(t.minute)
        + twoDigits(t.second) + "Z";
}

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string csvHeader() { return "started,ended,type,planned_seconds,elapsed_seconds,outcome,preset,plant\r\n"; }

std::string csvRow(const HistoryRecord& record)
{
    return isoLocalTime(record.startedMs, record.utcOffsetSeconds) + ","
        + isoLocalTime(record.endedMs, record.utcOffsetSeconds) + "," + csvField(record.type) + ","
        + formatNumber(record.plannedSeconds) + "," + formatNumber(record.elapsedSeconds) + ","
        + std::string(toString(record.outcome)) + "," + csvField(record.preset) + "," + csvField(record.plant) + "\r\n";
}

std::string icalendarText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == ';' || c == ',') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n' || c == '\r') {
            escaped += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string icalendarLine(std::string_view line)
{
    std::string folded;
    folded.reserve(line.size() + line.size() / 70 * 3 + 2);
    std::size_t room = FOLD_OCTETS;
    std::size_t i = 0;
    while (i < line.size()) {
        // A UTF-8 sequence stays whole: its length from the lead byte.
        const auto lead = static_cast<unsigned char>(line[i]);
        std::size_t length = 1;
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        length = std::min(length, line.size() - i);
        if (length > room) {
            folded += "\r\n ";
            room = FOLD_OCTETS - 1;
        }
        folded.append(line.substr(i, length));
        room -= length;
        i += length;
    }
    folded += "\r\n";
    return folded;
}

std::string icalendarEvent(const HistoryRecord& record)
{
    if (record.type != "focus")
        return {};
    const std::string start = icalendarUtcTime(record.startedMs);
    std::string summary = typeLabel(record) + ": " + formatFocusTime(record.elapsedSeconds) + ", "
        + std::string(toString(record.outcome));
    std::string description;
    if (!record.preset.empty())
        description += "Preset: " + record.preset;
    if (!record.plant.empty())
        description += (description.empty() ? "" : "\n") + std::string("Plant: ") + record.plant;
    std::string event = "BEGIN:VEVENT\r\n";
    event +=
        icalendarLine("UID:" + std::to_string(record.startedMs) + "-" + std::to_string(record.endedMs) + "@budtick");
    // The record was made when the session ended.
    event += icalendarLine("DTSTAMP:" + icalendarUtcTime(record.endedMs));
    event += icalendarLine("DTSTART:" + start);
    event += icalendarLine("DTEND:" + icalendarUtcTime(std::max(record.endedMs, record.startedMs)));
    event += icalendarLine("SUMMARY:" + icalendarText(summary));
    if (!description.empty())
        event += icalendarLine("DESCRIPTION:" + icalendarText(description));
    event += "END:VEVENT\r\n";
    return event;
}

void writeHistory(HistoryReader& reader, ExportFormat format, const std::function<void(std::string_view)>& write)
{
    if (format == ExportFormat::Csv) {
        write(csvHeader());
        reader.forEach([&write](const HistoryRecord& record) { write(csvRow(record)); });
        return;
    }
    write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Budtick//Focus history//EN\r\nCALSCALE:GREGORIAN\r\n");
    reader.forEach([&write](const HistoryRecord& record) {
        if (const std::string event = icalendarEvent(record); !event.empty())
            write(event);
    });
    write("END:VCALENDAR\r\n");
}

}  // namespace budtick::core
