#include "key_value_store.h"

#include <sqlite3.h>

#include "log.h"

namespace budtick::core {

std::optional<std::string> MemoryKeyValueStore::read(std::string_view key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

bool MemoryKeyValueStore::write(std::string_view key, std::string_view value)
{
    m_entries.insert_or_assign(std::string(key), std::string(value));
    ++m_writes;
    return true;
}

struct SqliteKeyValueStore::Private {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;

    ~Private()
    {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
    }

    std::string lastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

namespace {

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::open(const std::filesystem::path& file,
                                                               std::string* error)
{
    auto d = std::make_unique<Private>();
    const auto fail = [&](const std::string& what) -> std::unique_ptr<SqliteKeyValueStore> {
        if (error)
            *error = what + ": " + d->lastError();
        return nullptr;
    };

    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.string().c_str(), &d->db, flags, nullptr) != SQLITE_OK)
        return fail("cannot open " + file.string());
    // Another running copy may hold the write lock for a moment.
    sqlite3_busy_timeout(d->db, 2000);
    // WAL with synchronous=NORMAL: a commit is in the log before the call returns, which is
    // durable against a crashed or killed process; only a power cut can drop the newest commits,
    // and it never corrupts the file.
    if (!exec(d->db, "PRAGMA journal_mode=WAL;") || !exec(d->db, "PRAGMA synchronous=NORMAL;"))
        return fail("cannot configure " + file.string());
    if (!exec(d->db, "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value TEXT NOT NULL);"))
        return fail("cannot create the entries table");
    if (sqlite3_prepare_v3(d->db, "SELECT value FROM entries WHERE key = ?1;", -1, SQLITE_PREPARE_PERSISTENT,
                           &d->select, nullptr)
            != SQLITE_OK
        || sqlite3_prepare_v3(d->db,
                              "INSERT INTO entries(key, value) VALUES(?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value;",
                              -1, SQLITE_PREPARE_PERSISTENT, &d->upsert, nullptr)
            != SQLITE_OK)
        return fail("cannot prepare the store's statements");
    return std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(std::move(d)));
}

SqliteKeyValueStore::SqliteKeyValueStore(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

SqliteKeyValueStore::~SqliteKeyValueStore() = default;

std::optional<std::string> SqliteKeyValueStore::read(std::string_view key)
{
    sqlite3_stmt* stmt = d->select;
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<std::string> value;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const int size = sqlite3_column_bytes(stmt, 0);
        value = std::string(text ? text : "", static_cast<std::size_t>(size));
    } else if (rc != SQLITE_DONE) {
        log::warning("could not read \"" + std::string(key) + "\" from the state store: " + d->lastError());
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return value;
}

bool SqliteKeyValueStore::write(std::string_view key, std::string_view value)
{
    sqlite3_stmt* stmt = d->upsert;
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // A null pointer would bind SQL NULL; an empty text must stay an empty text.
    sqlite3_bind_text(stmt, 2, value.data() ? value.data() : "", static_cast<int>(value.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        log::error("could not write \"" + std::string(key) + "\" to the state store: " + d->lastError());
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

}  // namespace budtick::core
