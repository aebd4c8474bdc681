#pragma once

#include "core/history.h"
#include "core/signal.h"

namespace budtick::storage {

class SqliteKeyValueStore;

/// The focus history as the state database holds it: the table history, which the key/value
/// store adds to in the commits that end sessions (`KeyValueStore::appendHistory`). Each read is
/// one query on an index: the records by the local day a session started on; the counts and the
/// streaks, and the seconds of each day, from the tables that the database's triggers keep as
/// rows are added (a few rows, or a row a day, however long the history). Reads on the store's connection, on the
/// thread that uses the store; finds nothing while the file is not open.
class HistoryTable final : public core::HistoryReader {
public:
    explicit HistoryTable(SqliteKeyValueStore& store);

    std::vector<core::HistoryRecord> startedOn(core::LocalDay firstDay, core::LocalDay lastDay) override;
    core::Streaks focusStreaks(core::LocalDay today) override;
    core::FocusCounts focusCounts() override;
    std::vector<core::DayTotals> dayTotals(core::DayRange range) override;
    std::vector<std::vector<std::string>> plantsByDay(core::DayRange range) override;
    void forEach(const std::function<void(const core::HistoryRecord&)>& visit) override;
    bool clear() override;

private:
    SqliteKeyValueStore& m_store;
    core::Signal<>::ScopedConnection m_appended;
};

}  // namespace budtick::storage
