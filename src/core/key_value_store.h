#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "history.h"
#include "result.h"
#include "signal.h"

namespace budtick::core {

/// Text entries under text keys, as the program sees them: a read returns the newest text
/// written under the key, and a write replaces it.
///
/// Writes are saved at once when the backing store can take them. When it cannot (another
/// process holds the lock, the disk is full, the database could not be opened yet), the newest
/// text of each entry is kept pending, reads go on seeing it, and it is saved with the next
/// write or by `flushPending()`, which a retry timer calls (see `retryPendingWith`). One warning
/// is logged when saving starts to fail and one info line when it works again.
///
/// A backing store that cannot be opened at the start (another process holds it locked) is
/// tried again on the retry timer. Until it opens, nothing stored is known, so nothing is saved:
/// the writes made meanwhile hold the initial values, which must not replace the user's. When it
/// opens, `openedLate` tells the owners of the entries to load what is stored and write the
/// changes made since the start on top of it.
///
/// The store also keeps the focus history: `appendHistory` adds the record of an ended session,
/// saved in the same commit as the entries written with it, so that a killed process never
/// leaves a session ended in the entries without its record, or recorded twice. A record that
/// cannot be saved yet is kept pending with the entries.
///
/// The writes that one operation makes to several entries are saved together, in one commit:
///
///     KeyValueStore::Transaction batch(storage);  // storage may be null
///     storage->write("sessions", …);
///     storage->write("timer-store", …);
///     // both saved here, as the outermost transaction ends
class KeyValueStore {
public:
    using Entries = std::map<std::string, std::string, std::less<>>;

    virtual ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    [[nodiscard]] std::optional<std::string> read(std::string_view key);
    /// True when the text is saved, false when it is pending (or waits for the transaction).
    bool write(std::string_view key, std::string_view value);
    /// Adds an ended session's record to the history, with the writes of the transaction.
    bool appendHistory(HistoryRecord record);

    /// Tries to save what is pending; true when nothing is left pending. Inside a transaction
    /// it waits for the transaction's end.
    bool flushPending();
    [[nodiscard]] bool hasPending() const { return !m_pending.empty() || !m_pendingHistory.empty(); }

    /// From now on, while something is pending, `flushPending` runs every `periodMs` on `ticks`
    /// (the user-interface thread's timers), so that pending text is saved soon after the
    /// backing store can take it again, without waiting for the next change.
    void retryPendingWith(std::shared_ptr<TickSource> ticks, int periodMs = RETRY_PERIOD_MS);

    static constexpr int RETRY_PERIOD_MS = 1000;

    /// True while a backing store that could not be opened at the start is still closed.
    [[nodiscard]] bool waitsToOpen() const { return m_waitingToOpen; }

    /// Notified once, when a backing store that could not be opened at the start opens, with
    /// the writes made meanwhile set aside and a transaction running: each owner of an entry
    /// reloads what is stored and writes its changes since the start on top, and all of it is
    /// saved in one commit. A write set aside that nobody makes again is saved when nothing is
    /// stored under its key, and dropped with a warning when something is.
    Signal<> openedLate;
    /// After records were saved to the history.
    Signal<> historyAppended;

    /// Groups writes into one commit. Transactions nest: the writes are saved when the
    /// outermost one ends. A null store is allowed and makes this do nothing.
    class [[nodiscard]] Transaction {
    public:
        explicit Transaction(KeyValueStore* store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        KeyValueStore* m_store;
    };

protected:
    KeyValueStore() = default;

    /// Saves all `entries` and adds the `history` records in one atomic commit: all of them or,
    /// with an error, none.
    [[nodiscard]] virtual Result<void> commit(const Entries& entries, const std::vector<HistoryRecord>& history) = 0;
    /// The saved text under `key`, nothing when there is none, or an error.
    [[nodiscard]] virtual Result<std::optional<std::string>> readCommitted(std::string_view key) = 0;

    /// For a store that is open but cannot save (a file of a newer version): the first failed
    /// save then logs no second warning; a recovery is still reported.
    void noteUnavailable() { m_failing = true; }
    /// For a store that could not be opened at its start: saving waits until `openLate` works.
    void waitToOpen();
    /// Opens the backing store; tried on the retry timer while `waitsToOpen()`.
    [[nodiscard]] virtual Result<void> openLate() { return {}; }

private:
    void startRetrying();
    bool finishOpening();

    Entries m_pending;  // the newest text of entries not saved yet
    std::vector<HistoryRecord> m_pendingHistory;  // records not saved yet, oldest first
    int m_transactionDepth = 0;
    bool m_failing = false;
    bool m_waitingToOpen = false;
    std::shared_ptr<TickSource> m_retryTicks;
    int m_retryPeriodMs = RETRY_PERIOD_MS;
    std::unique_ptr<RepeatingTimer> m_retryTimer;
};

}  // namespace budtick::core
