#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"

namespace budtick::storage {

/// One event waiting to be sent: its uuid and the JSON text of its record.
struct QueuedEvent {
    std::string uuid;
    std::string body;
};

/// The events waiting to be sent, oldest first, in memory and in the table
/// usage_events(seq, uuid, body) of state.sqlite3, so that a queued event survives a restart or
/// a killed process. The table has its own connection (the sending thread's): the stores'
/// `entries` are never touched. A database written by a newer program is not written to: the
/// queue then lives in memory.
///
/// Bounded: pushing onto a full queue drops the oldest events, and `takeDropped()` counts them
/// for a log line. An event leaves by `remove`, after a server acknowledged it, or by `clear`,
/// when the user stops sending.
///
/// Two copies of the program on one data folder load the same rows; each sends only the rows it
/// `claim`s, in one transaction, so no event goes out twice. A claim is given back by `release`
/// after a failed send; one left by a copy that has ended is free at once, and any claim counts
/// as free after `CLAIM_TIMEOUT_MS`.
///
/// Not thread-safe: the client's sending thread is its only user.
class EventQueue {
public:
    static constexpr std::size_t DEFAULT_CAPACITY = 10'000;
    static constexpr int BUSY_TIMEOUT_MS = 1000;  // off the window's thread, waiting is fine
    static constexpr std::int64_t CLAIM_TIMEOUT_MS = 10 * 60 * 1000;

    /// Opens the database in `file` and loads what an earlier run left.
    [[nodiscard]] static core::Result<std::unique_ptr<EventQueue>> open(const std::filesystem::path& file,
                                                                        std::size_t capacity = DEFAULT_CAPACITY);
    /// A queue kept only in memory, for when the database cannot be opened.
    [[nodiscard]] static std::unique_ptr<EventQueue> inMemory(std::size_t capacity = DEFAULT_CAPACITY);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    /// Queues the event; it is in memory even when saving it fails (the error says why).
    core::Result<void> push(QueuedEvent event);
    /// Up to `count` events, oldest first.
    [[nodiscard]] std::vector<QueuedEvent> peek(std::size_t count) const;
    /// Up to `count` of the oldest events, each claimed for this queue in the database (at
    /// `nowMs`): events another copy claims are passed over, and those another copy has sent
    /// (their rows are gone) are forgotten.
    [[nodiscard]] core::Result<std::vector<QueuedEvent>> claim(std::size_t count, std::int64_t nowMs);
    /// Gives back every claim this queue holds.
    core::Result<void> release();
    /// Forgets the events with these uuids, in memory and on disk.
    core::Result<void> remove(const std::vector<std::string>& uuids);
    /// Forgets every event, in memory and on disk.
    core::Result<void> clear();
    [[nodiscard]] std::size_t size() const { return m_events.size(); }
    [[nodiscard]] bool empty() const { return m_events.empty(); }
    /// How many events the bound dropped since the last call.
    [[nodiscard]] std::uint64_t takeDropped();

    /// The anonymous identifier of this installation: a random version-4 UUID made on first use
    /// and kept in usage_identity(key, value).
    [[nodiscard]] std::string anonymousId();

private:
    struct Connection;
    EventQueue(std::unique_ptr<Connection> connection, std::size_t capacity);

    std::unique_ptr<Connection> m_connection;  // null for a queue in memory only
    std::size_t m_capacity;
    std::deque<QueuedEvent> m_events;  // the table's rows in `seq` order
    std::uint64_t m_dropped = 0;
    std::string m_anonymousId;  // empty until first asked for
    std::string m_claimToken;  // this queue's mark on the rows it claims
};

}  // namespace budtick::storage
