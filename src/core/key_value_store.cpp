#include "key_value_store.h"

#include <utility>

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
        log::warning(log::CORE,
                     "could not read \"" + std::string(key) + "\" from the state store: " + saved.error().message);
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

bool KeyValueStore::appendHistory(HistoryRecord record)
{
    m_pendingHistory.push_back(std::move(record));
    if (m_transactionDepth > 0)
        return false;
    return flushPending();
}

bool KeyValueStore::flushPending()
{
    if (m_transactionDepth > 0)
        return !hasPending();
    if (m_waitingToOpen)
        return finishOpening();
    if (!hasPending()) {
        m_retryTimer.reset();
        return true;
    }
    const Result<void> saved = commit(m_pending, m_pendingHistory);
    if (!saved) {
        if (!m_failing) {
            m_failing = true;
            log::warning(log::CORE,
                         "the state store cannot save now (" + saved.error().message
                             + "); the changes are kept and saved as soon as it can");
        }
        startRetrying();
        return false;
    }
    m_pending.clear();
    const bool recorded = !m_pendingHistory.empty();
    m_pendingHistory.clear();
    // This may be the retry timer's own callback; a timer may be destroyed while it runs.
    m_retryTimer.reset();
    if (m_failing) {
        m_failing = false;
        log::info(log::CORE, "the state store saves again; the kept changes are saved");
    }
    if (recorded)
        historyAppended.notify();
    return true;
}

void KeyValueStore::waitToOpen()
{
    m_waitingToOpen = true;
    m_failing = true;
    // Without a tick source yet this does nothing; retryPendingWith then starts the timer, as it
    // checks m_waitingToOpen too.
    startRetrying();
}

bool KeyValueStore::finishOpening()
{
    if (!openLate()) {
        startRetrying();
        return false;
    }
    m_waitingToOpen = false;
    m_failing = false;
    // This may be the retry timer's own callback; a timer may be destroyed while it runs.
    m_retryTimer.reset();
    const Entries madeMeanwhile = std::exchange(m_pending, {});
    std::string dropped;
    {
        const Transaction batch(this);
        openedLate.notify();
        for (const auto& [key, value] : madeMeanwhile) {
            if (m_pending.contains(key))
                continue;
            if (const Result<std::optional<std::string>> stored = readCommitted(key); stored && !*stored)
                m_pending.emplace(key, value);
            else
                dropped += (dropped.empty() ? "\"" : ", \"") + key + "\"";
        }
    }
    log::info(log::CORE,
              "the state store is open now: what it holds is loaded, with the changes made meanwhile on top");
    if (!dropped.empty())
        log::warning(log::CORE,
                     "changes to " + dropped
                         + " made before the state store opened are dropped: " + "the stored text is kept");
    return !hasPending();
}

void KeyValueStore::retryPendingWith(std::shared_ptr<TickSource> ticks, int periodMs)
{
    // A running timer would make startRetrying return early and keep the old source and period.
    m_retryTimer.reset();
    m_retryTicks = std::move(ticks);
    m_retryPeriodMs = periodMs;
    if (hasPending() || m_waitingToOpen)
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
    // Going from 2 to 1 saves nothing, from 1 to 0 flushes; the count drops first because
    // flushPending refuses to commit above 0.
    if (m_store && --m_store->m_transactionDepth == 0)
        (void)m_store->flushPending();
}

}  // namespace budtick::core
