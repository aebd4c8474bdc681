/*
 * Sizes and paints a push button with an optional icon and text. sizeHint() and paintEvent() both
 * add up icon, gap and text from the same metrics, so a change to the content's layout has to be
 * made in both. Setters that alter the content's size call updateGeometry() as well as update().
 * Colours are not stored: each paint derives them from the variant, the palette and the hover
 * progress.
 */
#include "text_button.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "style/palette.h"
#include "style/typography.h"

namespace budtick::kit {

TextButton::TextButton(const QString& text, Variant variant, QWidget* parent)
    : base(parent)
    , m_variant(variant)
{
    setFont(style::baseFont(FONT_SIZE, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void TextButton::setIcon(const QString& iconName)
{
    if (iconName == m_icon.name())
        return;
    m_icon = Icon(iconName);
    updateGeometry();
    update();
}

void TextButton::setText(const QString& text)
{
    // The accessible name is compared too, so a button with the right text but another accessible
    // name still gets its label set again.
    if (text == QAbstractButton::text() && accessibleName() == text)
        return;
    QAbstractButton::setText(text);
    setLabel(text);
    updateGeometry();
    update();
}

void TextButton::setSize(Size size)
{
    m_size = size;
    updateGeometry();
    update();
}

void TextButton::setBordered(bool bordered)
{
    if (bordered == m_bordered)
        return;
    m_bordered = bordered;
    // The edge is drawn inside the button's rectangle and takes no room in sizeHint(), so a
    // repaint is enough.
    update();
}

TextButton::Metrics TextButton::metrics(Size size)
{
    switch (size) {
    case Size::Small:
        return {32, 12, 16};
    case Size::Large:
        return {40, 24, 20};
    case Size::Default:
        break;
    }
    return {36, 16, 16};
}

QSize TextButton::sizeHint() const
{
    const Metrics m = metrics(m_size);
    qreal content = m_icon.name().isEmpty() ? 0 : m.iconSize;
    // The gap counts only when there is an icon as well as text. A default button with an icon and
    // 50.3 px of text needs 16 + 8 + 50.3 = 74.3, rounded up to 75, plus 32 of padding: 107 px.
    if (!text().isEmpty())
        content += (content > 0 ? GAP : 0) + QFontMetricsF(font()).horizontalAdvance(text());
    return {qCeil(content) + 2 * m.padding, m.height};
}

QSize TextButton::minimumSizeHint() const { return sizeHint(); }

qreal TextButton::outlineRadius() const { return style::radius::Medium; }

bool TextButton::isFocusRingGapped() const
{
    // The variants with a solid fill at rest keep the ring off it; Outline and Ghost do not.
    return m_variant == Variant::Primary || m_variant == Variant::Secondary || m_variant == Variant::Destructive;
}

void TextButton::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    preparePainter(painter);

    const qreal hover = hoverProgress();
    QColor fill(Qt::transparent);
    QColor ink;
    bool edge = m_bordered;
    switch (m_variant) {
    case Variant::Primary:
        fill = palette.color(ColorRole::Primary, 1.0 - 0.1 * hover);
        ink = palette.color(ColorRole::PrimaryForeground);
        break;
    case Variant::Secondary:
        fill = palette.color(ColorRole::Secondary, 1.0 - 0.2 * hover);
        ink = palette.color(ColorRole::SecondaryForeground);
        break;
    case Variant::Outline:
        fill = blend(palette.color(ColorRole::Background), palette.color(ColorRole::Accent), hover);
        ink = blend(palette.color(ColorRole::Foreground), palette.color(ColorRole::AccentForeground), hover);
        edge = true;
        break;
    case Variant::Ghost:
        // The hover progress is itself the opacity here, so at rest the fill is fully transparent
        // and, without an edge, no background is painted.
        fill = palette.color(ColorRole::Accent, hover);
        ink = blend(palette.color(ColorRole::Foreground), palette.color(ColorRole::AccentForeground), hover);
        break;
    case Variant::Destructive:
        fill = palette.color(ColorRole::Destructive, 1.0 - 0.1 * hover);
        ink = Qt::white;
        break;
    }

    const qreal radius = outlineRadius();
    if (edge) {
        // A 1 px edge drawn on the half pixel stays sharp; it turns --ring with keyboard focus.
        const QColor line = palette.color(isFocusVisible() ? ColorRole::Ring : ColorRole::Border);
        painter.setPen(QPen(line, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    } else if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

    const int iconSize = metrics(m_size).iconSize;
    const bool hasIcon = !m_icon.name().isEmpty();
    const qreal textWidth = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(text());
    const qreal contentWidth = (hasIcon ? iconSize : 0) + (hasIcon && textWidth > 0 ? GAP : 0) + textWidth;
    // The content is centred in the real width, which a layout may have stretched, and starts on a
    // whole pixel: 74.3 px of content in 200 px starts at 63, not 62.85.
    qreal x = std::round((width() - contentWidth) / 2);
    if (hasIcon) {
        m_icon.paint(painter, QRectF(x, std::round((height() - iconSize) / 2.0), iconSize, iconSize), ink);
        x += iconSize + GAP;
    }
    if (textWidth > 0) {
        painter.setPen(ink);
        painter.setFont(font());
        // The spare pixel keeps rounding from cutting off the end of the text.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

}  // namespace budtick::kit
