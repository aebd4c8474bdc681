#include "storage/sqlite_key_value_store.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/database.h"
#include "storage/raw_file.h"
#include "support/fakes.h"
#include "support/store_fixture.h"

namespace budtick::storage {
namespace {

namespace fs = std::filesystem;
using core::KeyValueStore;
using core::Result;
namespace log = core::log;

class sqlite_key_value_store_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep test processes running side by side out of each
        // other's database. A parameterised name contains a slash, as in ".../reader", so the path
        // may be nested, which `create_directories` copes with.
        m_dir = fs::temp_directory_path()
            / ("budtick-kv-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path file() const { return m_dir / STATE_DATABASE_FILE; }

    fs::path m_dir;
};

// Records the store's own message and returns null on failure, since the ASSERT macros cannot be
// used in a function that returns a value. Callers must therefore assert the pointer before using
// it.
std::unique_ptr<SqliteKeyValueStore> openStore(const fs::path& file)
{
    Result<std::unique_ptr<SqliteKeyValueStore>> store = SqliteKeyValueStore::open(file);
    if (!store) {
        ADD_FAILURE() << store.error().message;
        return nullptr;
    }
    return std::move(*store);
}

// Returns the first column of the first row, read over its own read-only connection, so it sees
// only committed data and none of the store's pending values. A failed statement or an empty
// result gives "".
std::string queryText(const fs::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The statement has to go before the connection, because `sqlite3_close` refuses to close
    // while a statement is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

int sqlite3_exec_text(const fs::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

TEST_F(sqlite_key_value_store_test, writes_replace_and_read_back_in_a_wal_database_with_the_entries_table)
{
    auto store = openStore(file());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->read("mode"), std::nullopt);
    EXPECT_TRUE(store->write("mode", "light"));
    EXPECT_TRUE(store->write("mode", "dark"));
    // An empty value must stay distinct from a missing key: it reads back as "", where an unknown
    // key gives nullopt.
    EXPECT_TRUE(store->write("empty", ""));
    EXPECT_TRUE(store->write("text", "25/5 \u2014 \"quoted\"\n"));
    EXPECT_EQ(store->read("mode"), "dark");
    EXPECT_EQ(store->read("empty"), "");
    EXPECT_EQ(store->read("text"), "25/5 \u2014 \"quoted\"\n");

    // WAL mode is recorded in the database file, so this separate connection reports it too.
    EXPECT_EQ(queryText(file(), "PRAGMA journal_mode;"), "wal");
    EXPECT_EQ(queryText(file(), "SELECT sql FROM sqlite_master WHERE name = 'entries';"),
              "CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT NOT NULL)");

    // A second handle (another running copy) sees committed writes at once.
    auto other = openStore(file());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->read("mode"), "dark");
}

TEST_F(sqlite_key_value_store_test, a_store_opened_for_reading_reads_what_a_running_copy_saved_and_changes_nothing)
{
    EXPECT_FALSE(SqliteKeyValueStore::openForReading(file())) << "a missing file is not made";
    EXPECT_FALSE(fs::exists(file()));

    auto running = openStore(file());
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->write("sessions", "{\"plan\":1}"));
    // An older file: reading it must not bring its schema up to date.
    ASSERT_EQ(sqlite3_exec_text(file(), "PRAGMA user_version = 1;"), SQLITE_OK);

    auto reader = SqliteKeyValueStore::openForReading(file());
    ASSERT_TRUE(reader) << reader.error().message;
    EXPECT_EQ((*reader)->read("sessions"), "{\"plan\":1}");
    ASSERT_TRUE(running->write("sessions", "{\"plan\":2}"));
    EXPECT_EQ((*reader)->read("sessions"), "{\"plan\":2}") << "what the running copy saves since";

    EXPECT_FALSE((*reader)->write("sessions", "{\"plan\":3}"));
    reader->reset();
    EXPECT_EQ(queryText(file(), "SELECT value FROM entries WHERE key = 'sessions';"), "{\"plan\":2}");
    EXPECT_EQ(queryText(file(), "PRAGMA user_version;"), "1");
}

TEST_F(sqlite_key_value_store_test, an_unopenable_file_is_reported)
{
    // SQLite can create a missing database file but not the folder above it.
    const auto store = SqliteKeyValueStore::open(m_dir / "missing-folder" / "state.sqlite3");
    ASSERT_FALSE(store);
    EXPECT_NE(store.error().message.find("cannot open"), std::string::npos) << store.error().message;
}

TEST_F(sqlite_key_value_store_test, a_process_killed_right_after_a_write_loses_nothing_it_wrote)
{
    // The child sends one byte down this pipe for each pair of writes the store has confirmed,
    // which tells the parent how much must survive the kill.
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        auto opened = SqliteKeyValueStore::open(file());
        std::unique_ptr<SqliteKeyValueStore> store = opened ? std::move(*opened) : nullptr;
        // A null store skips the loop and exits with 4. Otherwise the child writes until it is
        // killed or a step fails, and it leaves through `_exit` so that it does not run the exit
        // handlers inherited from the test program.
        for (int i = 0; store; ++i) {
            if (!store->write("timer-store", std::to_string(i)) || !store->write("k" + std::to_string(i), "v"))
                ::_exit(2);
            // Sent only after both writes returned true, so byte number i + 1 vouches for "k<i>"
            // and for a "timer-store" value of at least i.
            const char ack = 'w';
            if (::write(acks[1], &ack, 1) != 1)
                ::_exit(3);
        }
        ::_exit(4);
    }
    ::close(acks[1]);
    int acknowledged = 0;
    char ack = 0;
    // If the child dies early, `read` returns 0 and the loop ends. That works only because the
    // parent has already closed its own copy of the write end.
    while (acknowledged < 200 && ::read(acks[0], &ack, 1) == 1)
        ++acknowledged;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(acks[0]);
    // An exit code of 2, 3 or 4 instead of a signal means a write, an acknowledgement or the
    // opening failed in the child.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer died on its own";
    ASSERT_EQ(acknowledged, 200);

    auto store = openStore(file());
    ASSERT_TRUE(store);
    const int last = std::stoi(store->read("timer-store").value_or("-1"));
    // The child may have got further before the signal arrived, so 199 is a lower bound. A missing
    // key becomes -1 and fails here.
    EXPECT_GE(last, acknowledged - 1);
    for (int i = 0; i < acknowledged; ++i)
        ASSERT_EQ(store->read("k" + std::to_string(i)), "v") << i;
}

// A second connection, as another running copy of the program would hold one.
class OtherConnection {
public:
    explicit OtherConnection(const fs::path& file)
    {
        // Opened without the create flag, so the store must have made the file first.
        sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Closing also rolls back a transaction that is still open, which releases its lock.
    ~OtherConnection() { sqlite3_close(m_db); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    [[nodiscard]] bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* m_db = nullptr;
};

TEST_F(sqlite_key_value_store_test, a_locked_database_keeps_changes_pending_and_saves_the_newest_once_released)
{
    auto store = openStore(file());
    ASSERT_TRUE(store);
    auto ticks = std::make_shared<testing::FakeTickSource>();
    store->retryPendingWith(ticks);
    ASSERT_TRUE(store->write("mode", "light"));

    OtherConnection other(file());
    // In WAL mode this shuts out other writers but not readers, which is why `queryText` can still
    // fetch the committed "light" below.
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE;"));
    testing::LogCapture log;
    // Each write gives up after a short wait instead of stalling the window.
    EXPECT_FALSE(store->write("mode", "dark"));
    EXPECT_FALSE(store->write("themeKey", "MOSS"));
    EXPECT_FALSE(store->write("mode", "dark2"));
    EXPECT_TRUE(store->hasPending());
    EXPECT_EQ(store->read("mode"), "dark2") << "reads see the pending text";
    EXPECT_EQ(queryText(file(), "SELECT value FROM entries WHERE key = 'mode';"), "light");
    // Three failed writes share a single timer.
    EXPECT_EQ(ticks->runningCount(), 1) << "a retry is scheduled";
    ticks->fire();  // still locked: stays pending, says nothing more
    EXPECT_TRUE(store->hasPending());
    // Four attempts have failed by now, three writes and one tick, yet only the first may log a
    // warning.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, log::Level::Warning);
    EXPECT_NE(log.lines[0].text.find("database is locked"), std::string::npos) << log.lines[0].text;

    ASSERT_TRUE(other.exec("ROLLBACK;"));
    // One tick saves both pending keys and then stops the timer. For "mode" only "dark2" is
    // written, as it replaced "dark" while pending.
    ticks->fire();
    EXPECT_FALSE(store->hasPending());
    EXPECT_EQ(ticks->runningCount(), 0) << "nothing left to retry";
    EXPECT_EQ(queryText(file(), "SELECT value FROM entries WHERE key = 'mode';"), "dark2");
    EXPECT_EQ(queryText(file(), "SELECT value FROM entries WHERE key = 'themeKey';"), "MOSS");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].level, log::Level::Info);

    // The next write also takes what is pending with it.
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE;"));
    EXPECT_FALSE(store->write("mode", "a"));
    ASSERT_TRUE(other.exec("COMMIT;"));
    // No tick is fired here: this write alone must carry the pending "mode" into the file.
    EXPECT_TRUE(store->write("themeKey", "SEPIA_SUNSET"));
    EXPECT_EQ(queryText(file(), "SELECT group_concat(key || '=' || value, ',') FROM entries;"),
              "mode=a,themeKey=SEPIA_SUNSET");
}

TEST_F(sqlite_key_value_store_test, a_database_that_cannot_be_opened_at_first_is_opened_at_a_later_save)
{
    // A file where the folder should be: neither the folder nor the database can be made.
    const fs::path folder = m_dir / "com.budtick";
    {
        std::ofstream(folder) << "in the way";
    }
    testing::LogCapture log;
    // Unlike `open`, this hands back a usable store even when the file cannot be opened; values
    // are kept in memory until it can.
    auto store = SqliteKeyValueStore::openWhenPossible(folder / STATE_DATABASE_FILE);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->isOpen());
    EXPECT_EQ(store->read("sessions"), std::nullopt);
    auto ticks = std::make_shared<testing::FakeTickSource>();
    store->retryPendingWith(ticks);
    EXPECT_FALSE(store->write("sessions", "{}"));
    EXPECT_EQ(store->read("sessions"), "{}");
    ticks->fire();
    ASSERT_EQ(log.lines.size(), 1u) << "one warning, not one per attempt";
    EXPECT_NE(log.lines[0].text.find("not available"), std::string::npos) << log.lines[0].text;

    fs::remove(folder);
    // With the obstacle gone, this tick creates the folder and the database and saves the value
    // written earlier.
    ticks->fire();
    EXPECT_TRUE(store->isOpen());
    EXPECT_FALSE(store->hasPending());
    EXPECT_EQ(queryText(folder / STATE_DATABASE_FILE, "SELECT value FROM entries WHERE key = 'sessions';"), "{}");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].level, log::Level::Info);
}

// Another process holding the file at the start: an exclusive lock, or a reader of a file still
// in rollback-journal mode (the switch to WAL needs the file to itself).
struct HeldLock {
    const char* name;
    // Switches the file back from WAL before the lock is taken.
    bool rollbackJournal;
    // Leaves a transaction open, so the lock lasts as long as the holder's connection.
    const char* sql;

    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
    // bytes of the struct.
    friend void PrintTo(const HeldLock& lock, std::ostream* out) { *out << lock.name; }
};

class sqlite_key_value_store_held_test : public sqlite_key_value_store_test,
                                         public ::testing::WithParamInterface<HeldLock> {};

TEST_P(sqlite_key_value_store_held_test, a_store_held_at_the_start_is_loaded_once_free_and_keeps_the_users_values)
{
    testing::StoreFixture f;
    {
        // Seeds the file with a user's values. Everything is closed at the end of the block, which
        // leaves the file free for the holder to change its journal mode and lock it.
        auto store = openStore(file());
        ASSERT_TRUE(store);
        core::Stores s(core::StoreServices{store.get(), f.events, f.clock, f.ticks, f.alarms, f.plants});
        s.settings.setVolume(30);
        s.settings.setAutoplay();
        s.timer.setTimer(600, "focus");
        // Declared last, so it is destroyed first and commits both theme keys while the store
        // still exists. Inside it `write` returns false, hence the ignored results.
        const KeyValueStore::Transaction theme(store.get());
        (void)store->write("themeKey", "SAKURA");
        (void)store->write("mode", "dark");
    }
    std::optional<RawFile> holder(file());
    if (GetParam().rollbackJournal)
        holder->exec("PRAGMA journal_mode=DELETE;");
    holder->exec(GetParam().sql);

    testing::LogCapture log;
    auto store = SqliteKeyValueStore::openWhenPossible(file());
    ASSERT_TRUE(store->waitsToOpen());
    auto retries = std::make_shared<testing::FakeTickSource>();
    store->retryPendingWith(retries);
    core::Stores s(core::StoreServices{store.get(), f.events, f.clock, f.ticks, f.alarms, f.plants});
    // This and the theme write below happen before the stored values could be read, so neither may
    // replace them: the file must still hold the 600-second timer and "SAKURA" at the end.
    s.timer.clearTimer();  // as the timer page does with an empty plan
    (void)store->write("themeKey", "DEFAULT");
    // The lock is still held, so this attempt must leave the store waiting.
    retries->fire();
    EXPECT_TRUE(store->waitsToOpen());

    holder.reset();
    retries->fire();
    ASSERT_FALSE(store->waitsToOpen());
    // The saved settings must combine this change with the stored volume of 30 and autoplay, which
    // proves they were loaded before the press was saved.
    s.settings.setMuted();  // the user's first press once it is free

    const RawFile after(file());
    const auto entry = [&](const char* key) {
        return after.rows(("SELECT value FROM entries WHERE key = '" + std::string(key) + "';").c_str()).at(0).at(0);
    };
    EXPECT_EQ(entry("themeKey"), "SAKURA");
    EXPECT_EQ(entry("mode"), "dark");
    const std::string settings = entry("settings");
    EXPECT_NE(settings.find(R"("volume":30)"), std::string::npos) << settings;
    EXPECT_NE(settings.find(R"("muted":true,"autoplay":true)"), std::string::npos) << settings;
    EXPECT_EQ(entry("timer-store"),
              R"({"state":{"timeLeft":600,"sessionLength":600,"type":"focus","status":"idle"},"version":0})");
    // The running timer store must have taken over the stored value too, not just left the file
    // alone.
    EXPECT_EQ(s.timer.timeLeft(), 600);
}

// `BEGIN EXCLUSIVE` alone would still let others read a WAL database, so the first case also sets
// the exclusive locking mode. In the second, a plain `BEGIN` takes no lock; the SELECT takes the
// read lock, which lasts until the transaction ends.
INSTANTIATE_TEST_SUITE_P(locks, sqlite_key_value_store_held_test,
                         ::testing::Values(HeldLock{"exclusive", false,
                                                    "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"},
                                           HeldLock{"reader", true, "BEGIN; SELECT count(*) FROM entries;"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(sqlite_key_value_store_test, writes_in_a_transaction_are_committed_together_when_the_outermost_ends)
{
    auto store = openStore(file());
    ASSERT_TRUE(store);
    {
        const KeyValueStore::Transaction outer(store.get());
        // False here means not saved yet, not that the value was lost.
        EXPECT_FALSE(store->write("sessions", "s1"));
        {
            const KeyValueStore::Transaction inner(store.get());
            EXPECT_FALSE(store->write("timer-store", "t1"));
        }
        // The inner transaction has ended, but the outer one still holds everything back. This
        // value replaces "t1", which never reaches the file.
        EXPECT_FALSE(store->write("timer-store", "t2"));
        EXPECT_EQ(store->read("timer-store"), "t2");
        EXPECT_EQ(queryText(file(), "SELECT count(*) FROM entries;"), "0") << "nothing is saved halfway";
    }
    EXPECT_FALSE(store->hasPending());
    EXPECT_EQ(queryText(file(), "SELECT group_concat(key || '=' || value, ',') FROM entries;"),
              "sessions=s1,timer-store=t2");

    const KeyValueStore::Transaction none(nullptr);  // without a store it does nothing
}

}  // namespace
}  // namespace budtick::storage
