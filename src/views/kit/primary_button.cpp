/*
 * Paints a filled button with an optional icon and optional text, centred as one group. sizeHint()
 * and paintEvent() add up icon, gap and text in the same way, so a change to the one must be made
 * in the other or the padding comes out wrong.
 */
#include "primary_button.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "sync/palette.h"
#include "sync/typography.h"

namespace budtick::views {

PrimaryButton::PrimaryButton(const QString& iconName, const QString& label, QWidget* parent)
    : base(parent)
    , m_icon(iconName)
{
    setLabel(label);
    setFont(sync::baseFont(FONT_SIZE, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PrimaryButton::setIcon(const QString& iconName)
{
    // Setting the same icon again costs no layout or repaint.
    if (iconName == m_icon.name())
        return;
    m_icon = Icon(iconName);
    updateGeometry();
    update();
}

QSize PrimaryButton::sizeHint() const
{
    qreal content = m_icon.name().isEmpty() ? 0 : ICON_SIZE;
    if (!text().isEmpty())
        content += (content > 0 ? GAP : 0) + QFontMetricsF(font()).horizontalAdvance(text());
    // Rounded up so that the text is not cut: icon, gap and 50.3 px of text make 78.3, so 79 + 48
    // = 127 px. An icon alone takes 68 px.
    return {qCeil(content) + 2 * PADDING, HEIGHT};
}

QSize PrimaryButton::minimumSizeHint() const { return sizeHint(); }

qreal PrimaryButton::outlineRadius() const { return sync::radius::Medium; }

void PrimaryButton::paintEvent(QPaintEvent* /*event*/)
{
    const sync::Palette& palette = sync::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(DISABLED_OPACITY);

    // Runs from 1.0 at rest to HOVER_OPACITY under the pointer; halfway it is 1 - 0.1 * 0.5 =
    // 0.95.
    const qreal fillOpacity = 1.0 - (1.0 - HOVER_OPACITY) * hoverProgress();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(sync::ColorRole::Primary, fillOpacity));
    painter.drawRoundedRect(QRectF(rect()), outlineRadius(), outlineRadius());

    const QColor ink = palette.color(sync::ColorRole::PrimaryForeground);
    const bool hasIcon = !m_icon.name().isEmpty();
    const QFontMetricsF metrics(font());
    const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const qreal contentWidth = (hasIcon ? ICON_SIZE : 0) + (hasIcon && textWidth > 0 ? GAP : 0) + textWidth;
    // Whole pixels keep the icon sharp.
    qreal x = std::round((width() - contentWidth) / 2);
    if (hasIcon) {
        m_icon.paint(painter, QRectF(x, std::round((height() - ICON_SIZE) / 2.0), ICON_SIZE, ICON_SIZE), ink);
        x += ICON_SIZE + GAP;
    }
    if (textWidth > 0) {
        painter.setPen(ink);
        painter.setFont(font());
        // drawText() clips to its rectangle, so one spare pixel protects the last glyph.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

}  // namespace budtick::views
