#include "usage_client.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "core/log.h"
#include "core/uuid.h"
#include "log_category.h"

namespace budtick::usage {
namespace {

using SteadyClock = std::chrono::steady_clock;

class SystemClock final : public core::WallClock {
public:
    [[nodiscard]] std::int64_t nowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// An event as `capture` stamped it, on its way to the queue.
struct Captured {
    std::string name;
    core::Json properties;
    std::int64_t timestampMs = 0;
    std::string uuid;
};

enum class Outcome { Sent, Refused, Retry };

Outcome outcomeOf(const TransportResult& answer)
{
    if (!answer)
        return Outcome::Retry;
    const long status = *answer;
    if (status >= 200 && status < 300)
        return Outcome::Sent;
    // Overloaded or rate-limited: the same batch is welcome later.
    if (status >= 500 || status == 408 || status == 429 || status < 200)
        return Outcome::Retry;
    return Outcome::Refused;
}

// Queues a captured event as the record that will be sent.
core::Result<void> push(EventQueue& queue, const Captured& event, const std::string& distinctId)
{
    const core::Json record = eventRecord(event.name, event.properties, distinctId, event.timestampMs, event.uuid);
    return queue.push({event.uuid, core::toJsonText(record)});
}

}  // namespace

struct UsageClient::Shared {
    // Fixed before the thread starts.
    std::string token;
    std::string url;
    std::filesystem::path database;
    std::shared_ptr<Transport> transport;
    std::shared_ptr<const core::WallClock> clock;
    ClientOptions options;

    std::mutex mutex;
    std::condition_variable wake;  // to the thread: something in the inbox, or stop
    std::condition_variable progress;  // from the thread: what flush waits for changed
    std::vector<Captured> inbox;  // bounded by options.capacity
    std::uint64_t inboxDropped = 0;
    bool stopping = false;
    bool posting = false;
    std::optional<bool> allowed;  // unset while waiting for the user's consent
    bool purge = false;  // to the thread: drop the queue
    bool finished = false;
    std::optional<std::size_t> queued;  // the queue's length, once the thread has opened it
    std::optional<SteadyClock::time_point> retryAt;  // while the thread waits to try again

    void run();
    // Keeps events in the database through a connection of the caller's own.
    void saveLeftOver(std::vector<Captured> events) const;
    // Nothing is left to send before `deadline`: all sent, or the next try comes later.
    [[nodiscard]] bool settledBefore(SteadyClock::time_point deadline) const
    {
        if (finished)
            return true;
        if (!inbox.empty() || posting || purge || !queued)
            return false;
        // What may not go out stays in the database, for a run that may send it.
        return *queued == 0 || !allowed.value_or(false) || (retryAt && *retryAt > deadline);
    }

private:
    std::unique_ptr<EventQueue> openQueue() const;
    void keep(EventQueue& queue, std::vector<Captured> incoming, const std::string& distinctId);
    Outcome sendBatch(EventQueue& queue);

    bool m_keepFailing = false;  // saving to the database fails; logged once
};

std::unique_ptr<EventQueue> UsageClient::Shared::openQueue() const
{
    core::Result<std::unique_ptr<EventQueue>> opened = EventQueue::open(database, options.capacity);
    if (opened)
        return std::move(*opened);
    core::log::warning(LOG, "usage events are kept in memory only: " + opened.error().message);
    return EventQueue::inMemory(options.capacity);
}

void UsageClient::Shared::saveLeftOver(std::vector<Captured> events) const
{
    core::Result<std::unique_ptr<EventQueue>> queue = EventQueue::open(database, options.capacity);
    if (!queue) {
        core::log::warning(LOG, "usage events captured at exit are lost: " + queue.error().message);
        return;
    }
    const std::string distinctId = (*queue)->anonymousId();
    for (const Captured& event : events) {
        if (const core::Result<void> saved = push(**queue, event, distinctId); !saved) {
            core::log::warning(LOG, "usage events captured at exit are lost: " + saved.error().message);
            return;
        }
    }
}

void UsageClient::Shared::keep(EventQueue& queue, std::vector<Captured> incoming, const std::string& distinctId)
{
    for (const Captured& event : incoming) {
        const core::Result<void> saved = push(queue, event, distinctId);
        if (!saved && !m_keepFailing)
            core::log::warning(LOG,
                               "usage events cannot be saved (" + saved.error().message + "); they are kept in memory");
        m_keepFailing = !saved;
    }
}

Outcome UsageClient::Shared::sendBatch(EventQueue& queue)
{
    // Only the rows this copy claims go out: another copy on the same data folder may hold the
    // same queue.
    core::Result<std::vector<QueuedEvent>> batch = queue.claim(options.batchSize, clock->nowMs());
    if (!batch) {
        core::log::info(LOG, "usage events not sent (" + batch.error().message + "); they wait for a later try");
        return Outcome::Retry;
    }
    if (batch->empty())
        return Outcome::Retry;  // another copy is sending them; what it sends is gone at the next try
    std::vector<std::string> bodies;
    std::vector<std::string> uuids;
    for (QueuedEvent& event : *batch) {
        bodies.push_back(std::move(event.body));
        uuids.push_back(std::move(event.uuid));
    }
    const TransportResult answer = transport->post(url, batchBody(token, bodies, clock->nowMs()));
    const Outcome outcome = outcomeOf(answer);
    if (outcome == Outcome::Refused)
        core::log::warning(LOG,
                           "the analytics service refused a batch of " + std::to_string(uuids.size())
                               + " usage events (HTTP " + std::to_string(*answer) + "); the batch is dropped");
    else if (outcome == Outcome::Retry)
        core::log::info(LOG,
                        "usage events not sent ("
                            + (answer ? "HTTP " + std::to_string(*answer) : answer.error().message)
                            + "); they wait for a later try");
    if (outcome != Outcome::Retry) {
        if (const core::Result<void> removed = queue.remove(uuids); !removed)
            core::log::warning(LOG, "sent usage events stay in the database: " + removed.error().message);
    } else {
        (void)queue.release();
    }
    return outcome;
}

void UsageClient::Shared::run()
{
    const std::unique_ptr<EventQueue> queue = openQueue();
    const std::string distinctId = queue->anonymousId();
    std::minstd_rand random(std::random_device{}());
    std::chrono::milliseconds delay = options.firstRetryDelay;
    std::optional<SteadyClock::time_point> nextTry;

    std::unique_lock lock(mutex);
    for (;;) {
        std::vector<Captured> incoming = std::exchange(inbox, {});
        const std::uint64_t droppedBeforeQueue = std::exchange(inboxDropped, 0);
        const bool purging = std::exchange(purge, false);
        const bool sending = allowed.value_or(false);
        lock.unlock();
        if (purging) {
            if (const core::Result<void> cleared = queue->clear(); !cleared)
                core::log::warning(LOG, cleared.error().message);
            nextTry.reset();
            delay = options.firstRetryDelay;
        }
        keep(*queue, std::move(incoming), distinctId);
        if (const std::uint64_t dropped = droppedBeforeQueue + queue->takeDropped(); dropped > 0)
            core::log::warning(
                LOG, "the usage-event queue is full; the " + std::to_string(dropped) + " oldest events were dropped");
        const bool due = sending && !queue->empty() && (!nextTry || SteadyClock::now() >= *nextTry);
        lock.lock();
        queued = queue->size();
        retryAt = due ? std::nullopt : nextTry;
        progress.notify_all();
        if (stopping)
            break;
        if (due) {
            posting = true;
            lock.unlock();
            nextTry.reset();
            if (sendBatch(*queue) == Outcome::Retry) {
                // Equal jitter: somewhere in the second half of the delay, so that many
                // clients that lost the same server do not come back at the same instant.
                std::uniform_int_distribution<std::int64_t> half(0, delay.count() / 2);
                nextTry = SteadyClock::now() + delay - std::chrono::milliseconds(half(random));
                delay = std::min(delay * 2, options.maxRetryDelay);
            } else {
                delay = options.firstRetryDelay;
            }
            lock.lock();
            posting = false;
            continue;
        }
        if (!inbox.empty() || purge || allowed.value_or(false) != sending)
            continue;
        const auto woken = [this, sending] {
            return stopping || !inbox.empty() || purge || allowed.value_or(false) != sending;
        };
        if (nextTry)
            wake.wait_until(lock, *nextTry, woken);
        else
            wake.wait(lock, woken);
    }
    finished = true;
    progress.notify_all();
}

core::Result<std::unique_ptr<UsageClient>> UsageClient::create(const UsageSettings& settings,
                                                               const std::filesystem::path& database,
                                                               std::shared_ptr<Transport> transport,
                                                               std::shared_ptr<const core::WallClock> clock,
                                                               ClientOptions options)
{
    if (!settings.enabled()) {
        // Asked not to be tracked: what an earlier run queued goes too, as when the user turns
        // sending off.
        if (settings.doNotTrack && !settings.token.empty()) {
            if (core::Result<std::unique_ptr<EventQueue>> queued = EventQueue::open(database); queued)
                (void)(*queued)->clear();
        }
        return std::unique_ptr<UsageClient>(new UsageClient(nullptr));
    }
    core::Result<std::string> origin = checkHost(settings.host);
    if (!origin)
        return origin.error();
    auto shared = std::make_shared<Shared>();
    shared->token = settings.token;
    shared->url = batchUrl(*origin);
    shared->database = database;
    shared->transport = transport ? std::move(transport) : std::make_shared<CurlTransport>(settings.extraCaFile);
    shared->clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
    options.batchSize = std::max<std::size_t>(options.batchSize, 1);
    options.firstRetryDelay = std::max(options.firstRetryDelay, std::chrono::milliseconds(1));
    shared->options = options;
    if (!options.waitForConsent)
        shared->allowed = true;
    return std::unique_ptr<UsageClient>(new UsageClient(std::move(shared)));
}

UsageClient::UsageClient(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
    if (!m_shared)
        return;
    // The thread keeps its own share: if it is still inside a request when the client goes
    // away, it finishes that request on state that is still alive.
    m_thread = std::thread([shared = m_shared] {
        try {
            shared->run();
        } catch (const std::exception& error) {
            core::log::error(LOG, std::string("the usage-event client stopped: ") + error.what());
            const std::lock_guard lock(shared->mutex);
            shared->finished = true;
            shared->progress.notify_all();
        }
    });
}

UsageClient::~UsageClient()
{
    if (m_thread.joinable())
        (void)flush(SteadyClock::now() + EXIT_FLUSH_LIMIT);
}

void UsageClient::capture(const std::string& name, const nlohmann::ordered_json& properties)
{
    if (!m_shared)
        return;
    try {
        Captured event{name, properties, m_shared->clock->nowMs(), core::randomUuid()};
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->stopping || m_shared->allowed == false)
            return;
        // The thread may be stuck on a database lock: the inbox is bounded too.
        if (m_shared->inbox.size() >= m_shared->options.capacity) {
            m_shared->inbox.erase(m_shared->inbox.begin());
            ++m_shared->inboxDropped;
        }
        m_shared->inbox.push_back(std::move(event));
        m_shared->wake.notify_one();
    } catch (const std::exception&) {
        // Out of memory or no random source: the event is lost, the caller goes on.
    }
}

void UsageClient::setAllowed(bool allowed)
{
    if (!m_shared)
        return;
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->allowed == allowed)
        return;
    m_shared->allowed = allowed;
    if (!allowed) {
        m_shared->inbox.clear();
        m_shared->purge = true;
    }
    m_shared->wake.notify_all();
}

bool UsageClient::flush(Deadline deadline)
{
    if (!m_thread.joinable())
        return !m_shared;
    std::unique_lock lock(m_shared->mutex);
    m_shared->progress.wait_until(lock, deadline, [&] { return m_shared->settledBefore(deadline); });
    const bool allSent = m_shared->finished
        ? false
        : m_shared->inbox.empty() && !m_shared->posting && m_shared->queued == std::size_t{0};
    m_shared->stopping = true;
    m_shared->wake.notify_all();
    // Outside a request the thread only touches the database, which it leaves within its busy
    // timeout; a request may hang until its own time limit, and is not waited for.
    const bool ended =
        m_shared->progress.wait_until(lock, deadline, [&] { return m_shared->finished || !m_shared->posting; });
    const bool posting = m_shared->posting;
    // A thread inside a request is not waited for, and what was captured meanwhile would go
    // down with it: that is saved from here instead, for the next run to send.
    std::vector<Captured> left = posting ? std::exchange(m_shared->inbox, {}) : std::vector<Captured>{};
    lock.unlock();
    if (ended && !posting) {
        m_thread.join();
        return allSent;
    }
    m_thread.detach();
    if (!left.empty())
        m_shared->saveLeftOver(std::move(left));
    return allSent;
}

}  // namespace budtick::usage
