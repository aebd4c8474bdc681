#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/result.h"
#include "core/usage_events.h"
#include "payload.h"
#include "storage/event_queue.h"
#include "transport.h"

namespace budtick::usage {

using storage::EventQueue;
using storage::QueuedEvent;

/// How the client batches and retries; the defaults are the program's, tests shorten the waits.
struct ClientOptions {
    std::size_t capacity = EventQueue::DEFAULT_CAPACITY;
    std::size_t batchSize = 50;  // events per POST
    std::chrono::milliseconds firstRetryDelay{1000};  // doubled after each failure...
    std::chrono::milliseconds maxRetryDelay{5 * 60 * 1000};  // ...up to this
    // Sends nothing, and keeps what is captured, until `setAllowed` has been called: for a program
    // that reads whether its user lets events go out only after it has made the client.
    bool waitForConsent = false;
};

/// The one sending client of the main window. `capture` stamps the event and hands it to a
/// background thread, which keeps it in the `EventQueue` (state.sqlite3) and POSTs batches to
/// `{host}/batch/`:
/// - 2xx: the batch leaves the queue (only then, so an acknowledged event is never sent again);
/// - no answer, 5xx, 408 or 429: the batch stays and is tried again after an exponential
///   back-off with jitter;
/// - any other answer (a 4xx, a redirect): the service will never take it; it is dropped with
///   a log line.
///
/// Turned off (empty token, or do-not-track), it starts no thread, opens nothing and drops
/// every event quietly.
///
///     auto client = UsageClient::create(settings, dataFolder / "state.sqlite3",
///                                       std::make_shared<CurlTransport>(settings.extraCaFile), clock);
///     client->capture("timer-started", {{"duration", 1500}, {"type", "focus"}});
///     client->flush(std::chrono::steady_clock::now() + std::chrono::seconds(2));  // at exit
class UsageClient final : public core::UsageEvents {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds EXIT_FLUSH_LIMIT{2};

    /// Fails only for a host that `checkHost` refuses (and only when sending is on). A database
    /// that cannot be opened is logged and the events are kept in memory instead. A null clock
    /// means the system's.
    [[nodiscard]] static core::Result<std::unique_ptr<UsageClient>>
    create(const UsageSettings& settings, const std::filesystem::path& database, std::shared_ptr<Transport> transport,
           std::shared_ptr<const core::WallClock> clock, ClientOptions options = {});
    /// Flushes for at most `EXIT_FLUSH_LIMIT` unless `flush` ran already.
    ~UsageClient() override;
    UsageClient(const UsageClient&) = delete;
    UsageClient& operator=(const UsageClient&) = delete;

    /// Returns at once, whatever the network does; never throws. Dropped when turned off or
    /// after `flush`.
    void capture(const std::string& name, const nlohmann::ordered_json& properties) override;

    /// For exit: waits until everything captured is sent, or until the deadline, or until the
    /// next try would come after it; then stops the sending thread (a request still running is
    /// left to finish on its own). True when nothing was left unsent. What is left stays in
    /// the database for the next run.
    bool flush(Deadline deadline);

    /// Whether the user lets events go out. Not allowed: what is queued, in memory and in the
    /// database, is dropped at once, and every later event as it comes. Allowed again: events are
    /// kept and sent as before.
    void setAllowed(bool allowed);

    [[nodiscard]] bool enabled() const { return m_shared != nullptr; }

private:
    struct Shared;
    explicit UsageClient(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;  // null when turned off; the sending thread holds it too
    std::thread m_thread;
};

}  // namespace budtick::usage
