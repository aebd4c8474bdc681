#include "statistics_page.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QSaveFile>
#include <QVBoxLayout>

#include "core/settings_store.h"
#include "core/stores.h"
#include "focus_chart.h"
#include "history_dates.h"
#include "hour_strip.h"
#include "kit/confirm_dialog.h"
#include "kit/icon_button.h"
#include "kit/instant_tooltip.h"
#include "kit/switch.h"
#include "kit/text_button.h"
#include "kit/themed_label.h"
#include "stat_tiles.h"
#include "style/palette.h"

namespace budtick::views {

using style::ColorRole;

namespace {

constexpr int TOAST_MS = 3000;
constexpr int HEADING_GAP = 12;

const QString CSV_FILTER = QStringLiteral("CSV (*.csv)");
const QString ICALENDAR_FILTER = QStringLiteral("iCalendar (*.ics)");

QDate firstOfMonth(QDate date) { return {date.year(), date.month(), 1}; }

kit::ThemedLabel* heading(const QString& text, QWidget* parent)
{
    return new kit::ThemedLabel(text, 14, QFont::Medium, ColorRole::Foreground, parent);
}

QString rangeName(StatisticsPage::Range range)
{
    switch (range) {
    case StatisticsPage::Range::Week:
        return QStringLiteral("week");
    case StatisticsPage::Range::Month:
        return QStringLiteral("month");
    case StatisticsPage::Range::Year:
        return QStringLiteral("year");
    }
    return {};
}

}  // namespace

bool writeHistoryFile(core::HistoryReader& reader, const QString& path, core::ExportFormat format)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool written = true;
    core::writeHistory(reader, format, [&file, &written](std::string_view chunk) {
        if (written)
            written = file.write(chunk.data(), static_cast<qint64>(chunk.size())) == static_cast<qint64>(chunk.size());
    });
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

StatisticsPage::StatisticsPage(const ViewContext& context, QWidget* parent)
    : base(parent)
    , m_context(context)
    , m_today(context.currentDate())
    , m_anchor(m_today)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("StatisticsPage"));
    m_column->setContentsMargins(PADDING_X, PADDING_Y, PADDING_X, PADDING_Y);
    m_column->setSpacing(BLOCK_GAP);
    auto* title = new kit::ThemedLabel(tr("Statistics"), 20, QFont::DemiBold, ColorRole::Foreground, this);
    title->setObjectName(QStringLiteral("title"));
    m_column->addWidget(title);
    // Built in reading order, which is also the order Tab walks.
    m_column->addWidget(buildFigures());
    m_column->addWidget(buildChart());
    m_column->addWidget(buildHours());
    m_column->addWidget(buildGoal());
    m_column->addWidget(buildHistoryActions());
    m_column->addStretch(1);

    if (m_context.history)
        m_connections.push_back(m_context.history->changed.connect([this] { reload(); }));
    m_connections.push_back(m_context.stores.settings.changed.connect([this] { showGoal(); }));
    showGoal();
    reload();
}

StatisticsPage::~StatisticsPage() = default;

QWidget* StatisticsPage::buildFigures()
{
    auto* figures = new QWidget(this);
    figures->setObjectName(QStringLiteral("figures"));
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    m_todayTile = new TodayTile(figures);
    m_week = new StatTile(tr("This week"), figures);
    m_month = new StatTile(tr("This month"), figures);
    m_completed = new StatTile(tr("Completed focus sessions"), figures);
    m_currentStreak = new StatTile(tr("Current streak"), figures);
    m_longestStreak = new StatTile(tr("Longest streak"), figures);
    m_rate = new StatTile(tr("Completion rate"), figures);
    m_week->setObjectName(QStringLiteral("thisWeek"));
    m_month->setObjectName(QStringLiteral("thisMonth"));
    m_completed->setObjectName(QStringLiteral("completedSessions"));
    m_currentStreak->setObjectName(QStringLiteral("currentStreak"));
    m_longestStreak->setObjectName(QStringLiteral("longestStreak"));
    m_rate->setObjectName(QStringLiteral("completionRate"));
    grid->addWidget(m_todayTile, 0, 0, 2, 1);
    grid->addWidget(m_week, 0, 1);
    grid->addWidget(m_month, 0, 2);
    grid->addWidget(m_completed, 0, 3);
    grid->addWidget(m_currentStreak, 1, 1);
    grid->addWidget(m_longestStreak, 1, 2);
    grid->addWidget(m_rate, 1, 3);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    return figures;
}

QWidget* StatisticsPage::buildChart()
{
    auto* card = new HistoryCard(this);
    card->setObjectName(QStringLiteral("chartCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(HistoryCard::PADDING, HistoryCard::PADDING, HistoryCard::PADDING, HistoryCard::PADDING);
    column->setSpacing(HEADING_GAP);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    const std::pair<Range, QString> ranges[] = {
        {Range::Week, tr("Week")}, {Range::Month, tr("Month")}, {Range::Year, tr("Year")}};
    for (const auto& [range, label] : ranges) {
        auto* button = new kit::TextButton(label, kit::TextButton::Variant::Ghost, card);
        button->setObjectName(QStringLiteral("range-") + rangeName(range));
        button->setSize(kit::TextButton::Size::Small);
        button->setCheckable(true);
        connect(button, &QAbstractButton::clicked, this, [this, range = range] { setRange(range); });
        header->addWidget(button);
        m_rangeButtons.push_back(button);
    }
    header->addStretch(1);
    m_rangeTitle = new kit::ThemedLabel(QString(), 14, QFont::Medium, ColorRole::CardForeground, card);
    m_rangeTitle->setObjectName(QStringLiteral("rangeTitle"));
    m_rangeTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_rangeTitle);
    header->addSpacing(8);
    m_previous = new kit::IconButton(QStringLiteral("chevron-left"), tr("Previous week"),
                                     kit::IconButton::Variant::Outline, card);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_next =
        new kit::IconButton(QStringLiteral("chevron-right"), tr("Next week"), kit::IconButton::Variant::Outline, card);
    m_next->setObjectName(QStringLiteral("next"));
    header->addWidget(m_previous);
    header->addWidget(m_next);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { step(1); });
    column->addLayout(header);

    m_chart = new FocusChart(card);
    column->addWidget(m_chart);
    return card;
}

QWidget* StatisticsPage::buildHours()
{
    auto* card = new HistoryCard(this);
    card->setObjectName(QStringLiteral("hoursCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(HistoryCard::PADDING, HistoryCard::PADDING, HistoryCard::PADDING, HistoryCard::PADDING);
    column->setSpacing(HEADING_GAP);
    column->addWidget(heading(tr("When you focus"), card));
    m_hours = new HourStrip(card);
    column->addWidget(m_hours);
    return card;
}

QWidget* StatisticsPage::buildGoal()
{
    auto* card = new HistoryCard(this);
    card->setObjectName(QStringLiteral("goalCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(HistoryCard::PADDING, 12, HistoryCard::PADDING, 12);
    row->setSpacing(12);
    m_goalSwitch = new kit::Switch(tr("Daily focus goal"), card, kit::Switch::Size::Default);
    m_goalSwitch->setObjectName(QStringLiteral("goalSwitch"));
    row->addWidget(m_goalSwitch, 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(heading(tr("Daily focus goal"), card));
    text->addWidget(new kit::ThemedLabel(tr("A line on the chart, and a ring around today's focus time"), 12,
                                         QFont::Normal, ColorRole::MutedForeground, card));
    row->addLayout(text, 1);
    m_goalLess = new kit::IconButton(QStringLiteral("minus"), tr("Less"), kit::IconButton::Variant::Outline, card);
    m_goalLess->setObjectName(QStringLiteral("goalLess"));
    m_goalValue = new kit::ThemedLabel(QString(), 14, QFont::Medium, ColorRole::CardForeground, card);
    m_goalValue->setObjectName(QStringLiteral("goalValue"));
    m_goalValue->setAlignment(Qt::AlignCenter);
    m_goalValue->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00 h 00 min")) + 8);
    m_goalMore = new kit::IconButton(QStringLiteral("plus"), tr("More"), kit::IconButton::Variant::Outline, card);
    m_goalMore->setObjectName(QStringLiteral("goalMore"));
    row->addWidget(m_goalLess, 0, Qt::AlignVCenter);
    row->addWidget(m_goalValue, 0, Qt::AlignVCenter);
    row->addWidget(m_goalMore, 0, Qt::AlignVCenter);
    const auto goal = [this] { return m_context.stores.settings.dailyFocusGoalMinutes(); };
    connect(m_goalSwitch, &QAbstractButton::clicked, this,
            [this, goal] { changeGoal(goal() > 0 ? 0 : std::max(GOAL_STEP_MINUTES, m_lastGoalMinutes)); });
    connect(m_goalLess, &QAbstractButton::clicked, this,
            [this, goal] { changeGoal(std::max(GOAL_STEP_MINUTES, goal() - GOAL_STEP_MINUTES)); });
    connect(m_goalMore, &QAbstractButton::clicked, this,
            [this, goal] { changeGoal(std::min(core::MAX_DAILY_FOCUS_GOAL_MINUTES, goal() + GOAL_STEP_MINUTES)); });
    return card;
}

QWidget* StatisticsPage::buildHistoryActions()
{
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("historyActions"));
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new kit::ThemedLabel(tr("Your focus history stays on this computer."), 12, QFont::Normal,
                                        ColorRole::MutedForeground, block),
                   1, Qt::AlignVCenter);
    m_export = new kit::TextButton(tr("Export history…"), kit::TextButton::Variant::Outline, block);
    m_export->setObjectName(QStringLiteral("exportHistory"));
    m_export->setIcon(QStringLiteral("download"));
    m_export->setSize(kit::TextButton::Size::Small);
    m_clear = new kit::TextButton(tr("Clear history…"), kit::TextButton::Variant::Outline, block);
    m_clear->setObjectName(QStringLiteral("clearHistory"));
    m_clear->setIcon(QStringLiteral("rubbish-bin"));
    m_clear->setSize(kit::TextButton::Size::Small);
    row->addWidget(m_export);
    row->addWidget(m_clear);
    m_export->setEnabled(m_context.history != nullptr);
    m_clear->setEnabled(m_context.history != nullptr);
    connect(m_export, &QAbstractButton::clicked, this, [this] { exportHistory(); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { confirmClear(); });
    return block;
}

core::DayRange StatisticsPage::chartDays() const
{
    const QLocale locale;
    switch (m_range) {
    case Range::Week: {
        const QDate first = weekStartOf(m_anchor, locale);
        return dayRange(first, first.addDays(6));
    }
    case Range::Month: {
        const QDate first = firstOfMonth(m_anchor);
        return dayRange(first, first.addMonths(1).addDays(-1));
    }
    case Range::Year: {
        // Whole weeks: from the one that holds the first of January to the one with the 31st.
        const QDate first = weekStartOf(QDate(m_anchor.year(), 1, 1), locale);
        const QDate last = weekStartOf(QDate(m_anchor.year(), 12, 31), locale).addDays(6);
        return dayRange(first, last);
    }
    }
    return {};
}

QString StatisticsPage::rangeTitle() const
{
    const QLocale locale;
    const core::DayRange days = chartDays();
    switch (m_range) {
    case Range::Week: {
        const QDate first = dateOf(days.first);
        const QDate last = dateOf(days.last);
        return locale.toString(first,
                               first.year() == last.year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy"))
            + QStringLiteral(" – ") + locale.toString(last, QStringLiteral("d MMM yyyy"));
    }
    case Range::Month:
        return locale.toString(m_anchor, QStringLiteral("MMMM yyyy"));
    case Range::Year:
        return QString::number(m_anchor.year());
    }
    return {};
}

void StatisticsPage::setRange(Range range)
{
    if (range == m_range) {
        syncRangeControls();
        return;
    }
    m_range = range;
    syncRangeControls();
    if (!m_context.history) {
        showChart({}, true);
        return;
    }
    showChart(m_context.history->startedOn(core::readRangeFor(chartDays()).first, chartDays().last), true);
}

void StatisticsPage::step(int direction)
{
    const QDate before = m_anchor;
    switch (m_range) {
    case Range::Week:
        m_anchor = m_anchor.addDays(7 * direction);
        break;
    case Range::Month:
        m_anchor = m_anchor.addMonths(direction);
        break;
    case Range::Year:
        m_anchor = m_anchor.addYears(direction);
        break;
    }
    // Not into the future: the period that holds today is the last.
    if (dateOf(chartDays().first) > m_today)
        m_anchor = before;
    if (m_anchor == before)
        return;
    syncRangeControls();
    const core::DayRange days = chartDays();
    showChart(m_context.history ? m_context.history->startedOn(core::readRangeFor(days).first, days.last)
                                : std::vector<core::HistoryRecord>{},
              true);
}

void StatisticsPage::syncRangeControls()
{
    for (std::size_t i = 0; i < m_rangeButtons.size(); ++i) {
        const bool current = static_cast<int>(i) == static_cast<int>(m_range);
        m_rangeButtons[i]->setBordered(current);
        m_rangeButtons[i]->setChecked(current);
    }
    const QString unit = rangeName(m_range);
    m_previous->setLabel(tr("Previous %1").arg(unit));
    m_next->setLabel(tr("Next %1").arg(unit));
    kit::setInstantTooltip(m_previous, tr("Previous %1").arg(unit));
    kit::setInstantTooltip(m_next, tr("Next %1").arg(unit));
    m_next->setEnabled(chartDays().last < localDayOf(m_today));
    m_rangeTitle->setText(rangeTitle());
    m_chart->setAccessibleDescription(rangeTitle());
}

void StatisticsPage::reload()
{
    m_today = m_context.currentDate();
    syncRangeControls();
    const QLocale locale;
    const core::DayRange chart = chartDays();
    const core::LocalDay today = localDayOf(m_today);
    const core::LocalDay figuresFrom =
        std::min(localDayOf(weekStartOf(m_today, locale)), localDayOf(firstOfMonth(m_today)));
    // One read for the figures and the chart together.
    const core::DayRange both = core::readRangeFor({std::min(figuresFrom, chart.first), std::max(today, chart.last)});
    const std::vector<core::HistoryRecord> records =
        m_context.history ? m_context.history->startedOn(both.first, both.last) : std::vector<core::HistoryRecord>{};
    showFigures(records);
    showChart(records, false);
}

void StatisticsPage::showFigures(const std::vector<core::HistoryRecord>& records)
{
    const QLocale locale;
    const core::LocalDay today = localDayOf(m_today);
    const QDate weekStart = weekStartOf(m_today, locale);
    const QDate monthStart = firstOfMonth(m_today);
    const double goal = m_context.stores.settings.dailyFocusGoalMinutes() * 60.0;
    m_todayTile->setFigures(core::focusSecondsIn(records, {today, today}), goal);
    m_week->setValue(focusTimeText(core::focusSecondsIn(records, dayRange(weekStart, weekStart.addDays(6)))));
    m_month->setValue(
        focusTimeText(core::focusSecondsIn(records, dayRange(monthStart, monthStart.addMonths(1).addDays(-1)))));

    core::Streaks streaks;
    core::FocusCounts counts;
    if (core::HistoryReader* history = m_context.history) {
        streaks = history->focusStreaks(today);
        counts = history->focusCounts();
    }
    m_currentStreak->setValue(daysText(streaks.current));
    m_longestStreak->setValue(daysText(streaks.longest));
    m_completed->setValue(locale.toString(static_cast<qlonglong>(counts.completed)));
    const std::optional<double> rate = core::completionRate(counts);
    m_rate->setValue(rate ? QStringLiteral("%1 %").arg(std::lround(*rate * 100)) : QStringLiteral("–"));
}

void StatisticsPage::showChart(const std::vector<core::HistoryRecord>& records, bool animate)
{
    const QLocale locale;
    const core::DayRange days = chartDays();
    const std::vector<core::DayTotals> perDay = core::secondsPerDay(records, days);
    std::vector<FocusChart::Bar> bars;
    if (m_range == Range::Year) {
        int previousMonth = 0;
        for (std::size_t week = 0; week * 7 < perDay.size(); ++week) {
            const QDate start = dateOf(days.first + static_cast<core::LocalDay>(week * 7));
            FocusChart::Bar bar;
            for (std::size_t day = week * 7; day < std::min(perDay.size(), week * 7 + 7); ++day) {
                bar.focusSeconds += perDay[day].focusSeconds;
                bar.breakSeconds += perDay[day].breakSeconds;
            }
            // The month's name under its first week that starts in it.
            const QDate labelled = start < QDate(m_anchor.year(), 1, 1) ? QDate(m_anchor.year(), 1, 1) : start;
            if (labelled.month() != previousMonth && labelled.year() == m_anchor.year()) {
                previousMonth = labelled.month();
                bar.axisLabel = locale.toString(labelled, QStringLiteral("MMM"));
            }
            bar.name = tr("Week of %1").arg(locale.toString(start, QStringLiteral("d MMM")));
            bar.current = m_today >= start && m_today < start.addDays(7);
            bars.push_back(bar);
        }
    } else {
        for (std::size_t i = 0; i < perDay.size(); ++i) {
            const QDate date = dateOf(days.first + static_cast<core::LocalDay>(i));
            FocusChart::Bar bar;
            bar.focusSeconds = perDay[i].focusSeconds;
            bar.breakSeconds = perDay[i].breakSeconds;
            bar.name = shortDayName(date, locale);
            bar.current = date == m_today;
            if (m_range == Range::Week)
                bar.axisLabel = locale.toString(date, QStringLiteral("ddd"));
            else if (date.day() == 1 || date.day() % 5 == 0)
                bar.axisLabel = QString::number(date.day());
            bars.push_back(bar);
        }
    }
    const int goal = m_context.stores.settings.dailyFocusGoalMinutes();
    m_chart->setGoalSeconds(goal * 60.0 * (m_range == Range::Year ? 7 : 1));
    m_chart->setBars(std::move(bars), animate);
    m_hours->setSeconds(core::focusSecondsPerHour(records, days));
}

void StatisticsPage::showGoal()
{
    const int goal = m_context.stores.settings.dailyFocusGoalMinutes();
    if (goal > 0)
        m_lastGoalMinutes = goal;
    m_goalSwitch->setChecked(goal > 0);
    m_goalValue->setText(focusTimeText(m_lastGoalMinutes * 60.0));
    m_goalValue->setEnabled(goal > 0);
    m_goalLess->setEnabled(goal > GOAL_STEP_MINUTES);
    m_goalMore->setEnabled(goal > 0 && goal < core::MAX_DAILY_FOCUS_GOAL_MINUTES);
    m_goalLess->setLabel(
        tr("Less: %1 a day").arg(focusTimeText(std::max(0, m_lastGoalMinutes - GOAL_STEP_MINUTES) * 60.0)));
    m_goalMore->setLabel(tr("More: %1 a day").arg(focusTimeText((m_lastGoalMinutes + GOAL_STEP_MINUTES) * 60.0)));
    m_chart->setGoalSeconds(goal * 60.0 * (m_range == Range::Year ? 7 : 1));
    m_todayTile->setFigures(m_todayTile->focusSeconds(), goal * 60.0);
}

void StatisticsPage::changeGoal(int minutes)
{
    if (minutes != m_context.stores.settings.dailyFocusGoalMinutes())
        m_context.stores.settings.setDailyFocusGoal(minutes);
    else
        showGoal();
}

void StatisticsPage::exportHistory()
{
    core::HistoryReader* history = m_context.history;
    if (!history)
        return;
    QString filter = CSV_FILTER;
    QString path = QFileDialog::getSaveFileName(this, tr("Export history"),
                                                QDir::home().filePath(QStringLiteral("budtick-history.csv")),
                                                CSV_FILTER + QStringLiteral(";;") + ICALENDAR_FILTER, &filter);
    if (path.isEmpty())
        return;
    std::optional<core::ExportFormat> format = core::exportFormatForFileName(path.toStdString());
    if (!format) {
        // No known extension: the chosen filter decides, and names the file.
        format = filter == ICALENDAR_FILTER ? core::ExportFormat::ICalendar : core::ExportFormat::Csv;
        path += *format == core::ExportFormat::ICalendar ? QStringLiteral(".ics") : QStringLiteral(".csv");
    }
    if (writeHistoryFile(*history, path, *format))
        m_context.toast(tr("History exported"), TOAST_MS);
    else
        m_context.toast(tr("Couldn't write %1").arg(QDir::toNativeSeparators(path)), TOAST_MS);
}

void StatisticsPage::confirmClear()
{
    if (!m_context.history)
        return;
    auto* dialog = new kit::ConfirmDialog(window(), tr("Clear the focus history?"),
                                          tr("Every recorded session is deleted, with its figures and plants. This "
                                             "cannot be undone."),
                                          tr("Clear history"), true);
    dialog->setObjectName(QStringLiteral("ClearHistoryDialog"));
    core::HistoryReader* history = m_context.history;
    const ViewContext context = m_context;
    // The page may be gone when the dialog answers; the history and the toasts outlive it.
    connect(dialog, &kit::ConfirmDialog::confirmed, dialog, [history, context] {
        if (!history->clear())
            context.toast(tr("Couldn't clear the history now. Try again in a moment."), TOAST_MS);
    });
    dialog->open();
}

void StatisticsPage::centreColumn()
{
    const int side = PADDING_X + std::max(0, (width() - MAX_WIDTH) / 2);
    const QMargins margins(side, PADDING_Y, side, PADDING_Y);
    if (m_column->contentsMargins() != margins)
        m_column->setContentsMargins(margins);
}

void StatisticsPage::resizeEvent(QResizeEvent* event)
{
    centreColumn();
    base::resizeEvent(event);
}

}  // namespace budtick::views
