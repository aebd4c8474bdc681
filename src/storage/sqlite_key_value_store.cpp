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
    if (!select)
        return select.error();
    if (!upsert)
        return upsert.error();
    return std::unique_ptr<Connection>(new Connection{std::move(*db), std::move(*select), std::move(*upsert)});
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

core::Result<void> SqliteKeyValueStore::commit(const Entries& entries)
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
        return {};
    });
}

}  // namespace budtick::storage
