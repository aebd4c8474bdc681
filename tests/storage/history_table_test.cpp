#include "storage/history_table.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/history_stats.h"
#include "storage/database.h"
#include "storage/raw_file.h"
#include "storage/sqlite_key_value_store.h"
#include "support/state_folder_test.h"

namespace budtick::storage {
namespace {

// The tables of a file of schema 3, before the history, as the program then made them.
constexpr const char* SCHEMA_3_TABLES = "CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                        "CREATE TABLE usage_events(seq INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT"
                                        " UNIQUE, body TEXT, claim TEXT, claimed_at INTEGER);"
                                        "CREATE TABLE usage_identity(key TEXT PRIMARY KEY, value TEXT);";

using core::HistoryRecord;
using core::SessionOutcome;
using history_table_test = testing::StateFolderTest;

constexpr std::int64_t DAY_MS = 86'400'000;
// 2026-12-16T00:00:00Z, day 20438.
constexpr std::int64_t DEC_16 = 20'438 * DAY_MS;

HistoryRecord record(std::int64_t startedMs, double elapsed, const char* type, SessionOutcome outcome,
                     int offset = 3600, bool planCompleted = false)
{
    return {startedMs,    startedMs + static_cast<std::int64_t>(elapsed * 1000),
            offset,       type,
            1500,         elapsed,
            outcome,      "classic, \"quoted\"",
            "peace-lily", planCompleted};
}

std::unique_ptr<SqliteKeyValueStore> openHistoryStore(const std::filesystem::path& file)
{
    core::Result<std::unique_ptr<SqliteKeyValueStore>> store = SqliteKeyValueStore::open(file);
    EXPECT_TRUE(store) << (store ? "" : store.error().message);
    return store ? std::move(*store) : nullptr;
}

TEST_F(history_table_test, todays_file_gains_an_empty_history_and_keeps_every_entry_byte_for_byte)
{
    const std::vector<std::vector<std::string>> entries = {
        {"sessions",
         R"({"state":{"sessions":[],"activeSessionIndex":null,"customPresets":[],"preset":"custom"},"version":0})"},
        {"timer-store",
         R"({"state":{"timeLeft":1400,"sessionLength":1500,"type":"focus","status":"paused"},"version":0})"},
    };
    {
        // A file of schema 3, as the program before the history wrote it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
        std::string sql = std::string(SCHEMA_3_TABLES) + "PRAGMA user_version = 3;";
        for (const auto& entry : entries)
            sql += "INSERT INTO entries VALUES('" + entry[0] + "', '" + entry[1] + "');";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto store = openHistoryStore(database());
    ASSERT_TRUE(store);
    HistoryTable history(*store);
    EXPECT_TRUE(history.startedOn(0, 100'000).empty());
    const RawFile after(database());
    EXPECT_EQ(after.userVersion(), SCHEMA_VERSION);
    EXPECT_EQ(after.rows("SELECT key, value FROM entries ORDER BY key;"), entries);
    EXPECT_EQ(
        after.rows("SELECT name FROM sqlite_master WHERE tbl_name = 'history' AND type = 'index' ORDER BY name;"),
        (std::vector<std::vector<std::string>>{{"history_by_day"}, {"history_by_outcome"}, {"history_plans_by_day"}}));
}

TEST_F(history_table_test, records_saved_with_the_entries_are_read_by_local_day_counted_and_cleared)
{
    auto store = openHistoryStore(database());
    ASSERT_TRUE(store);
    HistoryTable history(*store);
    int changes = 0;
    auto counted = history.changed.connect([&changes] { ++changes; });

    // 23:30 local (UTC+1) on the 15th, crossing midnight; two on the 16th; one on the 18th in
    // New York time, which is still the 17th there.
    const std::vector<HistoryRecord> records = {
        record(DEC_16 - 5'400'000, 3600, "focus", SessionOutcome::Completed),
        record(DEC_16 + 3'600'000, 1500, "focus", SessionOutcome::Completed, 3600, true),
        record(DEC_16 + 7'200'000, 3, "focus", SessionOutcome::Skipped),
        record(DEC_16 + 7'300'000, 300, "break", SessionOutcome::Completed),
        record(DEC_16 + 2 * DAY_MS + 3'600'000, 1500, "focus", SessionOutcome::Restarted, -5 * 3600),
    };
    {
        const core::KeyValueStore::Transaction batch(store.get());
        ASSERT_FALSE(store->write("timer-store", "{}"));
        for (const HistoryRecord& r : records)
            (void)store->appendHistory(r);
        EXPECT_EQ(changes, 0) << "nothing is saved before the transaction ends";
    }
    EXPECT_EQ(changes, 1) << "one change for one commit";

    EXPECT_EQ(history.startedOn(20'437, 20'437), std::vector<HistoryRecord>{records[0]});
    EXPECT_EQ(history.startedOn(20'438, 20'438), (std::vector<HistoryRecord>{records[1], records[2], records[3]}));
    EXPECT_EQ(history.startedOn(20'439, 20'439), std::vector<HistoryRecord>{records[4]});
    EXPECT_TRUE(history.startedOn(20'440, 30'000).empty());
    EXPECT_EQ(history.focusStreaks(20'438), (core::Streaks{2, 2}));
    EXPECT_EQ(history.focusStreaks(20'440), (core::Streaks{0, 2})) << "broken by the 19th";
    const core::FocusCounts counts = history.focusCounts();
    EXPECT_EQ(counts.completed, 2);
    EXPECT_EQ(counts.skipped, 1);
    std::vector<HistoryRecord> all;
    history.forEach([&all](const HistoryRecord& r) { all.push_back(r); });
    EXPECT_EQ(all, records);

    // Another copy (the program started again) reads the same.
    auto again = openHistoryStore(database());
    HistoryTable reread(*again);
    EXPECT_EQ(reread.startedOn(0, 100'000).size(), records.size());

    EXPECT_TRUE(history.clear());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(history.startedOn(0, 100'000).empty());
    EXPECT_EQ(history.focusCounts().completed, 0);
    EXPECT_EQ(history.focusCounts().skipped, 0);
    EXPECT_EQ(history.focusStreaks(20'438), core::Streaks{});
    EXPECT_EQ(store->read("timer-store"), "{}") << "the entries stay";

    // Counted afresh after the clearing.
    (void)store->appendHistory(records[1]);
    EXPECT_EQ(history.focusCounts().completed, 1);
    EXPECT_EQ(history.focusStreaks(20'438), (core::Streaks{1, 1}));
}

TEST_F(history_table_test, the_seconds_of_each_day_are_kept_as_the_records_split_at_midnight)
{
    // Across midnight in UTC+1 and in New York, 50 hours of one break, a plan's last session that
    // ended the day after it started, one before 1970, and two that count nothing.
    const std::vector<HistoryRecord> records = {
        record(DEC_16 - 5'400'000, 3600, "focus", SessionOutcome::Completed),
        record(DEC_16 + 2 * DAY_MS - 1'000'000, 1500, "focus", SessionOutcome::Completed, -5 * 3600),
        record(DEC_16 + 3'600'000, 50 * 3600, "break", SessionOutcome::Completed),
        record(DEC_16 + 5 * DAY_MS - 4'200'000, 1500, "focus", SessionOutcome::Completed, 3600, true),
        record(-DAY_MS / 2, 15 * 3600, "focus", SessionOutcome::Skipped, 0, true),
        record(DEC_16, 0, "focus", SessionOutcome::Skipped),
        record(DEC_16, -5, "break", SessionOutcome::Skipped),
    };
    const core::DayRange december{20'430, 20'450};
    const core::DayRange nineteenSixtyNine{-3, 1};
    const auto expectKept = [&](HistoryTable& history, const char* when) {
        for (const core::DayRange range : {december, nineteenSixtyNine}) {
            const std::vector<core::DayTotals> kept = history.dayTotals(range);
            const std::vector<core::DayTotals> split = core::secondsPerDay(records, range);
            ASSERT_EQ(kept.size(), split.size()) << when;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                EXPECT_NEAR(kept[i].focusSeconds, split[i].focusSeconds, 1e-6) << when << " day " << range.first + i;
                EXPECT_NEAR(kept[i].breakSeconds, split[i].breakSeconds, 1e-6) << when << " day " << range.first + i;
            }
            EXPECT_EQ(history.plantsByDay(range), history.core::HistoryReader::plantsByDay(range)) << when;
        }
    };
    {
        auto store = openHistoryStore(database());
        ASSERT_TRUE(store);
        HistoryTable history(*store);
        for (const HistoryRecord& r : records)
            (void)store->appendHistory(r);
        expectKept(history, "added");
        EXPECT_EQ(history.plantsByDay({20'443, 20'443}), std::vector<std::vector<std::string>>{{"peace-lily"}});
    }
    // A file of the version before: its rows' seconds are worked out when it is opened.
    {
        RawFile older(database());
        older.rows("DROP TABLE history_days;");
        older.rows("DROP TRIGGER history_days_added;");
        older.rows("PRAGMA user_version = 5;");
    }
    auto store = openHistoryStore(database());
    ASSERT_TRUE(store);
    HistoryTable history(*store);
    expectKept(history, "migrated");
    EXPECT_TRUE(history.clear());
    EXPECT_EQ(history.dayTotals(december), std::vector<core::DayTotals>(december.size()));
}

// A focus session that started at local noon on `day` (UTC+1).
HistoryRecord onDay(core::LocalDay day, const char* type = "focus", SessionOutcome outcome = SessionOutcome::Completed)
{
    return record(day * DAY_MS + 11 * 3'600'000, 1500, type, outcome);
}

// What the page would work out from every record: the streaks of the days with a completed focus
// session, and the counts.
core::Streaks streaksFromAll(const std::vector<HistoryRecord>& records, core::LocalDay today)
{
    std::vector<core::LocalDay> days;
    for (const HistoryRecord& r : records) {
        if (r.type == "focus" && r.outcome == SessionOutcome::Completed)
            days.push_back(core::startDayOf(r));
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return core::streaksOf(days, today);
}

core::FocusCounts countsFromAll(const std::vector<HistoryRecord>& records)
{
    core::FocusCounts counts;
    for (const HistoryRecord& r : records) {
        if (r.type != "focus")
            continue;
        counts.completed += r.outcome == SessionOutcome::Completed ? 1 : 0;
        counts.skipped += r.outcome == SessionOutcome::Skipped ? 1 : 0;
    }
    return counts;
}

TEST_F(history_table_test, the_streaks_and_counts_the_file_keeps_match_all_the_records_in_whatever_order_they_came)
{
    constexpr core::LocalDay t = 20'438;
    struct Case {
        const char* name;
        std::vector<core::LocalDay> days;  // of completed focus sessions, in the order they are saved
        core::LocalDay today;
    };
    const Case cases[] = {
        {"in_order", {t - 6, t - 5, t - 4, t - 2, t - 1}, t},
        {"newest_first", {t - 1, t - 2, t - 4, t - 5, t - 6}, t},
        {"a_day_that_joins_two_runs", {t - 5, t - 4, t - 2, t - 1, t - 3}, t},
        {"a_day_before_and_a_day_after_a_run", {t - 3, t - 4, t - 2}, t - 2},
        {"the_same_day_again", {t - 1, t - 1, t, t}, t},
        {"far_apart", {t - 9'000, t - 900, t - 90}, t},
        {"around_1970", {1, -1, 0, -3, -2}, 1},
        {"today_still_without_one", {t - 3, t - 2, t - 1}, t},
        {"past_today_after_a_clock_change", {t + 1, t - 1, t}, t},
        {"a_longer_run_long_ago", {t - 20, t - 19, t - 18, t - 17, t}, t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        auto store = openHistoryStore(database());
        ASSERT_TRUE(store);
        HistoryTable history(*store);
        std::vector<HistoryRecord> saved;
        for (const core::LocalDay day : c.days) {
            saved.push_back(onDay(day));
            // Neither a break nor a skipped or restarted focus session fills a gap.
            saved.push_back(onDay(day + 1, "break"));
            saved.push_back(onDay(day - 1, "focus", SessionOutcome::Skipped));
            saved.push_back(onDay(day + 1, "focus", SessionOutcome::Restarted));
        }
        // Some in one commit, the rest one by one.
        {
            const core::KeyValueStore::Transaction batch(store.get());
            for (std::size_t i = 0; i < saved.size() / 2; ++i)
                (void)store->appendHistory(saved[i]);
        }
        for (std::size_t i = saved.size() / 2; i < saved.size(); ++i)
            (void)store->appendHistory(saved[i]);

        EXPECT_EQ(history.focusStreaks(c.today), streaksFromAll(saved, c.today));
        const core::FocusCounts counts = history.focusCounts();
        EXPECT_EQ(counts.completed, countsFromAll(saved).completed);
        EXPECT_EQ(counts.skipped, countsFromAll(saved).skipped);
    }
}

TEST_F(history_table_test, a_history_saved_before_the_kept_figures_gets_them_from_its_rows)
{
    constexpr core::LocalDay t = 20'438;
    std::vector<HistoryRecord> saved;
    for (const core::LocalDay day : {t - 10, t - 9, t - 8, t - 3, t - 1, t - 1})
        saved.push_back(onDay(day));
    saved.push_back(onDay(t - 2, "focus", SessionOutcome::Skipped));
    saved.push_back(onDay(t - 2, "break"));
    std::vector<std::vector<std::string>> rows;
    {
        // A file of schema 4, as the program that first kept the history wrote it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
        std::string sql = std::string(SCHEMA_3_TABLES)
            + "CREATE TABLE history(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL,"
              " ended_ms INTEGER NOT NULL, utc_offset INTEGER NOT NULL, day INTEGER NOT NULL,"
              " type TEXT NOT NULL, planned_seconds REAL NOT NULL, elapsed_seconds REAL NOT NULL,"
              " outcome TEXT NOT NULL, preset TEXT NOT NULL, plant TEXT NOT NULL,"
              " plan_completed INTEGER NOT NULL);"
              "CREATE INDEX history_by_day ON history(day);"
              "CREATE INDEX history_by_outcome ON history(type, outcome, day);"
              "PRAGMA user_version = 4;";
        for (const HistoryRecord& r : saved) {
            sql += "INSERT INTO history(started_ms, ended_ms, utc_offset, day, type, planned_seconds,"
                   " elapsed_seconds, outcome, preset, plant, plan_completed) VALUES("
                + std::to_string(r.startedMs) + ", " + std::to_string(r.endedMs) + ", "
                + std::to_string(r.utcOffsetSeconds) + ", " + std::to_string(core::startDayOf(r)) + ", '" + r.type
                + "', 1500, 1500, '" + std::string(core::toString(r.outcome)) + "', 'classic', 'peace-lily', 0);";
        }
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        rows = RawFile(database()).rows("SELECT * FROM history ORDER BY id;");
    }
    auto store = openHistoryStore(database());
    ASSERT_TRUE(store);
    HistoryTable history(*store);
    EXPECT_EQ(history.focusStreaks(t), (core::Streaks{1, 3}));
    EXPECT_EQ(history.focusCounts().completed, 6);
    EXPECT_EQ(history.focusCounts().skipped, 1);
    EXPECT_EQ(RawFile(database()).rows("SELECT * FROM history ORDER BY id;"), rows) << "the rows stay as they were";

    // And keeps them from then on.
    (void)store->appendHistory(onDay(t));
    (void)store->appendHistory(onDay(t - 2));
    EXPECT_EQ(history.focusStreaks(t), (core::Streaks{4, 4}));
    EXPECT_EQ(history.focusCounts().completed, 8);
}

TEST_F(history_table_test, a_locked_file_keeps_the_record_pending_with_its_entries_and_saves_both_at_once)
{
    auto store = openHistoryStore(database());
    ASSERT_TRUE(store);
    HistoryTable history(*store);
    {
        const RawFile other(database());
        other.rows("BEGIN IMMEDIATE;");
        {
            const core::KeyValueStore::Transaction batch(store.get());
            (void)store->write("timer-store", "ended");
            (void)store->appendHistory(record(DEC_16, 60, "focus", SessionOutcome::Completed));
        }
        EXPECT_TRUE(store->hasPending());
        EXPECT_TRUE(history.startedOn(0, 100'000).empty());
        EXPECT_FALSE(history.clear()) << "the file is locked";
        other.rows("ROLLBACK;");
    }
    EXPECT_TRUE(store->flushPending());
    EXPECT_EQ(history.startedOn(0, 100'000).size(), 1u);
    EXPECT_EQ(store->read("timer-store"), "ended");
    EXPECT_TRUE(store->flushPending());
    EXPECT_EQ(history.startedOn(0, 100'000).size(), 1u) << "saved once";
}

}  // namespace
}  // namespace budtick::storage
