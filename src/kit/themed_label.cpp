/*
 * Paints a label's text directly, looking up its colour role in the palette at each paint, so no
 * colour is kept that could go stale.
 */
#include "themed_label.h"

#include <QPainter>

#include "style/typography.h"

namespace budtick::kit {

ThemedLabel::ThemedLabel(const QString& text, qreal pixelSize, QFont::Weight weight, style::ColorRole role,
                         QWidget* parent)
    : base(text, parent)
    , m_role(role)
{
    setFont(style::baseFont(pixelSize, weight));
}

void ThemedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(style::paletteOf(this).color(m_role));
    painter.setFont(font());
    // QPainter takes alignment and wrapping as one set of flags.
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.drawText(contentsRect(), flags, text());
}

}  // namespace budtick::kit
