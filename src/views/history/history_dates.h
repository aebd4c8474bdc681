#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include "core/history.h"
#include "core/history_stats.h"

namespace budtick::views {

// Between the pages' dates (QDate, in the user's calendar) and the history's local days.
[[nodiscard]] core::LocalDay localDayOf(QDate date);
[[nodiscard]] QDate dateOf(core::LocalDay day);
[[nodiscard]] core::DayRange dayRange(QDate first, QDate last);

// The first day of the week in `locale`, 1 (Monday) to 7 (Sunday).
[[nodiscard]] int firstWeekdayOf(const QLocale& locale);
[[nodiscard]] QDate weekStartOf(QDate date, const QLocale& locale);

// "Mon 16 Dec"; "16 December".
[[nodiscard]] QString shortDayName(QDate date, const QLocale& locale);
[[nodiscard]] QString dayAndMonth(QDate date, const QLocale& locale);
// "1 h 40 min".
[[nodiscard]] QString focusTimeText(double seconds);
// "3 days", "1 day".
[[nodiscard]] QString daysText(std::int64_t days);

}  // namespace budtick::views
