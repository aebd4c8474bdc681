#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/history_stats.h"

namespace budtick::testing {

// The focus history in memory, answering as the stored one does from its index: the records
// sorted by the day they started on, each range found by binary search. It counts its reads.
class MemoryHistoryReader final : public core::HistoryReader {
public:
    MemoryHistoryReader() = default;
    explicit MemoryHistoryReader(std::vector<core::HistoryRecord> records) { setRecords(std::move(records)); }

    void setRecords(std::vector<core::HistoryRecord> records)
    {
        m_records = std::move(records);
        std::stable_sort(m_records.begin(), m_records.end(), [](const auto& a, const auto& b) {
            return core::startDayOf(a) != core::startDayOf(b) ? core::startDayOf(a) < core::startDayOf(b)
                                                              : a.startedMs < b.startedMs;
        });
        m_days.clear();
        m_days.reserve(m_records.size());
        for (const core::HistoryRecord& record : m_records)
            m_days.push_back(core::startDayOf(record));
        changed.notify();
    }
    void add(const core::HistoryRecord& record)
    {
        std::vector<core::HistoryRecord> records = m_records;
        records.push_back(record);
        setRecords(std::move(records));
    }
    [[nodiscard]] const std::vector<core::HistoryRecord>& records() const { return m_records; }

    std::vector<core::HistoryRecord> startedOn(core::LocalDay firstDay, core::LocalDay lastDay) override
    {
        ++rangeReads;
        return recordsFrom({firstDay, lastDay});
    }
    // One read of the range, as the stored days' table answers it.
    std::vector<core::DayTotals> dayTotals(core::DayRange range) override
    {
        ++rangeReads;
        return core::secondsPerDay(recordsFrom(core::readRangeFor(range)), range);
    }
    std::vector<std::vector<std::string>> plantsByDay(core::DayRange range) override
    {
        return core::plantsPerDay(recordsFrom(core::readRangeFor(range)), range);
    }
    core::Streaks focusStreaks(core::LocalDay today) override
    {
        std::vector<core::LocalDay> days;
        for (const core::HistoryRecord& record : m_records) {
            if (record.type == "focus" && record.outcome == core::SessionOutcome::Completed
                && (days.empty() || days.back() != core::startDayOf(record)))
                days.push_back(core::startDayOf(record));
        }
        return core::streaksOf(days, today);
    }
    core::FocusCounts focusCounts() override
    {
        core::FocusCounts counts;
        for (const core::HistoryRecord& record : m_records) {
            if (record.type != "focus")
                continue;
            counts.completed += record.outcome == core::SessionOutcome::Completed ? 1 : 0;
            counts.skipped += record.outcome == core::SessionOutcome::Skipped ? 1 : 0;
        }
        return counts;
    }
    void forEach(const std::function<void(const core::HistoryRecord&)>& visit) override
    {
        for (const core::HistoryRecord& record : m_records)
            visit(record);
    }
    bool clear() override
    {
        if (refusesClear)
            return false;
        setRecords({});
        return true;
    }

    int rangeReads = 0;  // calls of startedOn and dayTotals
    bool refusesClear = false;  // as a store that cannot take the change now

private:
    [[nodiscard]] std::vector<core::HistoryRecord> recordsFrom(core::DayRange days) const
    {
        const auto from = std::lower_bound(m_days.begin(), m_days.end(), days.first);
        const auto to = std::upper_bound(from, m_days.end(), days.last);
        return {m_records.begin() + (from - m_days.begin()), m_records.begin() + (to - m_days.begin())};
    }

    std::vector<core::HistoryRecord> m_records;
    std::vector<core::LocalDay> m_days;  // the start day of each record, in order
};

}  // namespace budtick::testing
