#include "key_value_store.h"

#include <system_error>

#include <sqlite3.h>

#include "clock.h"
#include "log.h"

namespace budtick::core {

KeyValueStore::~KeyValueStore() = default;

std::optional<std::string> KeyValueStore::read(std::string_view key)
{
    // Read your writes: what waits to be saved is the newest text.
    if (const auto it = m_pending.find(key); it != m_pending.end())
        return it->second;
    Result<std::optional<std::string>> saved = readCommitted(key);
    if (!saved) {
        log::warning("could not read \"" + std::string(key) + "\" from the state store: " + saved.error().message);
        return std::nullopt;
    }
    return std::move(*saved);
}

bool KeyValueStore::write(std::string_view key, std::string_view value)
{
    m_pending.insert_or_assign(std::string(key), std::string(value));
    if (m_transactionDepth > 0)
        return false;
    return flushPending();
}

bool KeyValueStore::flushPending()
{
    if (m_transactionDepth > 0)
        return m_pending.empty();
    if (m_pending.empty()) {
        m_retryTimer.reset();
        return true;
    }
    const Result<void> saved = commit(m_pending);
    if (!saved) {
        if (!m_failing) {
            m_failing = true;
            log::warning("the state store cannot save now (" + saved.error().message
                         + "); the changes are kept and saved as soon as it can");
        }
        startRetrying();
        return false;
    }
    m_pending.clear();
    // This may be the retry timer's own callback; a timer may be destroyed while it runs.
    m_retryTimer.reset();
    if (m_failing) {
        m_failing = false;
        log::info("the state store saves again; the kept changes are saved");
    }
    return true;
}

void KeyValueStore::retryPendingWith(std::shared_ptr<TickSource> ticks, int periodMs)
{
    m_retryTimer.reset();
    m_retryTicks = std::move(ticks);
    m_retryPeriodMs = periodMs;
    if (hasPending())
        startRetrying();
}

void KeyValueStore::startRetrying()
{
    if (m_retryTimer || !m_retryTicks)
        return;
    m_retryTimer = m_retryTicks->startRepeating(m_retryPeriodMs, [this] { (void)flushPending(); });
}

KeyValueStore::Transaction::Transaction(KeyValueStore* store)
    : m_store(store)
{
    if (m_store)
        ++m_store->m_transactionDepth;
}

KeyValueStore::Transaction::~Transaction()
{
    if (m_store && --m_store->m_transactionDepth == 0)
        (void)m_store->flushPending();
}

Result<void> MemoryKeyValueStore::commit(const Entries& entries)
{
    if (m_unavailable)
        return Error{"unavailable"};
    for (const auto& [key, value] : entries)
        m_entries.insert_or_assign(key, value);
    m_writes += static_cast<int>(entries.size());
    ++m_commits;
    if (onCommit)
        onCommit(m_entries);
    return {};
}

Result<std::optional<std::string>> MemoryKeyValueStore::readCommitted(std::string_view key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::optional<std::string>();
    return std::optional<std::string>(it->second);
}

namespace {

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void bindText(sqlite3_stmt* stmt, int index, std::string_view text)
{
    // A null pointer would bind SQL NULL; an empty text must stay an empty text.
    sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs a prepared statement that returns no rows and makes it ready for the next use; the
// error text when it fails.
std::optional<std::string> run(sqlite3* db, sqlite3_stmt* stmt)
{
    std::optional<std::string> error;
    if (sqlite3_step(stmt) != SQLITE_DONE)
        error = sqlite3_errmsg(db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return error;
}

}  // namespace

struct SqliteKeyValueStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        for (sqlite3_stmt* stmt : {select, upsert, begin, commit, rollback})
            sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    [[nodiscard]] std::string lastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file);
};

Result<std::unique_ptr<SqliteKeyValueStore::Connection>>
SqliteKeyValueStore::Connection::open(const std::filesystem::path& file)
{
    auto c = std::make_unique<Connection>();
    const auto fail = [&c](const std::string& what) { return Error{what + ": " + c->lastError()}; };

    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.string().c_str(), &c->db, flags, nullptr) != SQLITE_OK)
        return fail("cannot open " + file.string());
    // Another running copy may hold the write lock for a moment. Waiting longer would stall the
    // window; a save that finds the lock taken is kept pending and tried again.
    sqlite3_busy_timeout(c->db, BUSY_TIMEOUT_MS);
    // WAL with synchronous=NORMAL: a commit is in the log before the call returns, which is
    // durable against a crashed or killed process; only a power cut can drop the newest commits,
    // and it never corrupts the file.
    if (!exec(c->db, "PRAGMA journal_mode=WAL;") || !exec(c->db, "PRAGMA synchronous=NORMAL;"))
        return fail("cannot configure " + file.string());
    if (!exec(c->db, "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value TEXT NOT NULL);"))
        return fail("cannot create the entries table");
    const auto prepare = [&c](const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(c->db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
    };
    if (!prepare("SELECT value FROM entries WHERE key = ?1;", &c->select)
        || !prepare("INSERT INTO entries(key, value) VALUES(?1, ?2) "
                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value;",
                    &c->upsert)
        || !prepare("BEGIN IMMEDIATE;", &c->begin) || !prepare("COMMIT;", &c->commit)
        || !prepare("ROLLBACK;", &c->rollback))
        return fail("cannot prepare the store's statements");
    return c;
}

SqliteKeyValueStore::SqliteKeyValueStore(std::filesystem::path file, bool createFolder)
    : m_file(std::move(file))
    , m_createFolder(createFolder)
{
}

SqliteKeyValueStore::~SqliteKeyValueStore()
{
    // A last try for what is still pending; the process is about to lose it otherwise.
    if (hasPending())
        (void)flushPending();
}

Result<std::unique_ptr<SqliteKeyValueStore>> SqliteKeyValueStore::open(const std::filesystem::path& file)
{
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(file, false));
    if (Result<void> opened = store->ensureOpen(); !opened)
        return opened.error();
    return store;
}

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::openWhenPossible(const std::filesystem::path& file)
{
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(file, true));
    if (Result<void> opened = store->ensureOpen(); !opened) {
        log::warning("the state store is not available (" + opened.error().message
                     + "); starting from the initial values, changes are kept and saved once it opens");
        store->noteUnavailable();
    }
    return store;
}

bool SqliteKeyValueStore::isOpen() const { return m_connection != nullptr; }

Result<void> SqliteKeyValueStore::ensureOpen()
{
    if (m_connection)
        return {};
    if (m_createFolder && m_file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(m_file.parent_path(), ec);
        if (ec)
            return Error{"cannot create the folder " + m_file.parent_path().string() + ": " + ec.message()};
    }
    Result<std::unique_ptr<Connection>> connection = Connection::open(m_file);
    if (!connection)
        return connection.error();
    m_connection = std::move(*connection);
    return {};
}

Result<std::optional<std::string>> SqliteKeyValueStore::readCommitted(std::string_view key)
{
    // Not open yet: nothing saved is known. Opening is left to the saves, so that what the
    // stores loaded at their start stays one consistent picture.
    if (!m_connection)
        return std::optional<std::string>();
    sqlite3_stmt* stmt = m_connection->select;
    bindText(stmt, 1, key);
    std::optional<std::string> value;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const int size = sqlite3_column_bytes(stmt, 0);
        value = std::string(text ? text : "", static_cast<std::size_t>(size));
    }
    const std::string error = rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : m_connection->lastError();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!error.empty())
        return Error{error};
    return value;
}

Result<void> SqliteKeyValueStore::commit(const Entries& entries)
{
    if (Result<void> opened = ensureOpen(); !opened)
        return opened;
    Connection& c = *m_connection;
    if (const auto error = run(c.db, c.begin))
        return Error{*error};
    for (const auto& [key, value] : entries) {
        bindText(c.upsert, 1, key);
        bindText(c.upsert, 2, value);
        if (const auto error = run(c.db, c.upsert)) {
            (void)run(c.db, c.rollback);
            return Error{*error};
        }
    }
    if (const auto error = run(c.db, c.commit)) {
        // A failed COMMIT may leave the transaction open (e.g. when busy); end it.
        if (!sqlite3_get_autocommit(c.db))
            (void)run(c.db, c.rollback);
        return Error{*error};
    }
    return {};
}

}  // namespace budtick::core
