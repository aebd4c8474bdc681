#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/key_value_store.h"

namespace budtick::testing {

// The entries in memory. It can be told to refuse commits, as a locked or full database would.
class MemoryKeyValueStore final : public core::KeyValueStore {
public:
    MemoryKeyValueStore() = default;

    [[nodiscard]] int writeCount() const { return m_writes; }  // entries saved, over all commits
    [[nodiscard]] int commitCount() const { return m_commits; }
    [[nodiscard]] const Entries& entries() const { return m_entries; }  // what is saved
    [[nodiscard]] const std::vector<core::HistoryRecord>& history() const { return m_history; }  // saved records
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    /// As a database another process held locked at the start: nothing stored can be read and
    /// nothing is saved until it is available again and the retry timer opens it.
    void startClosed()
    {
        m_unavailable = true;
        m_closed = true;
        waitToOpen();
    }

    /// Called after each commit with the saved entries (e.g. to look at every state that a
    /// killed process could leave behind).
    std::function<void(const Entries&)> onCommit;

protected:
    core::Result<void> commit(const Entries& entries, const std::vector<core::HistoryRecord>& history) override
    {
        if (m_unavailable || m_closed)
            return core::Error{"unavailable"};
        for (const auto& [key, value] : entries)
            m_entries.insert_or_assign(key, value);
        m_history.insert(m_history.end(), history.begin(), history.end());
        m_writes += static_cast<int>(entries.size());
        ++m_commits;
        if (onCommit)
            onCommit(m_entries);
        return {};
    }
    core::Result<std::optional<std::string>> readCommitted(std::string_view key) override
    {
        if (m_closed)
            return std::optional<std::string>();
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    core::Result<void> openLate() override
    {
        if (m_unavailable)
            return core::Error{"locked"};
        m_closed = false;
        return {};
    }

private:
    Entries m_entries;
    std::vector<core::HistoryRecord> m_history;
    int m_writes = 0;
    int m_commits = 0;
    bool m_unavailable = false;
    bool m_closed = false;
};

}  // namespace budtick::testing
