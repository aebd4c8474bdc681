#include "core/key_value_store.h"

#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace budtick::core {
namespace {

namespace fs = std::filesystem;

class key_value_store_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("budtick-kv-" + std::to_string(::getpid()) + "-"
                                             + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path file() const { return m_dir / STATE_DATABASE_FILE; }

    fs::path m_dir;
};

std::string queryText(const fs::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

TEST_F(key_value_store_test, writes_replace_and_read_back_in_a_wal_database_with_the_entries_table)
{
    auto store = SqliteKeyValueStore::open(file());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->read("mode"), std::nullopt);
    EXPECT_TRUE(store->write("mode", "light"));
    EXPECT_TRUE(store->write("mode", "dark"));
    EXPECT_TRUE(store->write("empty", ""));
    EXPECT_TRUE(store->write("text", "25/5 \u2014 \"quoted\"\n"));
    EXPECT_EQ(store->read("mode"), "dark");
    EXPECT_EQ(store->read("empty"), "");
    EXPECT_EQ(store->read("text"), "25/5 \u2014 \"quoted\"\n");

    EXPECT_EQ(queryText(file(), "PRAGMA journal_mode;"), "wal");
    EXPECT_EQ(queryText(file(), "SELECT sql FROM sqlite_master WHERE name = 'entries';"),
              "CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT NOT NULL)");

    // A second handle (another running copy) sees committed writes at once.
    auto other = SqliteKeyValueStore::open(file());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->read("mode"), "dark");
}

TEST_F(key_value_store_test, an_unopenable_file_is_reported)
{
    std::string error;
    EXPECT_EQ(SqliteKeyValueStore::open(m_dir / "missing-folder" / "state.sqlite3", &error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST_F(key_value_store_test, a_process_killed_right_after_a_write_loses_nothing_it_wrote)
{
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        auto store = SqliteKeyValueStore::open(file());
        for (int i = 0; store; ++i) {
            if (!store->write("timer-store", std::to_string(i)) || !store->write("k" + std::to_string(i), "v"))
                ::_exit(2);
            const char ack = 'w';
            if (::write(acks[1], &ack, 1) != 1)
                ::_exit(3);
        }
        ::_exit(4);
    }
    ::close(acks[1]);
    int acknowledged = 0;
    char ack = 0;
    while (acknowledged < 200 && ::read(acks[0], &ack, 1) == 1)
        ++acknowledged;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(acks[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer died on its own";
    ASSERT_EQ(acknowledged, 200);

    auto store = SqliteKeyValueStore::open(file());
    ASSERT_TRUE(store);
    const int last = std::stoi(store->read("timer-store").value_or("-1"));
    EXPECT_GE(last, acknowledged - 1);
    for (int i = 0; i < acknowledged; ++i)
        ASSERT_EQ(store->read("k" + std::to_string(i)), "v") << i;
}

}  // namespace
}  // namespace budtick::core
