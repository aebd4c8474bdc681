/*
 * Paints a fixed-size square button that holds a single icon, as an outlined box or as a ghost
 * with no background at rest. The setters store the icon's look and request a repaint;
 * paintEvent() then derives the colours from the palette and the current hover progress, drawing
 * the background first and the icon over it.
 */
#include "icon_button.h"

#include <QPainter>

#include "style/typography.h"

namespace budtick::kit {

IconButton::IconButton(const QString& iconName, const QString& label, Variant variant, QWidget* parent)
    : base(parent)
    , m_icon(iconName)
    , m_variant(variant)
{
    setLabel(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setIcon(const QString& iconName)
{
    if (iconName == m_icon.name())
        return;
    m_icon = Icon(iconName);
    update();
}

void IconButton::setIconRole(style::ColorRole role, qreal opacity)
{
    // This is the resting colour; on hover it gives way to AccentForeground unless
    // setIconKeptOnHover(true) was called.
    m_iconRole = role;
    m_iconOpacity = opacity;
    update();
}

void IconButton::setIconKeptOnHover(bool kept)
{
    m_iconKeptOnHover = kept;
    update();
}

QSize IconButton::sizeHint() const
{
    const int side = m_variant == Variant::Outline ? OUTLINE_SIZE : GHOST_SIZE;
    return {side, side};
}

QSize IconButton::minimumSizeHint() const { return sizeHint(); }

qreal IconButton::outlineRadius() const { return style::radius::Medium; }

void IconButton::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    preparePainter(painter);

    const qreal radius = outlineRadius();
    const QColor accent = palette.color(style::ColorRole::Accent);
    if (m_variant == Variant::Outline) {
        // A 1 px edge drawn on the half pixel stays sharp.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor fill = blend(palette.color(style::ColorRole::Background), accent, hoverProgress());
        const QColor edge = palette.color(isFocusVisible() ? style::ColorRole::Ring : style::ColorRole::Border);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(fill);
        // The path runs through the middle of the pen, half a pixel inside the widget, so the
        // radius shrinks by the same 0.5 to keep the outer edge at the full radius.
        painter.drawRoundedRect(box, radius - 0.5, radius - 0.5);
    } else if (hoverProgress() > 0) {
        QColor fill = accent;
        // Scaling the accent's own alpha keeps a translucent accent translucent: alpha 0.8 at half
        // progress gives 0.4, and the fill fades in from nothing.
        fill.setAlphaF(fill.alphaF() * static_cast<float>(hoverProgress()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

    const QColor rest = palette.color(m_iconRole, m_iconOpacity);
    const QColor color =
        m_iconKeptOnHover ? rest : blend(rest, palette.color(style::ColorRole::AccentForeground), hoverProgress());
    const QRectF target((width() - ICON_SIZE) / 2, (height() - ICON_SIZE) / 2, ICON_SIZE, ICON_SIZE);
    m_icon.paint(painter, target, color);
}

}  // namespace budtick::kit
