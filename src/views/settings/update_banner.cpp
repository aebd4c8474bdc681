#include "update_banner.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

UpdateLink::UpdateLink(const QString& text, QWidget* parent)
    : base(parent)
{
    setText(text);
    setLabel(text);
    setFont(style::baseFont(FONT_SIZE));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize UpdateLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Tall enough for the underline below the baseline.
    const qreal height = std::ceil(metrics.ascent()) + UNDERLINE_OFFSET + 2;
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::max<qreal>(20, height))};
}

QSize UpdateLink::minimumSizeHint() const { return sizeHint(); }

qreal UpdateLink::outlineRadius() const { return style::radius::ExtraSmall; }

void UpdateLink::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setOpacity(1.0 - 0.2 * hoverProgress());
    const QColor ink = palette.color(style::ColorRole::CardForeground);
    const QFontMetricsF metrics(font());
    // The text sits as it would in a 20 px line; the underline hangs 4 px below its baseline.
    const qreal baseline = std::round((height() - metrics.height()) / 2.0 + metrics.ascent());
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(QPointF(0, baseline), text());
    const qreal thickness = std::max<qreal>(1, std::round(metrics.lineWidth()));
    painter.fillRect(QRectF(0, baseline + UNDERLINE_OFFSET - thickness, width(), thickness), ink);
}

UpdateBanner::UpdateBanner(QWidget* parent)
    : base(parent)
    , m_icon(QStringLiteral("circle-info"))
    , m_button(new UpdateLink(QStringLiteral("Update now"), this))
{
    setObjectName("UpdateBanner");
    m_button->setObjectName(QStringLiteral("updateNow"));
    setFont(style::baseFont(FONT_SIZE));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(message());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    row->addStretch(1);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QAbstractButton::clicked, this, &UpdateBanner::startUpdate);
    setVisible(false);
}

QString UpdateBanner::message() const { return QStringLiteral("A new update is available"); }

qreal UpdateBanner::radius() { return style::radius::Large; }

void UpdateBanner::setUpdate(bool available, std::function<void()> download)
{
    m_available = available;
    m_download = std::move(download);
    setVisible(available);
}

void UpdateBanner::startUpdate()
{
    // Without an update, or before the checker has handed over its operation, nothing starts.
    if (m_available && m_download)
        m_download();
}

QSize UpdateBanner::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(message());
    const int width = PADDING + ICON_SIZE + ICON_GAP + static_cast<int>(std::ceil(text)) + 2 * PADDING
        + m_button->sizeHint().width() + PADDING;
    return {width, 2 * PADDING + std::max(LINE_HEIGHT, m_button->sizeHint().height())};
}

QSize UpdateBanner::minimumSizeHint() const
{
    return {PADDING + ICON_SIZE + ICON_GAP + 2 * PADDING + m_button->sizeHint().width() + PADDING, sizeHint().height()};
}

void UpdateBanner::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(ColorRole::Card));
    painter.drawRoundedRect(QRectF(rect()), radius(), radius());

    const QColor ink = palette.color(ColorRole::CardForeground);
    const qreal midY = height() / 2.0;
    m_icon.paint(painter, QRectF(PADDING, std::round(midY - ICON_SIZE / 2.0), ICON_SIZE, ICON_SIZE),
                 palette.color(ColorRole::CardForeground, ICON_OPACITY));

    const QFontMetricsF metrics(font());
    const qreal x = PADDING + ICON_SIZE + ICON_GAP;
    const qreal room = m_button->geometry().left() - PADDING - x;
    painter.setFont(font());
    painter.setPen(ink);
    const qreal baseline = std::round(midY - metrics.height() / 2.0 + metrics.ascent());
    painter.drawText(QPointF(x, baseline), metrics.elidedText(message(), Qt::ElideRight, room));
}

}  // namespace budtick::views
