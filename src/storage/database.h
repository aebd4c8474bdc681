#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace budtick::storage {

/// The file everything the program keeps lives in, inside the data folder.
inline constexpr std::string_view STATE_DATABASE_FILE = "state.sqlite3";

/// The schema this build writes (`PRAGMA user_version`). Each version adds to the one before it
/// and never changes what an older one wrote, so that an older program still reads the tables it
/// knows. Version 0 is a file from before the number was kept.
///   1  entries(key, value): the stores' entries, text stored byte for byte
///   2  usage_events(seq, uuid, body), usage_identity(key, value): the usage-event queue
///   3  usage_events.claim, usage_events.claimed_at: which running copy sends a queued event
///   4  history(…): the focus history, one row per ended session
///   5  history_counts(type, outcome, count), history_focus_runs(first_day, last_day): the
///      history's counts and streaks, kept by triggers as rows are added
inline constexpr int SCHEMA_VERSION = 6;

/// One prepared statement, finalised with its owner. Texts are bound as texts (an empty text
/// stays an empty text, never NULL) and read back byte for byte.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, std::string_view text);
    void bindInteger(int index, std::int64_t value);
    void bindReal(int index, double value);
    /// Runs the statement to its end, calling `row` for each row; then makes it ready for the next
    /// use. The error names what failed.
    core::Result<void> run(const std::function<void(const Statement&)>& row);
    core::Result<void> run();
    /// The text in `column` of the current row (inside a `run` callback).
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] double real(int column) const;

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

/// A connection to the state database, opened the one way the program opens it: WAL journal,
/// synchronous=NORMAL (a commit survives a killed process; only a power cut can drop the newest,
/// and it never corrupts the file), a busy timeout for a lock another connection holds, and the
/// schema brought up to `SCHEMA_VERSION` in one transaction.
///
/// A file written by a newer program (a higher schema version) is opened read-only: the tables
/// this build knows are read, nothing is written, and one warning per process says so.
class Database {
public:
    struct Options {
        int busyTimeoutMs = 50;
        bool createFolder = false;  // create the file's folder when it is missing
        // Only to read what is there, from a file that must exist: nothing is created, migrated
        // or written.
        bool readOnly = false;
    };

    [[nodiscard]] static core::Result<Database> open(const std::filesystem::path& file, Options options);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    /// A statement kept for repeated use.
    [[nodiscard]] core::Result<Statement> prepare(std::string_view sql);
    /// Runs statements that return no rows.
    core::Result<void> exec(const char* sql);
    /// Runs `work` inside BEGIN IMMEDIATE … COMMIT; rolls back when it or the commit fails.
    template <typename Work> core::Result<void> transaction(Work&& work);

    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }
    [[nodiscard]] int schemaVersion() const { return m_schemaVersion; }

private:
    [[nodiscard]] core::Error error(std::string_view what) const;
    Database(sqlite3* db, std::filesystem::path file);
    core::Result<void> configure(const Options& options);
    core::Result<void> migrate();
    core::Result<void> begin();
    core::Result<void> commit();
    void rollback();
    // Runs one of the transaction's statements, prepared at its first use and kept: a save on
    // every tick need not parse them again.
    core::Result<void> runKept(sqlite3_stmt*& kept, std::string_view sql);
    void finalizeKept();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
    std::filesystem::path m_file;
    int m_schemaVersion = 0;
    bool m_readOnly = false;
};

template <typename Work> core::Result<void> Database::transaction(Work&& work)
{
    if (core::Result<void> begun = begin(); !begun)
        return begun;
    core::Result<void> done = work();
    if (!done) {
        rollback();
        return done;
    }
    return commit();
}

}  // namespace budtick::storage
