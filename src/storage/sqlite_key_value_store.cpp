#include "sqlite_key_value_store.h"

#include <utility>

#include "core/log.h"
#include "database.h"
#include "log_category.h"

namespace budtick::storage {

// The statements are declared after the database: they are finalised before it closes.
struct SqliteKeyValueStore::Connection {
    Database db;
    Statement select;
    Statement upsert;
    Statement insertHistory;

    static core::Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file, bool createFolder,
                                                          bool readOnly);
};

core::Result<std::unique_ptr<SqliteKeyValueStore::Connection>>
SqliteKeyValueStore::Connection::open(const std::filesystem::path& file, bool createFolder, bool readOnly)
{
    // Another running copy may hold the write lock for a moment. Waiting longer would stall the
    // window; a save that finds the lock taken is kept pending and tried again.
    core::Result<Database> db =
        Database::open(file, {.busyTimeoutMs = BUSY_TIMEOUT_MS, .createFolder = createFolder, .readOnly = readOnly});
    if (!db)
        return db.error();
    core::Result<Statement> select = db->prepare("SELECT value FROM entries WHERE key = ?1;");
    core::Result<Statement> upsert = db->prepare(
        "INSERT INTO entries(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
    // A file of a newer version, or one only read, may have no history table this build knows.
    core::Result<Statement> insertHistory = db->isReadOnly()
        ? core::Result<Statement>(Statement())
        : db->prepare("INSERT INTO history(started_ms, ended_ms, utc_offset, day, type, planned_seconds,"
                      " elapsed_seconds, outcome, preset, plant, plan_completed)"
                      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11);");
    if (!select)
        return select.error();
    if (!upsert)
        return upsert.error();
    if (!insertHistory)
        return insertHistory.error();
    return std::unique_ptr<Connection>(
        new Connection{std::move(*db), std::move(*select), std::move(*upsert), std::move(*insertHistory)});
}

SqliteKeyValueStore::SqliteKeyValueStore(std::filesystem::path file, bool createFolder, bool readOnly)
    : m_file(std::move(file))
    , m_createFolder(createFolder)
    , m_readOnly(readOnly)
{
}

SqliteKeyValueStore::~SqliteKeyValueStore()
{
    // A last try for what is still pending; the process is about to lose it otherwise.
    if (hasPending())
        (void)flushPending();
}

core::Result<std::unique_ptr<SqliteKeyValueStore>> SqliteKeyValueStore::open(const std::filesystem::path& file)
{
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(file, false));
    if (core::Result<void> opened = store->ensureOpen(); !opened)
        return opened.error();
    return store;
}

core::Result<std::unique_ptr<SqliteKeyValueStore>>
SqliteKeyValueStore::openForReading(const std::filesystem::path& file)
{
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(file, false, true));
    if (core::Result<void> opened = store->ensureOpen(); !opened)
        return opened.error();
    store->noteUnavailable();
    return store;
}

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::openWhenPossible(const std::filesystem::path& file)
{
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(file, true));
    if (core::Result<void> opened = store->ensureOpen(); !opened) {
        core::log::warning(LOG,
                           "the state store is not available (" + opened.error().message
                               + "); starting from the initial values, and loading it as soon as it opens");
        store->waitToOpen();
    } else if (store->m_connection->db.isReadOnly()) {
        // The database said why already; saves fail quietly and stay in memory.
        store->noteUnavailable();
    }
    return store;
}

bool SqliteKeyValueStore::isOpen() const { return m_connection != nullptr; }

Database* SqliteKeyValueStore::database() { return m_connection ? &m_connection->db : nullptr; }

core::Result<void> SqliteKeyValueStore::ensureOpen()
{
    if (m_connection)
        return {};
    core::Result<std::unique_ptr<Connection>> connection = Connection::open(m_file, m_createFolder, m_readOnly);
    if (!connection)
        return connection.error();
    m_connection = std::move(*connection);
    return {};
}

core::Result<void> SqliteKeyValueStore::openLate() { return ensureOpen(); }

core::Result<std::optional<std::string>> SqliteKeyValueStore::readCommitted(std::string_view key)
{
    // Not open yet: nothing saved is known. Opening is left to the retry timer (openLate),
    // after which the stores load what is saved, all at once.
    if (!m_connection)
        return std::optional<std::string>();
    std::optional<std::string> value;
    m_connection->select.bind(1, key);
    if (core::Result<void> read = m_connection->select.run([&value](const Statement& row) { value = row.text(0); });
        !read)
        return read.error();
    return value;
}

core::Result<void> SqliteKeyValueStore::commit(const Entries& entries, const std::vector<core::HistoryRecord>& history)
{
    if (core::Result<void> opened = ensureOpen(); !opened)
        return opened;
    Connection& c = *m_connection;
    if (m_readOnly)
        return core::Error{"the file is open for reading only"};
    if (c.db.isReadOnly())
        return core::Error{"the file belongs to a newer version of the program"};
    return c.db.transaction([&]() -> core::Result<void> {
        for (const auto& [key, value] : entries) {
            c.upsert.bind(1, key);
            c.upsert.bind(2, value);
            if (core::Result<void> done = c.upsert.run(); !done)
                return done;
        }
        for (const core::HistoryRecord& record : history) {
            Statement& insert = c.insertHistory;
            insert.bindInteger(1, record.startedMs);
            insert.bindInteger(2, record.endedMs);
            insert.bindInteger(3, record.utcOffsetSeconds);
            insert.bindInteger(4, core::startDayOf(record));
            insert.bind(5, record.type);
            insert.bindReal(6, record.plannedSeconds);
            insert.bindReal(7, record.elapsedSeconds);
            insert.bind(8, core::toString(record.outcome));
            insert.bind(9, record.preset);
            insert.bind(10, record.plant);
            insert.bindInteger(11, record.planCompleted ? 1 : 0);
            if (core::Result<void> done = insert.run(); !done)
                return done;
        }
        return {};
    });
}

}  // namespace budtick::storage
