#include "storage/database.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage/event_queue.h"
#include "storage/raw_file.h"
#include "storage/sqlite_key_value_store.h"
#include "support/fakes.h"
#include "support/state_folder_test.h"

namespace budtick::storage {
namespace {

namespace fs = std::filesystem;
using database_test = testing::StateFolderTest;

// A state.sqlite3 written by version 0.3.2, the last that kept no schema version: a plan, a timer
// in the middle of a session, settings, custom presets, a theme, and queued usage events.
const fs::path FIXTURE = fs::path(BUDTICK_FIXTURES_DIR) / "storage" / "state-0.3.2.sqlite3";

TEST_F(database_test, a_file_from_before_the_schema_version_is_migrated_and_keeps_every_byte)
{
    // Opening migrates the file in place, so the test works on a copy and the fixture keeps its
    // old form. copy_file throws when the target exists, so nothing may create database() earlier.
    fs::copy_file(FIXTURE, database());
    std::vector<std::vector<std::string>> entries;
    std::vector<std::vector<std::string>> events;
    std::vector<std::vector<std::string>> identity;
    {
        // Read through SQLite alone, since the storage classes would migrate the file before its
        // old state could be recorded.
        const RawFile before(database());
        ASSERT_EQ(before.userVersion(), 0);
        entries = before.rows("SELECT key, value FROM entries ORDER BY key;");
        events = before.rows("SELECT seq, uuid, body FROM usage_events ORDER BY seq;");
        identity = before.rows("SELECT key, value FROM usage_identity ORDER BY key;");
    }
    // Without rows to start with, the comparisons below would hold for empty lists and prove
    // nothing.
    ASSERT_GE(entries.size(), 4U);
    ASSERT_FALSE(events.empty());

    {
        core::Result<std::unique_ptr<SqliteKeyValueStore>> store = SqliteKeyValueStore::open(database());
        ASSERT_TRUE(store) << store.error().message;
        for (const auto& row : entries)
            EXPECT_EQ((*store)->read(row[0]), row[1]) << row[0];
        // Opened while the store is still open on the same file, so both have to work side by
        // side.
        core::Result<std::unique_ptr<EventQueue>> queue = EventQueue::open(database());
        ASSERT_TRUE(queue) << queue.error().message;
        EXPECT_EQ((*queue)->size(), events.size());
    }

    const RawFile after(database());
    EXPECT_EQ(after.userVersion(), SCHEMA_VERSION);
    EXPECT_EQ(after.rows("SELECT key, value FROM entries ORDER BY key;"), entries);
    EXPECT_EQ(after.rows("SELECT seq, uuid, body FROM usage_events ORDER BY seq;"), events);
    EXPECT_EQ(after.rows("SELECT key, value FROM usage_identity ORDER BY key;"), identity);
    // SQLite records WAL mode in the file itself, so this new connection reports it without having
    // asked for it.
    EXPECT_EQ(after.rows("PRAGMA journal_mode;").at(0).at(0), "wal");
}

TEST_F(database_test, a_new_file_gets_every_table_and_the_current_version)
{
    {
        core::Result<Database> db = Database::open(database(), {});
        ASSERT_TRUE(db) << db.error().message;
        EXPECT_EQ(db->schemaVersion(), SCHEMA_VERSION);
        EXPECT_FALSE(db->isReadOnly());
    }
    const RawFile file(database());
    EXPECT_EQ(file.userVersion(), SCHEMA_VERSION);
    EXPECT_EQ(file.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                        "ORDER BY name;"),
              (std::vector<std::vector<std::string>>{{"entries"},
                                                     {"history"},
                                                     {"history_counts"},
                                                     {"history_day_steps"},
                                                     {"history_days"},
                                                     {"history_focus_runs"},
                                                     {"usage_events"},
                                                     {"usage_identity"}}));
    // Opening again migrates nothing and changes nothing.
    ASSERT_TRUE(Database::open(database(), {}));
    EXPECT_EQ(file.userVersion(), SCHEMA_VERSION);
}

TEST_F(database_test, a_file_from_a_newer_version_is_read_and_never_written_with_one_warning)
{
    {
        // Starts as an ordinary file of the current version, holding one entry whose value can be
        // told apart from the later change: volume 30 against 50.
        core::Result<std::unique_ptr<SqliteKeyValueStore>> store = SqliteKeyValueStore::open(database());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->write("settings", "{\"volume\":30}"));
    }
    const int newer = SCHEMA_VERSION + 1;
    {
        const RawFile file(database());
        file.exec(("PRAGMA user_version=" + std::to_string(newer) + ";").c_str());
        file.exec("CREATE TABLE later(x);");
    }

    // Capturing starts after the setup, so the count below covers just the openings of the newer
    // file.
    const testing::LogCapture log;
    {
        std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::openWhenPossible(database());
        ASSERT_TRUE(store->isOpen());
        EXPECT_EQ(store->read("settings"), "{\"volume\":30}");
        // The write reports failure because nothing reaches the disk, yet the store answers later
        // reads with the new value: 50 here, while the file still says 30.
        EXPECT_FALSE(store->write("settings", "{\"volume\":50}"));
        EXPECT_EQ(store->read("settings"), "{\"volume\":50}") << "the change is kept in memory";
        EXPECT_FALSE(EventQueue::open(database())) << "the queue then lives in memory";
        core::Result<Database> again = Database::open(database(), {});
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->isReadOnly());
        EXPECT_EQ(again->schemaVersion(), newer);
    }
    // The store, the queue and the plain Database each opened the file above, so one line means
    // the warning is not repeated for each of them.
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_EQ(log.lines[0].level, core::log::Level::Warning);
    EXPECT_EQ(log.lines[0].category, "budtick.storage") << log.lines[0].text;

    const RawFile file(database());
    EXPECT_EQ(file.userVersion(), newer);
    EXPECT_EQ(file.rows("SELECT value FROM entries WHERE key = 'settings';").at(0).at(0), "{\"volume\":30}");
}

}  // namespace
}  // namespace budtick::storage
