#include "hour_strip.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "history_dates.h"
#include "kit/instant_tooltip.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

using style::ColorRole;

HourStrip::HourStrip(QWidget* parent)
    : QWidget(parent)
{
    installPaintedTableAccessibility();
    setObjectName(QStringLiteral("hourStrip"));
    setAccessibleName(tr("Focus by hour of the day"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HourStrip::sizeHint() const { return {480, CELL_HEIGHT + LABEL_HEIGHT}; }

QSize HourStrip::minimumSizeHint() const { return {24 * 8, CELL_HEIGHT + LABEL_HEIGHT}; }

void HourStrip::setSeconds(const std::array<double, 24>& seconds)
{
    m_seconds = seconds;
    m_most = *std::max_element(m_seconds.begin(), m_seconds.end());
    announceTableChange(this);
    update();
}

double HourStrip::strength(int hour) const
{
    if (hour < 0 || hour >= 24 || m_most <= 0)
        return 0;
    return m_seconds[static_cast<std::size_t>(hour)] / m_most;
}

QString HourStrip::cellName(int /*row*/, int column) const
{
    if (column < 0 || column >= 24)
        return {};
    return tr("%1:00 to %2:00: %3 of focus")
        .arg(column, 2, 10, QLatin1Char('0'))
        .arg((column + 1) % 24, 2, 10, QLatin1Char('0'))
        .arg(focusTimeText(m_seconds[static_cast<std::size_t>(column)]));
}

QRect HourStrip::cellRect(int /*row*/, int column) const
{
    const qreal step = (width() + GAP) / 24.0;
    const qreal left = std::round(column * step);
    const qreal right = std::round((column + 1) * step) - GAP;
    return QRectF(left, 0, right - left, CELL_HEIGHT).toAlignedRect();
}

void HourStrip::mouseMoveEvent(QMouseEvent* event)
{
    int hour = -1;
    for (int column = 0; column < 24; ++column) {
        if (cellRect(0, column).adjusted(0, 0, GAP, 0).contains(event->position().toPoint()))
            hour = column;
    }
    if (hour != m_hovered) {
        m_hovered = hour;
        if (hour >= 0) {
            if (kit::InstantTooltip* tooltip = kit::InstantTooltip::of(this))
                tooltip->showFor(this, cellName(0, hour), cellRect(0, hour));
        } else if (kit::InstantTooltip* tooltip = kit::InstantTooltip::find(this)) {
            tooltip->hideFor(this);
        }
        update();
    }
    base::mouseMoveEvent(event);
}

void HourStrip::leaveEvent(QEvent* event)
{
    m_hovered = -1;
    if (kit::InstantTooltip* tooltip = kit::InstantTooltip::find(this))
        tooltip->hideFor(this);
    update();
    base::leaveEvent(event);
}

void HourStrip::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int hour = 0; hour < 24; ++hour) {
        const QRectF cell = cellRect(0, hour);
        painter.setBrush(palette.color(ColorRole::Muted));
        painter.drawRoundedRect(cell, style::radius::ExtraSmall * 2, style::radius::ExtraSmall * 2);
        const double share = strength(hour);
        if (share > 0) {
            painter.setBrush(palette.color(ColorRole::Primary, 0.15 + 0.85 * share));
            painter.drawRoundedRect(cell, style::radius::ExtraSmall * 2, style::radius::ExtraSmall * 2);
        }
        if (hour == m_hovered) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette.color(ColorRole::Foreground, 0.5), 1));
            painter.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
            painter.setPen(Qt::NoPen);
        }
    }
    painter.setFont(style::baseFont(11));
    painter.setPen(palette.color(ColorRole::MutedForeground));
    for (const int hour : {0, 6, 12, 18}) {
        const QRect cell = cellRect(0, hour);
        painter.drawText(QRectF(cell.left(), CELL_HEIGHT + 2, 40, LABEL_HEIGHT - 2), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
    }
}

}  // namespace budtick::views
