#include "core/history_export.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_history_reader.h"

namespace budtick::core {
namespace {

// 2026-12-16T08:30:00Z, 09:30 in Berlin.
constexpr std::int64_t DEC_16_0830Z = 1'797'409'800'000;

HistoryRecord session(const char* type, const char* preset = "classic", const char* plant = "peace-lily")
{
    HistoryRecord record;
    record.startedMs = DEC_16_0830Z;
    record.endedMs = DEC_16_0830Z + 1'500'000;
    record.utcOffsetSeconds = 3600;
    record.type = type;
    record.plannedSeconds = 1500;
    record.elapsedSeconds = 1499.5;
    record.preset = preset;
    record.plant = plant;
    return record;
}

// Every physical line of `text` (split at CRLF), without its line end.
std::vector<std::string> physicalLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    EXPECT_EQ(from, text.size()) << "the text ends in CRLF";
    return lines;
}

TEST(history_export_test, times_carry_the_records_offset_or_read_in_utc)
{
    const struct {
        std::int64_t utcMs;
        int offset;
        const char* iso;
    } cases[] = {
        {DEC_16_0830Z, 3600, "2026-12-16T09:30:00+01:00"},
        {DEC_16_0830Z, 0, "2026-12-16T08:30:00+00:00"},
        {DEC_16_0830Z, -10 * 3600, "2026-12-15T22:30:00-10:00"},
        {DEC_16_0830Z + 999, 19'800, "2026-12-16T14:00:00+05:30"},
        {-1, 0, "1969-12-31T23:59:59+00:00"},
        {951'782'400'000, 0, "2000-02-29T00:00:00+00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isoLocalTime(c.utcMs, c.offset), c.iso);
    EXPECT_EQ(icalendarUtcTime(DEC_16_0830Z), "20261216T083000Z");
}

TEST(history_export_test, csv_fields_are_quoted_only_when_they_must_be)
{
    const std::pair<const char*, const char*> cases[] = {
        {"classic", "classic"},
        {"", ""},
        {"50/10, twice", "\"50/10, twice\""},
        {"the \"deep\" one", "\"the \"\"deep\"\" one\""},
        {"two\nlines", "\"two\nlines\""},
        {"a;b 'c'", "a;b 'c'"},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(csvField(text), field);

    EXPECT_EQ(csvHeader(), "started,ended,type,planned_seconds,elapsed_seconds,outcome,preset,plant\r\n");
    HistoryRecord skipped = session("focus", "50/10, twice", "say \"lily\"");
    skipped.outcome = SessionOutcome::Skipped;
    EXPECT_EQ(csvRow(skipped),
              "2026-12-16T09:30:00+01:00,2026-12-16T09:55:00+01:00,focus,1500,1499.5,skipped,"
              "\"50/10, twice\",\"say \"\"lily\"\"\"\r\n");
}

TEST(history_export_test, icalendar_text_is_escaped_and_long_lines_are_folded_at_75_octets)
{
    EXPECT_EQ(icalendarText("a,b;c\\d\ne\r\nf"), "a\\,b\\;c\\\\d\\ne\\nf");

    const std::string ascii = "DESCRIPTION:" + std::string(200, 'x');
    // Two-byte and four-byte characters from the 70th octet on, so a fold falls inside one.
    const std::string wide = "SUMMARY:" + std::string(65, 'y') + "ééééé" + "🌱🌱🌱🌱" + std::string(80, 'z');
    for (const std::string& line : {ascii, wide, std::string("SHORT:x"), std::string(75, 'q')}) {
        const std::string folded = icalendarLine(line);
        std::string unfolded;
        const std::vector<std::string> lines = physicalLines(folded);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 75u) << "line " << i;
            if (i > 0) {
                ASSERT_EQ(lines[i].front(), ' ');
                unfolded += lines[i].substr(1);
            } else {
                unfolded += lines[i];
            }
            // No line starts in the middle of a UTF-8 sequence.
            const std::string body = i > 0 ? lines[i].substr(1) : lines[i];
            EXPECT_NE(static_cast<unsigned char>(body.front()) & 0xC0, 0x80) << "line " << i;
        }
        EXPECT_EQ(unfolded, line);
        if (line.size() <= 75) {
            EXPECT_EQ(lines.size(), 1u) << "a line of 75 octets stays whole";
        }
    }
    EXPECT_EQ(physicalLines(icalendarLine(ascii)).size(), 3u) << "75 + 74 + 63 octets";
}

TEST(history_export_test, the_whole_history_is_written_as_csv_or_as_focus_events)
{
    HistoryRecord second = session("focus", "", "");
    second.startedMs += 3'600'000;
    second.endedMs += 3'600'000;
    testing::MemoryHistoryReader reader({session("focus", "deep, long"), session("break"), second});

    std::string csv;
    writeHistory(reader, ExportFormat::Csv, [&csv](std::string_view chunk) { csv += chunk; });
    const std::vector<std::string> rows = physicalLines(csv);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1],
              "2026-12-16T09:30:00+01:00,2026-12-16T09:55:00+01:00,focus,1500,1499.5,completed,"
              "\"deep, long\",peace-lily");
    EXPECT_EQ(rows[3], "2026-12-16T10:30:00+01:00,2026-12-16T10:55:00+01:00,focus,1500,1499.5,completed,,");

    std::string ics;
    writeHistory(reader, ExportFormat::ICalendar, [&ics](std::string_view chunk) { ics += chunk; });
    const std::vector<std::string> lines = physicalLines(ics);
    EXPECT_EQ(lines.front(), "BEGIN:VCALENDAR");
    EXPECT_EQ(lines.back(), "END:VCALENDAR");
    std::vector<std::string> starts;
    for (const std::string& line : lines) {
        if (line.rfind("DTSTART:", 0) == 0)
            starts.push_back(line);
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"DTSTART:20261216T083000Z", "DTSTART:20261216T093000Z"}))
        << "one event per focus session, none for the break";
    EXPECT_NE(ics.find("DTEND:20261216T085500Z\r\n"), std::string::npos);
    EXPECT_NE(ics.find("SUMMARY:Focus: 25 min\\, completed\r\n"), std::string::npos);
    EXPECT_NE(ics.find("DESCRIPTION:Preset: deep\\, long\\nPlant: peace-lily\r\n"), std::string::npos);
}

TEST(history_export_test, the_format_follows_the_file_name)
{
    const std::pair<const char*, std::optional<ExportFormat>> cases[] = {
        {"history.csv", ExportFormat::Csv},
        {"/home/a/History.CSV", ExportFormat::Csv},
        {"focus.ics", ExportFormat::ICalendar},
        {"focus.ical", ExportFormat::ICalendar},
        {"focus.txt", std::nullopt},
        {".csv", std::nullopt},
        {"csv", std::nullopt},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(exportFormatForFileName(name), format) << name;
}

}  // namespace
}  // namespace budtick::core
