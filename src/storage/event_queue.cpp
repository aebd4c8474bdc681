/*
 * Keeps usage events in order until they are sent, in memory and, when there is a connection, in
 * the usage_events table that several running copies may share. open() loads the rows, push() adds
 * at the back and drops the oldest when full, and claim() marks rows in the file so that two
 * copies do not send the same ones. A sender then calls remove() for what went out or release() to
 * give the claims back. Without a connection the same methods work on m_events alone.
 */
#include "event_queue.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include "core/json_reader.h"
#include "core/log.h"
#include "core/uuid.h"
#include "database.h"
#include "log_category.h"

namespace budtick::storage {
namespace {

// The key in usage_identity under which anonymousId() reads and stores the identifier.
constexpr const char* ID_KEY = "distinct_id";

// What a queued row must be to go out: a uuid to delete it by, and a body that is a JSON object
// (valid UTF-8 included). Anything else would spoil the batch it went out in.
bool sendable(const std::string& uuid, const std::string& body)
{
    if (uuid.empty())
        return false;
    const core::Result<nlohmann::ordered_json> record = core::readJsonText(body);
    // Valid JSON is not enough: a body of [1] is an array and is turned down here.
    return record && record->is_object();
}

// A claim is "<pid>:<random>": the copy that made it, and which of its queues.
std::string newClaimToken() { return std::to_string(::getpid()) + ":" + core::randomUuid(); }

// False once the process that made `claim` has ended: a copy that was closed or killed while it
// sent gives its claims up with it.
bool claimantRuns(const std::string& claim)
{
    const std::size_t colon = claim.find(':');
    long pid = 0;
    try {
        // Text that does not start with a number, or one too large for a long, throws; such a
        // claim counts as abandoned.
        pid = std::stol(claim.substr(0, colon));
    } catch (const std::exception&) {
        return false;
    }
    // Signal 0 delivers nothing and only tests whether the process exists. A failure other than
    // ESRCH, such as EPERM for another user's process, still means it runs. Zero and negative pids
    // are ruled out first because kill() takes them as process groups.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// The identifier as this program makes it: a UUID in lower-case hex.
bool wellFormedId(const std::string& id)
{
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // 32 hex digits and 4 dashes make 36 characters. At i = 8 only '-' passes; at i = 9 only a
        // digit or a to f does, so upper-case hex is rejected.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = id[i];
        if (dash != (c == '-') || (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))))
            return false;
    }
    return true;
}

}  // namespace

struct EventQueue::Connection {
    Database db;

    // Runs `sql` with the texts bound in order, for each row calling `row`.
    core::Result<void> run(const char* sql, const std::vector<std::string>& texts,
                           const std::function<void(const Statement&)>& row = nullptr)
    {
        core::Result<Statement> statement = db.prepare(sql);
        if (!statement)
            return statement.error();
        // SQLite numbers its parameters from 1, so texts[0] goes to ?1.
        for (std::size_t i = 0; i < texts.size(); ++i)
            statement->bind(static_cast<int>(i) + 1, texts[i]);
        if (core::Result<void> done = statement->run(row); !done)
            return core::Error{"cannot update the usage-event queue: " + done.error().message};
        return {};
    }
};

core::Result<std::unique_ptr<EventQueue>> EventQueue::open(const std::filesystem::path& file, std::size_t capacity)
{
    core::Result<Database> db = Database::open(file, {.busyTimeoutMs = BUSY_TIMEOUT_MS});
    if (!db)
        return db.error();
    // A read-only file is refused outright, since pushing, claiming and removing all have to
    // write.
    if (db->isReadOnly())
        return core::Error{file.string() + " belongs to a newer version of the program"};
    std::unique_ptr<EventQueue> queue(
        new EventQueue(std::make_unique<Connection>(Connection{std::move(*db)}), capacity));
    std::vector<std::string> unreadable;  // by seq
    std::vector<std::string> loadedSeqs;  // of the events kept, in order
    // The order by seq puts the oldest event at the front of m_events, the end from which push()
    // drops.
    core::Result<void> loaded = queue->m_connection->run("SELECT seq, uuid, body FROM usage_events ORDER BY seq;", {},
                                                         [&](const Statement& row) {
                                                             // A NULL column is read as an empty text, so a row
                                                             // without a uuid fails sendable() like one with an
                                                             // empty uuid.
                                                             QueuedEvent event{row.text(1), row.text(2)};
                                                             if (sendable(event.uuid, event.body)) {
                                                                 queue->m_events.push_back(std::move(event));
                                                                 loadedSeqs.push_back(row.text(0));
                                                             } else
                                                                 unreadable.push_back(row.text(0));
                                                         });
    if (!loaded)
        return loaded.error();
    if (!unreadable.empty()) {
        core::log::warning(LOG,
                           std::to_string(unreadable.size())
                               + " queued usage events are damaged (no uuid, or a body that is not a JSON object) and "
                                 "are dropped");
        (void)queue->m_connection->db.transaction([&]() -> core::Result<void> {
            // Deleted by seq, because a damaged row may have no uuid to find it by. If this fails,
            // the rows stay out of m_events for this run and are met again at the next open.
            for (const std::string& seq : unreadable) {
                if (core::Result<void> done =
                        queue->m_connection->run("DELETE FROM usage_events WHERE seq = ?1;", {seq});
                    !done)
                    return done;
            }
            return {};
        });
    }
    // A smaller bound than an earlier run's: the oldest go now, in one statement.
    if (queue->m_events.size() > capacity) {
        const std::size_t excess = queue->m_events.size() - capacity;
        // With 12 events loaded and a capacity of 10, excess is 2 and loadedSeqs[1] is the second
        // oldest; deleting up to that seq removes both rows. This relies on loadedSeqs running
        // parallel to m_events.
        const std::string lastDropped = loadedSeqs[excess - 1];
        queue->m_events.erase(queue->m_events.begin(), queue->m_events.begin() + static_cast<std::ptrdiff_t>(excess));
        queue->m_dropped += excess;
        (void)queue->m_connection->run("DELETE FROM usage_events WHERE seq <= CAST(?1 AS INTEGER);", {lastDropped});
    }
    return queue;
}

// The null connection is what the other methods test to skip the database; events and identifier
// then last only as long as the object.
std::unique_ptr<EventQueue> EventQueue::inMemory(std::size_t capacity)
{
    return std::unique_ptr<EventQueue>(new EventQueue(nullptr, capacity));
}

// The capacity is raised to at least 1: with 0, the loop in push() would go on to take the front
// of an empty queue. The claim token stays the same for the queue's whole life, which lets
// release() find its rows.
EventQueue::EventQueue(std::unique_ptr<Connection> connection, std::size_t capacity)
    : m_connection(std::move(connection))
    , m_capacity(capacity > 0 ? capacity : 1)
    , m_claimToken(newClaimToken())
{
}

// Defined here, where Connection is complete, as unique_ptr needs that to delete it. Claims still
// held are not released by this.
EventQueue::~EventQueue() = default;

core::Result<void> EventQueue::push(QueuedEvent event)
{
    std::vector<std::string> dropped;
    while (m_events.size() >= m_capacity) {
        dropped.push_back(m_events.front().uuid);
        m_events.pop_front();
        ++m_dropped;
    }
    m_events.push_back(event);
    if (!m_connection)
        return {};
    if (!dropped.empty()) {
        if (core::Result<void> removed = remove(dropped); !removed)
            return removed;
    }
    // OR IGNORE: an event already kept (the same uuid) is not queued twice.
    return m_connection->run("INSERT OR IGNORE INTO usage_events(uuid, body) VALUES(?1, ?2);",
                             {event.uuid, event.body});
}

std::vector<QueuedEvent> EventQueue::peek(std::size_t count) const
{
    const auto end = m_events.begin() + static_cast<std::ptrdiff_t>(std::min(count, m_events.size()));
    return {m_events.begin(), end};
}

core::Result<std::vector<QueuedEvent>> EventQueue::claim(std::size_t count, std::int64_t nowMs)
{
    // Without a file there is no other copy to compete with, so looking at the front is enough.
    if (!m_connection)
        return peek(count);
    std::vector<QueuedEvent> claimed;
    std::vector<std::string> gone;
    const std::string now = std::to_string(nowMs);
    // A claim is stale only when older than this: one made exactly CLAIM_TIMEOUT_MS ago still
    // holds.
    const std::string staleBefore = std::to_string(nowMs - CLAIM_TIMEOUT_MS);
    // The transaction takes the write lock before the first read, so no other copy can claim a row
    // between the SELECT and the UPDATE.
    core::Result<void> done = m_connection->db.transaction([&]() -> core::Result<void> {
        claimed.clear();
        gone.clear();
        for (const QueuedEvent& event : m_events) {
            if (claimed.size() >= count)
                break;
            std::optional<std::string> holder;  // the row's claim; nothing: the row is gone
            bool found = false;
            bool stale = false;
            if (core::Result<void> read = m_connection->run(
                    "SELECT ifnull(claim, ''), ifnull(claimed_at < CAST(?2 AS INTEGER), 1) FROM usage_events WHERE uuid = ?1;",
                    {event.uuid, staleBefore},
                    [&](const Statement& row) {
                        found = true;
                        holder = row.text(0);
                        stale = row.text(1) == "1";
                    });
                !read)
                return read;
            if (!found) {
                // The row was deleted from the file, by another copy for instance, so the event
                // must not be sent from here. It is only noted now, because erasing from m_events
                // would upset the loop over it.
                gone.push_back(event.uuid);
                continue;
            }
            // Skipped only if another queue holds it, its claim is recent and its process runs. A
            // fresh claim "4242:…" is respected while process 4242 lives and taken over as soon as
            // that has ended. A claim of this queue's own is taken again, with its time renewed.
            if (!holder->empty() && *holder != m_claimToken && !stale && claimantRuns(*holder))
                continue;
            if (core::Result<void> marked =
                    m_connection->run("UPDATE usage_events SET claim = ?2, claimed_at = ?3 WHERE uuid = ?1;",
                                      {event.uuid, m_claimToken, now});
                !marked)
                return marked;
            // A copy: the event also stays in m_events until remove() is called with its uuid.
            claimed.push_back(event);
        }
        return {};
    });
    // The rollback has undone the marks made so far, so a failed call claims nothing, and m_events
    // is unchanged.
    if (!done)
        return core::Error{"cannot claim queued usage events: " + done.error().message};
    std::erase_if(m_events, [&gone](const QueuedEvent& event) {
        return std::find(gone.begin(), gone.end(), event.uuid) != gone.end();
    });
    return claimed;
}

core::Result<void> EventQueue::release()
{
    if (!m_connection)
        return {};
    // Matching on the token leaves the claims of other queues alone, including those of another
    // queue in this process.
    return m_connection->run("UPDATE usage_events SET claim = NULL, claimed_at = NULL WHERE claim = ?1;",
                             {m_claimToken});
}

core::Result<void> EventQueue::remove(const std::vector<std::string>& uuids)
{
    // Memory goes first, so these events are not offered again by this queue even if the delete
    // below fails.
    std::erase_if(m_events, [&uuids](const QueuedEvent& event) {
        return std::find(uuids.begin(), uuids.end(), event.uuid) != uuids.end();
    });
    if (!m_connection || uuids.empty())
        return {};
    // One transaction: a batch is acknowledged as a whole.
    core::Result<void> removed = m_connection->db.transaction([&]() -> core::Result<void> {
        for (const std::string& uuid : uuids) {
            if (core::Result<void> done = m_connection->run("DELETE FROM usage_events WHERE uuid = ?1;", {uuid}); !done)
                return done;
        }
        return {};
    });
    if (!removed)
        return core::Error{"cannot remove sent usage events: " + removed.error().message};
    return {};
}

core::Result<void> EventQueue::clear()
{
    // Unlike remove(), this empties the whole table, with rows claimed by other copies; the
    // identity table is not touched.
    m_events.clear();
    if (m_connection) {
        if (core::Result<void> done = m_connection->db.exec("DELETE FROM usage_events;"); !done)
            return core::Error{"cannot drop the queued usage events: " + done.error().message};
    }
    return {};
}

// Reading resets the count, so each dropped event is reported once.
std::uint64_t EventQueue::takeDropped() { return std::exchange(m_dropped, 0); }

std::string EventQueue::anonymousId()
{
    // The identifier is settled at the first call and then kept, so it stays the same for this
    // object even if storing it failed.
    if (!m_anonymousId.empty())
        return m_anonymousId;
    if (m_connection) {
        (void)m_connection->run("SELECT value FROM usage_identity WHERE key = ?1;", {ID_KEY},
                                [this](const Statement& row) { m_anonymousId = row.text(0); });
        if (!m_anonymousId.empty() && !wellFormedId(m_anonymousId)) {
            core::log::warning(LOG, "the stored anonymous identifier is damaged; a new one replaces it");
            m_anonymousId.clear();
        }
    }
    if (m_anonymousId.empty()) {
        m_anonymousId = core::randomUuid();
        if (m_connection)
            (void)m_connection->run("INSERT OR REPLACE INTO usage_identity(key, value) VALUES(?1, ?2);",
                                    {ID_KEY, m_anonymousId});
    }
    return m_anonymousId;
}

}  // namespace budtick::storage
