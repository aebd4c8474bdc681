/*
 * Holds usage events in a bounded queue, oldest first, with a copy in SQLite when the queue was
 * opened on a file. A sender takes a batch with peek(), which leaves it queued, and calls remove()
 * with its uuids once it is done, so a batch that was not removed comes up again. Changes are made
 * in memory first and in the database second; a returned error therefore means that the two differ
 * until the file is opened again. The same database keeps the anonymous id.
 */
#include "event_queue.h"

#include <algorithm>
#include <utility>

#include <sqlite3.h>

#include "core/uuid.h"

namespace budtick::usage {
namespace {

constexpr const char* ID_KEY = "distinct_id";

// Finalizes on every way out of a function, early returns included. It cannot be copied, as two
// owners would finalize the same statement twice; a null statement is a no-op for SQLite.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

void bindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the call.
    sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* stmt, int column)
{
    // The text is fetched before its length, since fetching may convert the value and
    // sqlite3_column_bytes() should count the converted form. SQL NULL gives an empty string. The
    // pointer dies with the next step, hence the copy.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

}  // namespace

struct EventQueue::Connection {
    sqlite3* db = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close(db); }

    [[nodiscard]] core::Error error(const std::string& what) const
    {
        // sqlite3_errmsg() describes the latest call on the connection, so this belongs right
        // after the one that failed. The handle is null only when SQLite could not allocate it.
        return core::Error{what + ": " + (db ? sqlite3_errmsg(db) : "out of memory")};
    }

    bool exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Runs `sql` with the texts bound in order, for each row calling `row`.
    template <typename Row>
    core::Result<void> run(const char* sql, const std::vector<std::string>& texts, Row&& row) const
    {
        Statement s;
        if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) != SQLITE_OK)
            return error("cannot prepare a usage-event statement");
        // SQL parameters count from 1, so texts[0] goes to ?1.
        for (std::size_t i = 0; i < texts.size(); ++i)
            bindText(s.stmt, static_cast<int>(i) + 1, texts[i]);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW)
            row(s.stmt);
        // Any end other than SQLITE_DONE is a failure, a lock that outlasted the busy timeout
        // among them. Rows passed to `row` before it are not taken back.
        if (step != SQLITE_DONE)
            return error("cannot update the usage-event queue");
        return {};
    }
    core::Result<void> run(const char* sql, const std::vector<std::string>& texts) const
    {
        return run(sql, texts, [](sqlite3_stmt*) {});
    }
};

core::Result<std::unique_ptr<EventQueue>> EventQueue::open(const std::filesystem::path& file, std::size_t capacity)
{
    auto c = std::make_unique<Connection>();
    // NOMUTEX turns off SQLite's own locking of the connection, so a queue must not be used by two
    // threads at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // SQLite can return a handle even when opening fails; the Connection already owns it, so the
    // early return closes it.
    if (sqlite3_open_v2(file.string().c_str(), &c->db, flags, nullptr) != SQLITE_OK)
        return c->error("cannot open " + file.string());
    sqlite3_busy_timeout(c->db, BUSY_TIMEOUT_MS);
    // As for the stores' entries: a commit survives a killed process.
    if (!c->exec("PRAGMA journal_mode=WAL;") || !c->exec("PRAGMA synchronous=NORMAL;"))
        return c->error("cannot configure " + file.string());
    // seq keeps the order of arrival across runs, and the UNIQUE uuid is what INSERT OR IGNORE in
    // push() relies on.
    if (!c->exec("CREATE TABLE IF NOT EXISTS usage_events("
                 "seq INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT UNIQUE, body TEXT);"
                 "CREATE TABLE IF NOT EXISTS usage_identity(key TEXT PRIMARY KEY, value TEXT);"))
        return c->error("cannot create the usage-event tables");

    // `c` is empty after the move; from here on the connection is reached through the queue.
    std::unique_ptr<EventQueue> queue(new EventQueue(std::move(c), capacity));
    core::Result<void> loaded =
        queue->m_connection->run("SELECT uuid, body FROM usage_events ORDER BY seq;", {}, [&](sqlite3_stmt* row) {
            queue->m_events.push_back({columnText(row, 0), columnText(row, 1)});
        });
    if (!loaded)
        return loaded.error();
    // A smaller bound than an earlier run's: the oldest go now.
    std::vector<std::string> excess;
    // With a capacity of 3 and 5 stored events, the first two go and m_dropped rises by 2.
    while (queue->m_events.size() > capacity) {
        excess.push_back(queue->m_events.front().uuid);
        queue->m_events.pop_front();
        ++queue->m_dropped;
    }
    // A failure is ignored: the rows stay in the file and are trimmed again at the next open.
    if (!excess.empty())
        (void)queue->remove(excess);
    return queue;
}

std::unique_ptr<EventQueue> EventQueue::inMemory(std::size_t capacity)
{
    return std::unique_ptr<EventQueue>(new EventQueue(nullptr, capacity));
}

// A null connection means memory only. A capacity of 0 becomes 1, because push() drops events
// while size >= capacity, and with 0 it would go on to pop an empty queue.
EventQueue::EventQueue(std::unique_ptr<Connection> connection, std::size_t capacity)
    : m_connection(std::move(connection))
    , m_capacity(capacity > 0 ? capacity : 1)
{
}

EventQueue::~EventQueue() = default;

core::Result<void> EventQueue::push(QueuedEvent event)
{
    std::vector<std::string> dropped;
    // Makes room before adding, so the queue does not exceed its capacity.
    while (m_events.size() >= m_capacity) {
        dropped.push_back(m_events.front().uuid);
        m_events.pop_front();
        ++m_dropped;
    }
    m_events.push_back(event);
    if (!m_connection)
        return {};
    if (!dropped.empty()) {
        // When the removal fails, the insert is not tried: the new event is queued in memory and
        // can still be sent, but will not survive a restart.
        if (core::Result<void> removed = remove(dropped); !removed)
            return removed;
    }
    // OR IGNORE: an event already kept (the same uuid) is not queued twice.
    return m_connection->run("INSERT OR IGNORE INTO usage_events(uuid, body) VALUES(?1, ?2);",
                             {event.uuid, event.body});
}

std::vector<QueuedEvent> EventQueue::peek(std::size_t count) const
{
    // A count beyond the size gives what there is: 50 asked of 3 returns 3.
    const auto end = m_events.begin() + static_cast<std::ptrdiff_t>(std::min(count, m_events.size()));
    return {m_events.begin(), end};
}

core::Result<void> EventQueue::remove(const std::vector<std::string>& uuids)
{
    // Uuids that are not queued are passed over, so repeating a removal does no harm.
    std::erase_if(m_events, [&uuids](const QueuedEvent& event) {
        return std::find(uuids.begin(), uuids.end(), event.uuid) != uuids.end();
    });
    if (!m_connection || uuids.empty())
        return {};
    // One transaction: a batch is acknowledged as a whole.
    if (!m_connection->exec("BEGIN IMMEDIATE;"))
        return m_connection->error("cannot remove sent usage events");
    for (const std::string& uuid : uuids) {
        // One failed delete undoes the whole batch in the file. The events are already gone from
        // memory, so they come back only when the file is opened again.
        if (core::Result<void> done = m_connection->run("DELETE FROM usage_events WHERE uuid = ?1;", {uuid}); !done) {
            m_connection->exec("ROLLBACK;");
            return done;
        }
    }
    if (!m_connection->exec("COMMIT;")) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
        m_connection->exec("ROLLBACK;");
        return m_connection->error("cannot remove sent usage events");
    }
    return {};
}

core::Result<void> EventQueue::clear()
{
    // The count of dropped events and the anonymous id are not touched.
    m_events.clear();
    if (m_connection && !m_connection->exec("DELETE FROM usage_events;"))
        return m_connection->error("cannot drop the queued usage events");
    return {};
}

// Reading resets the count, so each drop is reported once.
std::uint64_t EventQueue::takeDropped() { return std::exchange(m_dropped, 0); }

// Looks in memory first, then in the database, and makes a new id only when both have none.
// Database errors are ignored: an id that could not be stored still holds for the life of this
// queue, as it does for one without a file.
std::string EventQueue::anonymousId()
{
    if (!m_anonymousId.empty())
        return m_anonymousId;
    if (m_connection) {
        (void)m_connection->run("SELECT value FROM usage_identity WHERE key = ?1;", {ID_KEY},
                                [this](sqlite3_stmt* row) { m_anonymousId = columnText(row, 0); });
    }
    if (m_anonymousId.empty()) {
        m_anonymousId = core::randomUuid();
        if (m_connection)
            (void)m_connection->run("INSERT OR REPLACE INTO usage_identity(key, value) VALUES(?1, ?2);",
                                    {ID_KEY, m_anonymousId});
    }
    return m_anonymousId;
}

}  // namespace budtick::usage
