#include "database.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <system_error>
#include <utility>

#include <sqlite3.h>

#include "core/log.h"
#include "log_category.h"

namespace budtick::storage {
namespace {

// The pieces of the rows of `rows` (type, ended_ms, utc_offset, elapsed_seconds) on each local
// day: (focus, day, part in ms). The span starts on the day of its start, rounded down also
// before 1970; each step of history_day_steps is a day further on, while the span reaches it.
#define HISTORY_DAY_PIECES(rows)                                                                                           \
    "SELECT focus, first + n AS day, MIN(finish, (first + n + 1) * 86400000.0) - MAX(start, (first + n) * 86400000.0)"     \
    " AS part FROM (SELECT focus, start, finish, CAST(start / 86400000.0 AS INTEGER) - (start < 0 AND start / 86400000.0"  \
    " <> CAST(start / 86400000.0 AS INTEGER)) AS first FROM (SELECT type = 'focus' AS focus, ended_ms + utc_offset *"      \
    " 1000.0 - MIN(elapsed_seconds * 1000.0, 31622400000.0) AS start, ended_ms + utc_offset * 1000.0 AS finish FROM " rows \
    " WHERE elapsed_seconds > 0 AND elapsed_seconds < 1e308 AND ABS(ended_ms) <= 1e15)) JOIN history_day_steps"            \
    " WHERE n <= CAST((finish - first * 86400000.0) / 86400000.0 AS INTEGER) AND (first + n) * 86400000.0 < finish"

// The steps from each version to the next, in order: kMigrations[n] takes a file from version n
// to n + 1. IF NOT EXISTS, because files from before the version was kept (version 0) may hold
// any of these tables already, with their rows, which stay as they are.
constexpr std::array<const char*, SCHEMA_VERSION> kMigrations = {
    // 0 → 1: the stores' entries
    "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
    // 1 → 2: the usage-event queue and the anonymous identity
    "CREATE TABLE IF NOT EXISTS usage_events(seq INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT UNIQUE, body TEXT);"
    "CREATE TABLE IF NOT EXISTS usage_identity(key TEXT PRIMARY KEY, value TEXT);",
    // 2 → 3: queued events claimed by the copy that sends them (NULL: free), and since when
    "ALTER TABLE usage_events ADD COLUMN claim TEXT;"
    "ALTER TABLE usage_events ADD COLUMN claimed_at INTEGER;",
    // 3 → 4: the focus history, one row per ended session; `day` is the local day it started on
    // (in its own offset), which the pages read by; (type, outcome, day) answers the counts and
    // the days of the streaks from the index alone
    "CREATE TABLE IF NOT EXISTS history(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL,"
    " ended_ms INTEGER NOT NULL, utc_offset INTEGER NOT NULL, day INTEGER NOT NULL, type TEXT NOT NULL,"
    " planned_seconds REAL NOT NULL, elapsed_seconds REAL NOT NULL, outcome TEXT NOT NULL, preset TEXT NOT NULL,"
    " plant TEXT NOT NULL, plan_completed INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS history_by_day ON history(day);"
    "CREATE INDEX IF NOT EXISTS history_by_outcome ON history(type, outcome, day);",
    // 4 → 5: what the statistics page shows of the whole history, kept up to date as rows are added
    // so that it is read in a few steps however long the history grows: the number of rows of each
    // type and outcome, and the runs of days in a row with a completed focus session (a run is
    // found by its first day, the longest by the length index). Filled from the rows already
    // there; the history is only ever added to or emptied whole, and its emptying empties these.
    "CREATE TABLE IF NOT EXISTS history_counts(type TEXT NOT NULL, outcome TEXT NOT NULL, count INTEGER NOT NULL,"
    " PRIMARY KEY(type, outcome)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS history_focus_runs(first_day INTEGER PRIMARY KEY, last_day INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS history_focus_runs_by_length ON history_focus_runs(last_day - first_day);"
    "DELETE FROM history_counts;"
    "INSERT INTO history_counts(type, outcome, count) SELECT type, outcome, COUNT(*) FROM history"
    " GROUP BY type, outcome;"
    "DELETE FROM history_focus_runs;"
    // Days in a row share day − its rank among the days.
    "INSERT INTO history_focus_runs(first_day, last_day) SELECT MIN(day), MAX(day) FROM"
    " (SELECT day, day - ROW_NUMBER() OVER (ORDER BY day) AS run FROM"
    " (SELECT DISTINCT day FROM history WHERE type = 'focus' AND outcome = 'completed')) GROUP BY run;"
    "CREATE TRIGGER IF NOT EXISTS history_counted AFTER INSERT ON history BEGIN"
    " INSERT INTO history_counts(type, outcome, count) VALUES (NEW.type, NEW.outcome, 1)"
    " ON CONFLICT(type, outcome) DO UPDATE SET count = count + 1;"
    " END;"
    // A completed focus session on a day no run holds yet: the day becomes a run of its own, which
    // then takes in the run that starts the day after and joins the run that ends the day before.
    // Each step finds a run by its first day.
    "CREATE TRIGGER IF NOT EXISTS history_focus_day AFTER INSERT ON history"
    " WHEN NEW.type = 'focus' AND NEW.outcome = 'completed' AND COALESCE((SELECT last_day FROM history_focus_runs"
    " WHERE first_day <= NEW.day ORDER BY first_day DESC LIMIT 1), NEW.day - 1) < NEW.day BEGIN"
    " INSERT INTO history_focus_runs(first_day, last_day) VALUES (NEW.day,"
    " COALESCE((SELECT last_day FROM history_focus_runs WHERE first_day = NEW.day + 1), NEW.day));"
    " DELETE FROM history_focus_runs WHERE first_day = NEW.day + 1;"
    " UPDATE history_focus_runs SET last_day = (SELECT last_day FROM history_focus_runs WHERE first_day = NEW.day)"
    " WHERE first_day = (SELECT first_day FROM history_focus_runs WHERE first_day < NEW.day"
    " ORDER BY first_day DESC LIMIT 1) AND last_day = NEW.day - 1;"
    " DELETE FROM history_focus_runs WHERE first_day = NEW.day AND (SELECT last_day FROM history_focus_runs"
    " WHERE first_day < NEW.day ORDER BY first_day DESC LIMIT 1) >= NEW.day;"
    " END;",
    // 5 → 6: the seconds of focus and of breaks on each local day, so that a page shows a month or
    // a year from a row a day however many sessions it held, kept by a trigger as rows are added
    // (by any build) and filled from the rows already there; and an index of the rows of
    // completed plans by day, for the plants. A row's seconds are split at its local midnights as
    // core::secondsByDayOf splits them: the counted span [end - elapsed, end) in the row's own
    // local time, at most 366 days long, none for an elapsed time not above 0 or an end further
    // than 1e15 ms from 1970. history_day_steps numbers the days a span may reach.
    "CREATE TABLE IF NOT EXISTS history_days(day INTEGER PRIMARY KEY, focus_seconds REAL NOT NULL,"
    " break_seconds REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS history_day_steps(n INTEGER PRIMARY KEY);"
    "INSERT OR IGNORE INTO history_day_steps(n) WITH RECURSIVE steps(n) AS (SELECT 0 UNION ALL"
    " SELECT n + 1 FROM steps WHERE n < 366) SELECT n FROM steps;"
    "CREATE INDEX IF NOT EXISTS history_plans_by_day ON history(day) WHERE plan_completed = 1;"
    "DELETE FROM history_days;"
    "INSERT INTO history_days(day, focus_seconds, break_seconds)"
    " SELECT day, TOTAL(CASE WHEN focus THEN part / 1000.0 END), TOTAL(CASE WHEN focus THEN NULL ELSE part / 1000.0 END)"
    " FROM (" HISTORY_DAY_PIECES(
        "history") ") WHERE part > 0 GROUP BY day;"
                   "CREATE TRIGGER IF NOT EXISTS history_days_added AFTER INSERT ON history BEGIN"
                   " INSERT INTO history_days(day, focus_seconds, break_seconds)"
                   " SELECT day, CASE WHEN focus THEN part / 1000.0 ELSE 0 END, CASE WHEN focus THEN 0 ELSE part / 1000.0 END"
                   " FROM (" HISTORY_DAY_PIECES(
                       "(SELECT NEW.type AS type, NEW.ended_ms AS ended_ms, NEW.utc_offset AS utc_offset,"
                       " NEW.elapsed_seconds AS elapsed_seconds)") ") WHERE part > 0"
                                                                   " ON CONFLICT(day) DO UPDATE SET focus_seconds = focus_seconds + excluded.focus_seconds,"
                                                                   " break_seconds = break_seconds + excluded.break_seconds;"
                                                                   " END;",
};

#undef HISTORY_DAY_PIECES

// A newer file is reported once per process, however many connections open it.
std::atomic<bool> g_warnedNewer{false};

}  // namespace

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt)
    : m_db(db)
    , m_stmt(stmt)
{
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void Statement::bind(int index, std::string_view text)
{
    // A null pointer would bind SQL NULL; an empty text must stay an empty text.
    sqlite3_bind_text(m_stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindInteger(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }

void Statement::bindReal(int index, double value) { sqlite3_bind_double(m_stmt, index, value); }

core::Result<void> Statement::run(const std::function<void(const Statement&)>& row)
{
    int rc = 0;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        if (row)
            row(*this);
    }
    std::string error;
    if (rc != SQLITE_DONE)
        error = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (!error.empty())
        return core::Error{error};
    return {};
}

core::Result<void> Statement::run() { return run(nullptr); }

std::string Statement::text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

double Statement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

Database::Database(sqlite3* db, std::filesystem::path file)
    : m_db(db)
    , m_file(std::move(file))
{
}

Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_begin(std::exchange(other.m_begin, nullptr))
    , m_commit(std::exchange(other.m_commit, nullptr))
    , m_rollback(std::exchange(other.m_rollback, nullptr))
    , m_file(std::move(other.m_file))
    , m_schemaVersion(other.m_schemaVersion)
    , m_readOnly(other.m_readOnly)
{
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        finalizeKept();
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
        m_begin = std::exchange(other.m_begin, nullptr);
        m_commit = std::exchange(other.m_commit, nullptr);
        m_rollback = std::exchange(other.m_rollback, nullptr);
        m_file = std::move(other.m_file);
        m_schemaVersion = other.m_schemaVersion;
        m_readOnly = other.m_readOnly;
    }
    return *this;
}

// Statements are finalised by their owners first; sqlite3_close refuses (and keeps the
// connection) while one is left, so the owners are destroyed before the database.
Database::~Database()
{
    finalizeKept();
    sqlite3_close(m_db);
}

void Database::finalizeKept()
{
    for (sqlite3_stmt** kept : {&m_begin, &m_commit, &m_rollback})
        sqlite3_finalize(std::exchange(*kept, nullptr));
}

core::Error Database::error(std::string_view what) const
{
    return core::Error{std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory")};
}

core::Result<Database> Database::open(const std::filesystem::path& file, Options options)
{
    if (options.createFolder && file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec)
            return core::Error{"cannot create the folder " + file.parent_path().string() + ": " + ec.message()};
    }
    sqlite3* handle = nullptr;
    const int flags =
        (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file.string().c_str(), &handle, flags, nullptr);
    Database db(handle, file);
    if (rc != SQLITE_OK)
        return db.error("cannot open " + file.string());
    if (core::Result<void> configured = db.configure(options); !configured)
        return configured.error();
    return db;
}

core::Result<void> Database::configure(const Options& options)
{
    sqlite3_busy_timeout(m_db, options.busyTimeoutMs);
    if (options.readOnly) {
        m_readOnly = true;
        return {};
    }
    // WAL with synchronous=NORMAL: a commit is in the log before the call returns, which is
    // durable against a crashed or killed process.
    if (!exec("PRAGMA journal_mode=WAL;") || !exec("PRAGMA synchronous=NORMAL;"))
        return error("cannot configure " + m_file.string());
    return migrate();
}

core::Result<void> Database::migrate()
{
    int version = 0;
    const auto readVersion = [this, &version]() -> core::Result<void> {
        core::Result<Statement> query = prepare("PRAGMA user_version;");
        if (!query)
            return query.error();
        return query->run([&version](const Statement& row) { version = std::stoi(row.text(0)); });
    };
    if (core::Result<void> read = readVersion(); !read)
        return error("cannot read the schema version of " + m_file.string());
    if (version < SCHEMA_VERSION) {
        // Another connection may be migrating the same file: the version is read again under the
        // write lock, and only the steps still missing run.
        core::Result<void> migrated = transaction([&]() -> core::Result<void> {
            if (core::Result<void> read = readVersion(); !read)
                return read;
            for (int step = version; step < SCHEMA_VERSION; ++step) {
                if (core::Result<void> done = exec(kMigrations[static_cast<std::size_t>(step)]); !done)
                    return done;
            }
            if (version < SCHEMA_VERSION)
                return exec(("PRAGMA user_version=" + std::to_string(SCHEMA_VERSION) + ";").c_str());
            return {};
        });
        if (!migrated)
            return core::Error{"cannot bring " + m_file.string() + " up to schema " + std::to_string(SCHEMA_VERSION)
                               + ": " + migrated.error().message};
        version = std::max(version, SCHEMA_VERSION);
    }
    m_schemaVersion = version;
    if (version > SCHEMA_VERSION) {
        m_readOnly = true;
        (void)exec("PRAGMA query_only=ON;");
        if (!g_warnedNewer.exchange(true))
            core::log::warning(LOG,
                               m_file.string() + " was written by a newer Budtick (schema " + std::to_string(version)
                                   + ", this one knows " + std::to_string(SCHEMA_VERSION)
                                   + "): it is read, and nothing is saved to it");
    }
    return {};
}

core::Result<Statement> Database::prepare(std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
        != SQLITE_OK)
        return error("cannot prepare \"" + std::string(sql) + "\"");
    return Statement(m_db, stmt);
}

core::Result<void> Database::exec(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return core::Error{sqlite3_errmsg(m_db)};
    return {};
}

core::Result<void> Database::runKept(sqlite3_stmt*& kept, std::string_view sql)
{
    if (!kept
        && sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &kept, nullptr)
            != SQLITE_OK)
        return core::Error{sqlite3_errmsg(m_db)};
    const int rc = sqlite3_step(kept);
    core::Result<void> done;
    if (rc != SQLITE_DONE)
        done = core::Error{sqlite3_errmsg(m_db)};
    sqlite3_reset(kept);
    return done;
}

core::Result<void> Database::begin() { return runKept(m_begin, "BEGIN IMMEDIATE;"); }

core::Result<void> Database::commit()
{
    if (core::Result<void> done = runKept(m_commit, "COMMIT;"); !done) {
        // A failed COMMIT may leave the transaction open (when busy, say); end it.
        if (!sqlite3_get_autocommit(m_db))
            rollback();
        return done;
    }
    return {};
}

void Database::rollback() { (void)runKept(m_rollback, "ROLLBACK;"); }

}  // namespace budtick::storage
