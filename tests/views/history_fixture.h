#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTimeZone>

#include "support/memory_history_reader.h"
#include "view_fixture.h"
#include "views/history/history_dates.h"

namespace budtick::testing {

// Sets the default locale for the test's life (its week start, its day names).
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale)
        : m_old(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~LocaleScope() { QLocale::setDefault(m_old); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_old;
};

// The history pages' world: a history in memory and a fixed today, Wednesday 16 December 2026,
// in an English (UK) locale whose weeks start on Monday.
struct HistoryFixture : ViewFixture {
    static inline const QDate TODAY{2026, 12, 16};

    HistoryFixture()
        : locale(QLocale(QLocale::English, QLocale::UnitedKingdom))
    {
    }

    LocaleScope locale;
    MemoryHistoryReader history;

    [[nodiscard]] views::ViewContext historyContext(kit::ToastArea* toasts = nullptr)
    {
        views::ViewContext result = context(toasts);
        result.history = &history;
        result.today = [] { return TODAY; };
        return result;
    }
};

// A session that ended on `date` at `hour`:`minute` in its own local time (UTC offset
// `offsetSeconds`), having counted `minutes`.
inline core::HistoryRecord sessionEnding(QDate date, int hour, int minute, double minutes, const char* type = "focus",
                                         int offsetSeconds = 0)
{
    const std::int64_t localEnd = views::localDayOf(date) * 86'400'000 + (hour * 60 + minute) * 60'000LL;
    core::HistoryRecord record;
    record.endedMs = localEnd - offsetSeconds * 1000LL;
    record.startedMs = record.endedMs - static_cast<std::int64_t>(minutes * 60'000);
    record.utcOffsetSeconds = offsetSeconds;
    record.type = type;
    record.plannedSeconds = minutes * 60;
    record.elapsedSeconds = minutes * 60;
    record.preset = "classic";
    record.plant = "peace-lily";
    return record;
}

inline core::HistoryRecord withOutcome(core::HistoryRecord record, core::SessionOutcome outcome)
{
    record.outcome = outcome;
    return record;
}

inline core::HistoryRecord completingPlan(core::HistoryRecord record, const char* plant)
{
    record.planCompleted = true;
    record.plant = plant;
    return record;
}

}  // namespace budtick::testing
