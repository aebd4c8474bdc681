#include "calendar_page.h"

#include <algorithm>

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include "core/settings_store.h"
#include "core/stores.h"
#include "history_dates.h"
#include "kit/icon_button.h"
#include "kit/instant_tooltip.h"
#include "kit/scroll_bar.h"
#include "kit/text_button.h"
#include "kit/themed_label.h"
#include "plant_stills.h"
#include "style/palette.h"

namespace budtick::views {

using style::ColorRole;

namespace {

constexpr int SESSION_LIST_HEIGHT = 280;

QString outcomeText(core::SessionOutcome outcome)
{
    switch (outcome) {
    case core::SessionOutcome::Completed:
        return QObject::tr("Completed");
    case core::SessionOutcome::Skipped:
        return QObject::tr("Skipped");
    case core::SessionOutcome::Restarted:
        return QObject::tr("Restarted");
    case core::SessionOutcome::Replaced:
        return QObject::tr("Replaced");
    }
    return {};
}

// The wall-clock time of an instant at a UTC offset.
QString localTimeText(std::int64_t utcMs, int offsetSeconds, const QLocale& locale)
{
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(utcMs + static_cast<std::int64_t>(offsetSeconds) * 1000, QTimeZone::utc());
    return locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace

std::vector<core::HistoryRecord> DayDialog::sessionsOn(QDate date, const std::vector<core::HistoryRecord>& records)
{
    const core::LocalDay day = localDayOf(date);
    std::vector<core::HistoryRecord> sessions;
    for (const core::HistoryRecord& record : records) {
        if (core::startDayOf(record) == day || core::endDayOf(record) == day)
            sessions.push_back(record);
    }
    return sessions;
}

DayDialog::DayDialog(QWidget* window, QDate date, const CalendarDays& days,
                     const std::vector<core::HistoryRecord>& records)
    : kit::Dialog(window, QLocale().toString(date, QStringLiteral("dddd d MMMM yyyy")), QString())
{
    setObjectName(QStringLiteral("DayDialog"));
    const QLocale locale;
    const std::vector<core::HistoryRecord> sessions = sessionsOn(date, records);
    const core::DayRange day{localDayOf(date), localDayOf(date)};
    const core::DayTotals totals = core::secondsPerDay(sessions, day).front();
    QString summary = tr("%1 of focus").arg(focusTimeText(totals.focusSeconds));
    if (totals.breakSeconds > 0)
        summary += tr(", %1 of breaks").arg(focusTimeText(totals.breakSeconds));
    const auto plants = static_cast<int>(days.plantsOn(date).size());
    if (plants > 0)
        summary += plants == 1 ? tr(", 1 plant") : tr(", %1 plants").arg(plants);
    descriptionLabel()->setText(summary);

    if (sessions.empty()) {
        contentLayout()->addWidget(
            new kit::ThemedLabel(tr("No sessions on this day."), 14, QFont::Normal, ColorRole::MutedForeground));
    } else {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("sessions"));
        auto* grid = new QGridLayout(list);
        grid->setContentsMargins(0, 0, 8, 0);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(8);
        int row = 0;
        for (const core::HistoryRecord& record : sessions) {
            const bool focus = record.type == "focus";
            const QString cells[] = {
                localTimeText(record.startedMs, record.utcOffsetSeconds, locale),
                focus ? tr("Focus") : tr("Break"),
                focusTimeText(record.elapsedSeconds),
                outcomeText(record.outcome),
            };
            for (int column = 0; column < 4; ++column) {
                auto* cell =
                    new kit::ThemedLabel(cells[column], 14, column == 1 ? QFont::Medium : QFont::Normal,
                                         column == 3 ? ColorRole::MutedForeground : ColorRole::PopoverForeground, list);
                grid->addWidget(cell, row, column);
            }
            ++row;
        }
        grid->setColumnStretch(3, 1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sessionScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBar(new kit::ScrollBar(scroll));
        scroll->setWidget(list);
        scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        scroll->setFixedHeight(std::min(SESSION_LIST_HEIGHT, list->sizeHint().height()));
        contentLayout()->addWidget(scroll);
    }
    auto* close = new kit::TextButton(tr("Close"), kit::TextButton::Variant::Outline);
    close->setObjectName(QStringLiteral("close"));
    addButton(close);
    setInitialFocus(close);
    connect(close, &QAbstractButton::clicked, this, &kit::Dialog::dismiss);
}

CalendarPage::CalendarPage(const ViewContext& context, QWidget* parent)
    : base(parent)
    , m_context(context)
    , m_ownStills(context.plantStills
                      ? nullptr
                      : std::make_unique<PlantStills>(context.stores.settings.plants(), context.playerFactory))
    , m_stills(context.plantStills ? context.plantStills : m_ownStills.get())
    , m_today(context.currentDate())
    , m_selected(m_today)
    , m_column(new QVBoxLayout(this))
    , m_previous(new kit::IconButton(QStringLiteral("chevron-left"), tr("Previous month"),
                                     kit::IconButton::Variant::Outline, this))
    , m_title(new kit::ThemedLabel(QString(), 16, QFont::DemiBold, ColorRole::Foreground, this))
    , m_next(new kit::IconButton(QStringLiteral("chevron-right"), tr("Next month"), kit::IconButton::Variant::Outline,
                                 this))
    , m_todayButton(new kit::TextButton(tr("Today"), kit::TextButton::Variant::Outline, this))
    , m_stack(new QStackedWidget(this))
    , m_grid(new MonthGrid(m_days, m_stills, m_stack))
    , m_year(new YearMap(m_days, m_stills, m_stack))
{
    setObjectName(QStringLiteral("CalendarPage"));
    m_column->setContentsMargins(PADDING_X, PADDING_Y, PADDING_X, PADDING_Y);
    m_column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(new kit::ThemedLabel(tr("Calendar"), 20, QFont::DemiBold, ColorRole::Foreground, this), 1);
    for (const auto& [view, label, name] : {std::tuple{View::Month, tr("Month"), QStringLiteral("view-month")},
                                            std::tuple{View::Year, tr("Year"), QStringLiteral("view-year")}}) {
        auto* button = new kit::TextButton(label, kit::TextButton::Variant::Ghost, this);
        button->setObjectName(name);
        button->setSize(kit::TextButton::Size::Small);
        button->setCheckable(true);
        connect(button, &QAbstractButton::clicked, this, [this, view = view] { setView(view); });
        header->addWidget(button);
        m_viewButtons.push_back(button);
    }
    m_column->addLayout(header);

    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(8);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_next->setObjectName(QStringLiteral("next"));
    m_title->setObjectName(QStringLiteral("periodTitle"));
    m_todayButton->setObjectName(QStringLiteral("today"));
    m_todayButton->setSize(kit::TextButton::Size::Small);
    navigation->addWidget(m_previous);
    navigation->addWidget(m_next);
    navigation->addSpacing(8);
    navigation->addWidget(m_title, 1);
    navigation->addWidget(m_todayButton);
    m_column->addLayout(navigation);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { stepPeriod(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { stepPeriod(1); });
    connect(m_todayButton, &QAbstractButton::clicked, this, [this] { selectDate(m_today); });

    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_year);
    m_column->addWidget(m_stack);
    m_column->addStretch(1);
    for (CalendarView* view : {static_cast<CalendarView*>(m_grid), static_cast<CalendarView*>(m_year)}) {
        connect(view, &CalendarView::selectRequested, this, [this](QDate date) { selectDate(date); });
        connect(view, &CalendarView::openRequested, this, [this](QDate date) { openDay(date); });
    }

    // Tab walks the page as it reads; the buttons were made before the header.
    const QWidget* order[] = {m_viewButtons[0], m_viewButtons[1], m_previous, m_next, m_todayButton, m_grid, m_year};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));

    if (m_context.history)
        m_connections.push_back(m_context.history->changed.connect([this] { reload(); }));
    m_connections.push_back(m_context.stores.settings.changed.connect([this] {
        // The goal sets the fill's full strength; other settings change nothing here.
        if (m_context.stores.settings.dailyFocusGoalMinutes() != m_goalMinutes)
            reload();
    }));
    reload();
}

CalendarPage::~CalendarPage() = default;

core::DayRange CalendarPage::rangeFor(QDate date) const
{
    if (m_view == View::Year)
        return dayRange(QDate(date.year(), 1, 1), QDate(date.year(), 12, 31));
    const QDate first = weekStartOf(QDate(date.year(), date.month(), 1), QLocale());
    return dayRange(first, first.addDays(41));
}

void CalendarPage::reload()
{
    m_today = m_context.currentDate();
    const core::DayRange range = rangeFor(m_selected);
    // A row a day, however many sessions the days held; a day's sessions are read when it opens.
    m_days.range = range;
    m_days.focusSeconds.assign(static_cast<std::size_t>(range.size()), 0);
    m_days.plants.assign(static_cast<std::size_t>(range.size()), {});
    double most = 0;
    if (m_context.history) {
        const std::vector<core::DayTotals> totals = m_context.history->dayTotals(range);
        for (std::size_t i = 0; i < totals.size() && i < m_days.focusSeconds.size(); ++i) {
            m_days.focusSeconds[i] = totals[i].focusSeconds;
            most = std::max(most, totals[i].focusSeconds);
        }
        std::vector<std::vector<std::string>> plants = m_context.history->plantsByDay(range);
        if (plants.size() == m_days.plants.size())
            m_days.plants = std::move(plants);
    }
    // Full strength at the daily goal; without one, at the busiest day shown (an hour at least).
    m_goalMinutes = m_context.stores.settings.dailyFocusGoalMinutes();
    m_days.fullSeconds = m_goalMinutes > 0 ? m_goalMinutes * 60.0 : std::max(most, 3600.0);
    syncControls();
}

void CalendarPage::syncControls()
{
    const QLocale locale;
    for (std::size_t i = 0; i < m_viewButtons.size(); ++i) {
        const bool current = static_cast<int>(i) == static_cast<int>(m_view);
        m_viewButtons[i]->setBordered(current);
        m_viewButtons[i]->setChecked(current);
    }
    const QString unit = m_view == View::Year ? tr("year") : tr("month");
    m_previous->setLabel(tr("Previous %1").arg(unit));
    m_next->setLabel(tr("Next %1").arg(unit));
    kit::setInstantTooltip(m_previous, tr("Previous %1").arg(unit));
    kit::setInstantTooltip(m_next, tr("Next %1").arg(unit));
    m_title->setText(periodTitle());
    m_grid->setMonth(QDate(m_selected.year(), m_selected.month(), 1), dateOf(m_days.range.first));
    m_year->setYear(m_selected.year(), firstWeekdayOf(locale));
    m_stack->setCurrentWidget(m_view == View::Year ? static_cast<QWidget*>(m_year) : m_grid);
    for (CalendarView* view : {static_cast<CalendarView*>(m_grid), static_cast<CalendarView*>(m_year)})
        view->setDates(m_today, m_selected);
}

QString CalendarPage::periodTitle() const
{
    return m_view == View::Year ? QString::number(m_selected.year())
                                : QLocale().toString(m_selected, QStringLiteral("MMMM yyyy"));
}

void CalendarPage::setView(View view)
{
    if (view == m_view) {
        syncControls();
        return;
    }
    const bool focused = m_stack->currentWidget()->hasFocus();
    m_view = view;
    reload();
    if (focused)
        m_stack->currentWidget()->setFocus(Qt::OtherFocusReason);
}

void CalendarPage::selectDate(QDate date)
{
    if (!date.isValid())
        return;
    const bool shown = m_days.range.contains(localDayOf(date))
        && (m_view == View::Year || (date.month() == m_selected.month() && date.year() == m_selected.year()));
    m_selected = date;
    if (shown)
        syncControls();
    else
        reload();
}

void CalendarPage::stepPeriod(int direction)
{
    selectDate(m_view == View::Year ? m_selected.addYears(direction) : m_selected.addMonths(direction));
}

void CalendarPage::openDay(QDate date)
{
    if (!m_days.holds(date))
        return;
    const core::LocalDay day = localDayOf(date);
    const std::vector<core::HistoryRecord> records =
        m_context.history ? m_context.history->startedOn(day - 1, day) : std::vector<core::HistoryRecord>{};
    auto* dialog = new DayDialog(window(), date, m_days, records);
    dialog->open();
}

void CalendarPage::resizeEvent(QResizeEvent* event)
{
    const int side = PADDING_X + std::max(0, (width() - MAX_WIDTH) / 2);
    const QMargins margins(side, PADDING_Y, side, PADDING_Y);
    if (m_column->contentsMargins() != margins)
        m_column->setContentsMargins(margins);
    base::resizeEvent(event);
}

}  // namespace budtick::views
