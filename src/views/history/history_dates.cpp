#include "history_dates.h"

namespace budtick::views {
namespace {

const QDate EPOCH(1970, 1, 1);

}  // namespace

core::LocalDay localDayOf(QDate date) { return EPOCH.daysTo(date); }

QDate dateOf(core::LocalDay day) { return EPOCH.addDays(day); }

core::DayRange dayRange(QDate first, QDate last) { return {localDayOf(first), localDayOf(last)}; }

int firstWeekdayOf(const QLocale& locale) { return static_cast<int>(locale.firstDayOfWeek()); }

QDate weekStartOf(QDate date, const QLocale& locale)
{
    return dateOf(core::weekStartOf(localDayOf(date), firstWeekdayOf(locale)));
}

QString shortDayName(QDate date, const QLocale& locale) { return locale.toString(date, QStringLiteral("ddd d MMM")); }

QString dayAndMonth(QDate date, const QLocale& locale) { return locale.toString(date, QStringLiteral("d MMMM")); }

QString focusTimeText(double seconds) { return QString::fromStdString(core::formatFocusTime(seconds)); }

QString daysText(std::int64_t days)
{
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
}

}  // namespace budtick::views
