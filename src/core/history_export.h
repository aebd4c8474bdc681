#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "history.h"

namespace budtick::core {

// The focus history as a file for other programs: a CSV table of every record, or an iCalendar
// file with one event per focus session.
enum class ExportFormat {
    Csv = 0,
    ICalendar = 1,
};

// By the file name's extension (".csv", ".ics" or ".ical", in any letter case); none for others.
[[nodiscard]] std::optional<ExportFormat> exportFormatForFileName(std::string_view fileName);

// An instant in ISO 8601 at a UTC offset, to the second: 2026-12-16T09:30:00+01:00.
[[nodiscard]] std::string isoLocalTime(std::int64_t utcMs, int utcOffsetSeconds);
// An instant as an iCalendar UTC date-time: 20261216T083000Z.
[[nodiscard]] std::string icalendarUtcTime(std::int64_t utcMs);

// One CSV field as RFC 4180 has it: quoted when it holds a comma, a quotation mark or a line
// break, with its quotation marks doubled.
[[nodiscard]] std::string csvField(std::string_view text);
// "started,ended,type,planned_seconds,elapsed_seconds,outcome,preset,plant", and a record's row;
// both end in CRLF.
[[nodiscard]] std::string csvHeader();
[[nodiscard]] std::string csvRow(const HistoryRecord& record);

// iCalendar TEXT with its backslashes, semicolons, commas and line breaks escaped.
[[nodiscard]] std::string icalendarText(std::string_view text);
// A content line ("NAME:value") folded after every 75 octets (never inside a UTF-8 sequence),
// each line ending in CRLF and each continuation starting with a space.
[[nodiscard]] std::string icalendarLine(std::string_view line);
// The VEVENT of a focus session; empty for a break.
[[nodiscard]] std::string icalendarEvent(const HistoryRecord& record);

// Writes the whole history in `format`, piece by piece, to `write`, reading it once.
void writeHistory(HistoryReader& reader, ExportFormat format, const std::function<void(std::string_view)>& write);

}  // namespace budtick::core
