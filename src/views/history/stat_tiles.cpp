#include "stat_tiles.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QVBoxLayout>

#include "history_dates.h"
#include "kit/themed_label.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

using style::ColorRole;

HistoryCard::HistoryCard(QWidget* parent)
    : QWidget(parent)
{
}

void HistoryCard::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(ColorRole::Border), 1));
    painter.setBrush(palette.color(ColorRole::Card));
    const qreal radius = style::radius::Large;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

StatTile::StatTile(const QString& caption, QWidget* parent)
    : base(parent)
    , m_value(new kit::ThemedLabel(QStringLiteral("–"), 22, QFont::DemiBold, ColorRole::CardForeground, this))
    , m_caption(new kit::ThemedLabel(caption, 12, QFont::Normal, ColorRole::MutedForeground, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PADDING, 12, PADDING, 12);
    column->setSpacing(2);
    column->addWidget(m_value);
    m_caption->setWordWrap(true);
    column->addWidget(m_caption);
    column->addStretch(1);
    setAccessibleName(caption);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StatTile::setValue(const QString& value)
{
    m_value->setText(value);
    setAccessibleDescription(value);
}

QString StatTile::value() const { return m_value->text(); }

TodayTile::TodayTile(QWidget* parent)
    : base(parent)
{
    setObjectName(QStringLiteral("today"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFigures(0, 0);
}

QSize TodayTile::sizeHint() const { return {RING_SIZE + 2 * PADDING, RING_SIZE + 2 * PADDING + 22}; }

QSize TodayTile::minimumSizeHint() const { return sizeHint(); }

double TodayTile::ringShare() const { return m_goal > 0 ? std::clamp(m_focus / m_goal, 0.0, 1.0) : 0; }

void TodayTile::setFigures(double focusSeconds, double goalSeconds)
{
    m_focus = std::max(0.0, focusSeconds);
    m_goal = std::max(0.0, goalSeconds);
    QString name = tr("Today: %1 of focus").arg(focusTimeText(m_focus));
    if (m_goal > 0)
        name += tr(", %1 % of the %2 daily goal")
                    .arg(std::lround(std::min(m_focus / m_goal, 9.99) * 100))
                    .arg(focusTimeText(m_goal));
    setAccessibleName(name);
    update();
}

QRectF TodayTile::ringRect() const
{
    const qreal size = RING_SIZE;
    return {(width() - size) / 2.0, PADDING, size, size};
}

void TodayTile::paintEvent(QPaintEvent* event)
{
    base::paintEvent(event);
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = ringRect().adjusted(RING_WIDTH / 2.0, RING_WIDTH / 2.0, -RING_WIDTH / 2.0, -RING_WIDTH / 2.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.color(ColorRole::Muted), RING_WIDTH, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(ring);
    if (const double share = ringShare(); share > 0) {
        painter.setPen(QPen(palette.color(ColorRole::Primary), RING_WIDTH, Qt::SolidLine, Qt::RoundCap));
        // Clockwise from the top.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(share * 360 * 16)));
    }
    painter.setPen(palette.color(ColorRole::CardForeground));
    painter.setFont(style::baseFont(16, QFont::DemiBold));
    const QRectF inside = ring.adjusted(RING_WIDTH, RING_WIDTH, -RING_WIDTH, -RING_WIDTH);
    painter.drawText(inside.adjusted(0, 0, 0, -14), Qt::AlignCenter | Qt::TextWordWrap, focusTimeText(m_focus));
    painter.setFont(style::baseFont(11));
    painter.setPen(palette.color(ColorRole::MutedForeground));
    painter.drawText(QRectF(inside.left(), inside.center().y() + 8, inside.width(), 16),
                     Qt::AlignHCenter | Qt::AlignTop, tr("Today"));
    const QString goalLine = m_goal > 0
        ? tr("%1 % of %2").arg(std::lround(m_focus / m_goal * 100)).arg(focusTimeText(m_goal))
        : tr("No daily goal");
    painter.setFont(style::baseFont(12));
    painter.drawText(QRectF(0, ringRect().bottom() + 4, width(), 18), Qt::AlignHCenter | Qt::AlignTop, goalLine);
}

}  // namespace budtick::views
