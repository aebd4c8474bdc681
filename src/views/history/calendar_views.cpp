#include "calendar_views.h"

#include <algorithm>
#include <cmath>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "history_dates.h"
#include "kit/focus_ring.h"
#include "plant_stills.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

using style::ColorRole;

namespace {

const std::vector<std::string> NO_PLANTS;

// A day's fill: --primary, from a faint wash to its full colour.
QColor fillOf(const style::Palette& palette, double strength)
{
    return palette.color(ColorRole::Primary, 0.14 + 0.86 * strength);
}

}  // namespace

bool CalendarDays::holds(QDate date) const { return date.isValid() && range.contains(localDayOf(date)); }

double CalendarDays::focusOn(QDate date) const
{
    return holds(date) ? focusSeconds[static_cast<std::size_t>(localDayOf(date) - range.first)] : 0;
}

const std::vector<std::string>& CalendarDays::plantsOn(QDate date) const
{
    return holds(date) ? plants[static_cast<std::size_t>(localDayOf(date) - range.first)] : NO_PLANTS;
}

double CalendarDays::strengthOn(QDate date) const
{
    const double focus = focusOn(date);
    return focus > 0 ? std::clamp(focus / fullSeconds, 0.0, 1.0) : 0;
}

QString CalendarDays::dayName(QDate date) const
{
    const QLocale locale;
    const double focus = focusOn(date);
    QString name = dayAndMonth(date, locale) + QStringLiteral(": ")
        + (focus > 0 ? QObject::tr("%1 of focus").arg(focusTimeText(focus)) : QObject::tr("no focus"));
    const auto plantCount = static_cast<int>(plantsOn(date).size());
    if (plantCount > 0)
        name += plantCount == 1 ? QObject::tr(", 1 plant") : QObject::tr(", %1 plants").arg(plantCount);
    return name;
}

CalendarView::CalendarView(const CalendarDays& days, PlantStills* stills, QWidget* parent)
    : QWidget(parent)
    , m_days(days)
    , m_stills(stills)
{
    installPaintedTableAccessibility();
    setFocusPolicy(Qt::StrongFocus);
}

void CalendarView::setDates(QDate today, QDate selected)
{
    m_today = today;
    m_selected = selected;
    announceTableChange(this);
    for (int row = 0; row < tableRows(); ++row) {
        for (int column = 0; column < tableColumns(); ++column) {
            if (dateAt(row, column) == selected)
                announceCurrentCell(this, row, column);
        }
    }
    update();
}

bool CalendarView::isCellCurrent(int row, int column) const
{
    return m_selected.isValid() && dateAt(row, column) == m_selected;
}

void CalendarView::paintFocusRing(QPainter& painter, const QRectF& cell) const
{
    const style::Palette& palette = style::paletteOf(this);
    const qreal half = kit::FocusRing::WIDTH / 2.0;
    painter.setPen(QPen(palette.color(ColorRole::Ring, 0.5), kit::FocusRing::WIDTH));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(cell.adjusted(-half, -half, half, half), style::radius::Medium + half,
                            style::radius::Medium + half);
}

void CalendarView::keyPressEvent(QKeyEvent* event)
{
    QDate target;
    switch (event->key()) {
    case Qt::Key_Left:
        target = m_selected.addDays(layoutDirection() == Qt::RightToLeft ? 1 : -1);
        break;
    case Qt::Key_Right:
        target = m_selected.addDays(layoutDirection() == Qt::RightToLeft ? -1 : 1);
        break;
    case Qt::Key_Up:
        target = m_selected.addDays(-7);
        break;
    case Qt::Key_Down:
        target = m_selected.addDays(7);
        break;
    case Qt::Key_PageUp:
        target = m_selected.addMonths(-1);
        break;
    case Qt::Key_PageDown:
        target = m_selected.addMonths(1);
        break;
    case Qt::Key_Home:
        target = m_today;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        m_focusVisible = true;
        Q_EMIT openRequested(m_selected);
        event->accept();
        return;
    default:
        base::keyPressEvent(event);
        return;
    }
    m_focusVisible = true;
    event->accept();
    Q_EMIT selectRequested(target);
}

void CalendarView::mousePressEvent(QMouseEvent* event)
{
    const QDate date = dateAtPoint(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !date.isValid()) {
        base::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_focusVisible = false;
    Q_EMIT selectRequested(date);
    Q_EMIT openRequested(date);
}

void CalendarView::focusInEvent(QFocusEvent* event)
{
    base::focusInEvent(event);
    m_focusVisible = event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason
        && event->reason() != Qt::ActiveWindowFocusReason;
    update();
}

void CalendarView::focusOutEvent(QFocusEvent* event)
{
    base::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_focusVisible = false;
    update();
}

MonthGrid::MonthGrid(const CalendarDays& days, PlantStills* stills, QWidget* parent)
    : base(days, stills, parent)
{
    setObjectName(QStringLiteral("monthGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MonthGrid::sizeHint() const { return {560, HEADER_HEIGHT + 6 * CELL_HEIGHT + 5 * GAP + 4}; }

QSize MonthGrid::minimumSizeHint() const { return {7 * 44, sizeHint().height()}; }

void MonthGrid::setMonth(QDate firstOfMonth, QDate firstShown)
{
    m_month = firstOfMonth;
    m_firstShown = firstShown;
    setAccessibleName(QLocale().toString(firstOfMonth, QStringLiteral("MMMM yyyy")));
    announceTableChange(this);
    update();
}

QDate MonthGrid::dateAt(int row, int column) const
{
    if (row < 0 || row >= 6 || column < 0 || column >= 7 || !m_firstShown.isValid())
        return {};
    return m_firstShown.addDays(row * 7 + column);
}

QRect MonthGrid::cellRect(int row, int column) const
{
    // Inset by the ring's reach, so that the ring of an edge day stays inside the widget.
    const int inset = kit::FocusRing::WIDTH;
    const qreal cellWidth = (width() - 2 * inset - 6.0 * GAP) / 7.0;
    const qreal left = inset + column * (cellWidth + GAP);
    const int top = HEADER_HEIGHT + row * (CELL_HEIGHT + GAP);
    return QRectF(std::round(left), top, std::round(left + cellWidth) - std::round(left), CELL_HEIGHT).toRect();
}

QRect MonthGrid::dayRect(QDate date) const
{
    if (!m_firstShown.isValid())
        return {};
    const qint64 index = m_firstShown.daysTo(date);
    if (index < 0 || index >= 42)
        return {};
    return cellRect(static_cast<int>(index / 7), static_cast<int>(index % 7));
}

QDate MonthGrid::dateAtPoint(const QPoint& position) const
{
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            if (cellRect(row, column).contains(position))
                return dateAt(row, column);
        }
    }
    return {};
}

QString MonthGrid::cellName(int row, int column) const
{
    const QDate date = dateAt(row, column);
    return date.isValid() ? m_days.dayName(date) : QString();
}

QString MonthGrid::columnHeader(int column) const
{
    if (!m_firstShown.isValid())
        return {};
    return QLocale().standaloneDayName(m_firstShown.addDays(column).dayOfWeek(), QLocale::LongFormat);
}

void MonthGrid::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    const QLocale locale;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    painter.setFont(style::baseFont(12, QFont::Medium));
    painter.setPen(palette.color(ColorRole::MutedForeground));
    for (int column = 0; column < 7; ++column) {
        const QRect cell = cellRect(0, column);
        painter.drawText(QRect(cell.left(), 0, cell.width(), HEADER_HEIGHT - 6), Qt::AlignCenter,
                         locale.standaloneDayName(m_firstShown.addDays(column).dayOfWeek(), QLocale::ShortFormat));
    }

    const QFont number = style::baseFont(13, QFont::Medium);
    const QFont more = style::baseFont(11, QFont::Medium);
    const qreal ratio = devicePixelRatioF();
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            const QDate date = dateAt(row, column);
            const QRectF cell = cellRect(row, column);
            const bool inMonth = date.month() == m_month.month() && date.year() == m_month.year();
            const double strength = m_days.strengthOn(date);
            painter.setOpacity(inMonth ? 1.0 : 0.45);
            painter.setPen(Qt::NoPen);
            painter.setBrush(strength > 0 ? fillOf(palette, strength) : palette.color(ColorRole::Muted, 0.55));
            painter.drawRoundedRect(cell, style::radius::Medium, style::radius::Medium);
            if (date == m_today) {
                painter.setPen(QPen(palette.color(ColorRole::Foreground), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), style::radius::Medium - 1,
                                        style::radius::Medium - 1);
            }
            painter.setFont(number);
            painter.setPen(palette.color(strength > 0.55 ? ColorRole::PrimaryForeground : ColorRole::Foreground));
            painter.drawText(cell.adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignTop, QString::number(date.day()));

            const std::vector<std::string>& plants = m_days.plantsOn(date);
            qreal x = cell.left() + 6;
            const qreal y = cell.bottom() - 6 - PLANT_SIZE;
            for (std::size_t i = 0; i < plants.size() && i < MAX_PLANTS; ++i) {
                if (strength > 0.35) {
                    // On a strong fill each plant stands on a light disc, to stay readable.
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(palette.color(ColorRole::Card, 0.85));
                    painter.drawEllipse(QRectF(x - 1, y - 1, PLANT_SIZE + 2, PLANT_SIZE + 2));
                }
                const QImage still = m_stills ? m_stills->still(plants[i], PLANT_SIZE, ratio) : QImage();
                if (!still.isNull()) {
                    face::drawFrame(painter, QRectF(x, y, PLANT_SIZE, PLANT_SIZE), still);
                } else {
                    // A plant the catalogue no longer has: a leaf-green dot stands for it.
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(palette.color(ColorRole::Primary));
                    painter.drawEllipse(QRectF(x + 5, y + 5, PLANT_SIZE - 10, PLANT_SIZE - 10));
                }
                x += PLANT_SIZE + 3;
            }
            if (plants.size() > MAX_PLANTS) {
                painter.setFont(more);
                painter.setPen(palette.color(strength > 0.55 ? ColorRole::PrimaryForeground : ColorRole::Foreground));
                painter.drawText(QRectF(x + 1, y, cell.right() - x - 2, PLANT_SIZE), Qt::AlignLeft | Qt::AlignVCenter,
                                 QStringLiteral("+%1").arg(plants.size() - MAX_PLANTS));
            }
        }
    }
    painter.setOpacity(1);
    if (m_focusVisible && hasFocus()) {
        if (const QRect cell = dayRect(m_selected); !cell.isNull())
            paintFocusRing(painter, cell);
    }
}

YearMap::YearMap(const CalendarDays& days, PlantStills* stills, QWidget* parent)
    : base(days, stills, parent)
{
    setObjectName(QStringLiteral("yearMap"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void YearMap::setYear(int year, int firstWeekday)
{
    m_year = year;
    m_firstWeekday = firstWeekday;
    setAccessibleName(QString::number(year));
    announceTableChange(this);
    updateGeometry();
    update();
}

int YearMap::monthsPerRow(int width) const
{
    const int block = 7 * SQUARE + 6 * GAP;
    for (const int count : {4, 3, 2}) {
        if (count * block + (count - 1) * MONTH_GAP <= width)
            return count;
    }
    return 1;
}

int YearMap::heightForWidth(int width) const
{
    const int rows = (12 + monthsPerRow(width) - 1) / monthsPerRow(width);
    const int block = TITLE_HEIGHT + 6 * (SQUARE + GAP) - GAP;
    return rows * block + (rows - 1) * MONTH_GAP + 2 * kit::FocusRing::WIDTH;
}

QSize YearMap::sizeHint() const { return {560, heightForWidth(560)}; }

QSize YearMap::minimumSizeHint() const { return {7 * SQUARE + 6 * GAP + 8, heightForWidth(7 * SQUARE + 6 * GAP + 8)}; }

QRect YearMap::monthRect(int month) const
{
    const int perRow = monthsPerRow(width());
    const int blockWidth = 7 * SQUARE + 6 * GAP;
    const int blockHeight = TITLE_HEIGHT + 6 * (SQUARE + GAP) - GAP;
    const int inset = kit::FocusRing::WIDTH;
    // The blocks spread over the width, the first and last at its edges.
    const qreal spacing = perRow > 1 ? (width() - 2 * inset - perRow * blockWidth) / static_cast<qreal>(perRow - 1) : 0;
    const int index = month - 1;
    const int left = inset + static_cast<int>(std::round((index % perRow) * (blockWidth + spacing)));
    const int top = inset + (index / perRow) * (blockHeight + MONTH_GAP);
    return {left, top, blockWidth, blockHeight};
}

QRect YearMap::dayRect(QDate date) const
{
    if (!date.isValid() || date.year() != m_year)
        return {};
    const QRect block = monthRect(date.month());
    const QDate first(m_year, date.month(), 1);
    const int lead = (first.dayOfWeek() - m_firstWeekday + 7) % 7;
    const int index = lead + date.day() - 1;
    return {block.left() + (index % 7) * (SQUARE + GAP), block.top() + TITLE_HEIGHT + (index / 7) * (SQUARE + GAP),
            SQUARE, SQUARE};
}

QDate YearMap::dateAt(int row, int column) const
{
    const QDate date(m_year, row + 1, column + 1);
    return date.isValid() ? date : QDate();
}

QDate YearMap::dateAtPoint(const QPoint& position) const
{
    for (int month = 1; month <= 12; ++month) {
        if (!monthRect(month).contains(position))
            continue;
        for (QDate date(m_year, month, 1); date.month() == month; date = date.addDays(1)) {
            if (dayRect(date).adjusted(-1, -1, 1, 1).contains(position))
                return date;
        }
    }
    return {};
}

QString YearMap::cellName(int row, int column) const
{
    const QDate date = dateAt(row, column);
    return date.isValid() ? m_days.dayName(date) : QString();
}

QRect YearMap::cellRect(int row, int column) const { return dayRect(dateAt(row, column)); }

QString YearMap::rowHeader(int row) const { return QLocale().standaloneMonthName(row + 1, QLocale::LongFormat); }

void YearMap::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    const QLocale locale;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont title = style::baseFont(12, QFont::Medium);
    for (int month = 1; month <= 12; ++month) {
        const QRect block = monthRect(month);
        painter.setFont(title);
        painter.setPen(palette.color(ColorRole::Foreground));
        painter.drawText(QRect(block.left(), block.top(), block.width(), TITLE_HEIGHT - 6),
                         Qt::AlignLeft | Qt::AlignVCenter, locale.standaloneMonthName(month, QLocale::LongFormat));
        for (QDate date(m_year, month, 1); date.month() == month; date = date.addDays(1)) {
            const QRectF square = dayRect(date);
            const double strength = m_days.strengthOn(date);
            painter.setPen(Qt::NoPen);
            painter.setBrush(strength > 0 ? fillOf(palette, strength) : palette.color(ColorRole::Muted));
            painter.drawRoundedRect(square, 3, 3);
            if (date == m_today) {
                painter.setPen(QPen(palette.color(ColorRole::Foreground), 1.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), 2.5, 2.5);
            }
        }
    }
    if (m_focusVisible && hasFocus()) {
        if (const QRect square = dayRect(m_selected); !square.isNull()) {
            const qreal half = kit::FocusRing::WIDTH / 2.0;
            painter.setPen(QPen(palette.color(ColorRole::Ring, 0.5), kit::FocusRing::WIDTH));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(square).adjusted(-half, -half, half, half), 3 + half, 3 + half);
        }
    }
}

}  // namespace budtick::views
