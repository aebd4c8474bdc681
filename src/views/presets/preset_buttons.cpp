#include "preset_buttons.h"

#include <QPainter>

#include "sync/palette.h"
#include "sync/typography.h"
#include "views/kit/icon.h"

namespace budtick::views {

BinButton::BinButton(const QString& label, Look look, QWidget* parent)
    : base(parent)
    , m_look(look)
{
    setLabel(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BinButton::sizeHint() const { return {SIZE, SIZE}; }

QSize BinButton::minimumSizeHint() const { return sizeHint(); }

qreal BinButton::outlineRadius() const { return sync::radius::Medium; }

void BinButton::paintEvent(QPaintEvent* /*event*/)
{
    using sync::ColorRole;
    const sync::Palette& palette = sync::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(DISABLED_OPACITY);

    const qreal hover = hoverProgress();
    QColor fill;
    QColor ink;
    if (m_look == Look::Filled) {
        fill = palette.color(ColorRole::Destructive, 1.0 - 0.2 * hover);
        ink = Qt::white;
    } else {
        fill = palette.color(ColorRole::Destructive, 0.8 * hover);
        ink = blend(palette.color(ColorRole::Foreground), Qt::white, hover);
    }
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), outlineRadius(), outlineRadius());
    }
    static const Icon bin(QStringLiteral("trash-2"));
    bin.paint(painter, QRectF((width() - ICON_SIZE) / 2.0, (height() - ICON_SIZE) / 2.0, ICON_SIZE, ICON_SIZE), ink);
}

RoundCheckBox::RoundCheckBox(const QString& label, QWidget* parent)
    : base(parent)
{
    setCheckable(true);
    setLabel(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RoundCheckBox::sizeHint() const { return {SIZE, SIZE}; }

QSize RoundCheckBox::minimumSizeHint() const { return sizeHint(); }

void RoundCheckBox::paintEvent(QPaintEvent* /*event*/)
{
    using sync::ColorRole;
    const sync::Palette& palette = sync::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(DISABLED_OPACITY);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        painter.setPen(QPen(palette.color(ColorRole::Primary), 1));
        painter.setBrush(palette.color(ColorRole::Primary));
        painter.drawEllipse(circle);
        static const Icon check(QStringLiteral("check"));
        check.paint(painter,
                    QRectF((width() - CHECK_SIZE) / 2.0, (height() - CHECK_SIZE) / 2.0, CHECK_SIZE, CHECK_SIZE),
                    palette.color(ColorRole::PrimaryForeground));
    } else {
        const QColor edge =
            blend(palette.color(ColorRole::Input), palette.color(ColorRole::Primary), 0.5 * hoverProgress());
        painter.setPen(QPen(isFocusVisible() ? palette.color(ColorRole::Ring) : edge, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
}

}  // namespace budtick::views
