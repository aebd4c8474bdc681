/*
 * Paints two small fixed-size buttons by hand: a bin in two looks and a round check box. Both read
 * the theme palette at every paint and mix colours by the hover progress of their base class. The
 * check box also keeps a tick value from 0 to 1, which a toggle moves by animation, or sets at
 * once while the box is not visible. Its paint code turns that value into the size and opacity of
 * the fill.
 */
#include "preset_buttons.h"

#include <QPainter>
#include <QVariantAnimation>

#include "kit/icon.h"
#include "style/palette.h"
#include "style/typography.h"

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

qreal BinButton::outlineRadius() const { return style::radius::Medium; }

void BinButton::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    preparePainter(painter);

    const qreal hover = hoverProgress();
    QColor fill;
    QColor ink;
    if (m_look == Look::Filled) {
        // The opacity falls from 1.0 at rest to 0.8 under the pointer; halfway, at hover 0.5, it
        // is 0.9.
        fill = palette.color(ColorRole::Destructive, 1.0 - 0.2 * hover);
        ink = Qt::white;
    } else {
        // At rest the opacity is 0.8 * 0 = 0, so the test below skips the fill and only the bin
        // shows.
        fill = palette.color(ColorRole::Destructive, 0.8 * hover);
        ink = blend(palette.color(ColorRole::Foreground), Qt::white, hover);
    }
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), outlineRadius(), outlineRadius());
    }
    // One icon serves all bin buttons, since the colour is handed over at each paint.
    static const kit::Icon bin(QStringLiteral("rubbish-bin"));
    bin.paint(painter, QRectF((width() - ICON_SIZE) / 2.0, (height() - ICON_SIZE) / 2.0, ICON_SIZE, ICON_SIZE), ink);
}

RoundCheckBox::RoundCheckBox(const QString& label, QWidget* parent)
    : base(parent)
    , m_tickAnimation(new QVariantAnimation(this))
{
    setCheckable(true);
    setLabel(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tickAnimation->setDuration(TICK_MS);
    m_tickAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_tickAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_tick = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        // Stopped first, or a running animation would overwrite the value set below for a hidden
        // box.
        m_tickAnimation->stop();
        if (!isVisible()) {
            m_tick = checked ? 1 : 0;
            update();
            return;
        }
        // Starts from the value reached so far: a box unticked at 0.6 shrinks from 0.6 and does
        // not jump to 1 first.
        m_tickAnimation->setStartValue(m_tick);
        m_tickAnimation->setEndValue(checked ? 1.0 : 0.0);
        m_tickAnimation->start();
    });
}

QSize RoundCheckBox::sizeHint() const { return {SIZE, SIZE}; }

QSize RoundCheckBox::minimumSizeHint() const { return sizeHint(); }

void RoundCheckBox::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    preparePainter(painter);
    // A 1 px line centred half a pixel inside the edge stays within the widget: the circle spans
    // 0.5 to 19.5 of 20.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Hovering takes the ring at most halfway to the primary colour; the tick value below takes it
    // the rest of the way, and a visible focus overrides both.
    const QColor rest =
        blend(palette.color(ColorRole::MutedForeground, 0.5), palette.color(ColorRole::Primary), 0.5 * hoverProgress());
    painter.setPen(QPen(
        isFocusVisible() ? palette.color(ColorRole::Ring) : blend(rest, palette.color(ColorRole::Primary), m_tick), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    if (m_tick <= 0)
        return;
    // The fill grows from the centre as the box is ticked, and shrinks back as it is unticked.
    const qreal scale = 0.5 + 0.5 * m_tick;
    // At tick 0.5 the fill has scale 0.75 and half its opacity; the check mark is drawn under the
    // same transform, so it grows and fades along.
    painter.save();
    painter.setOpacity(painter.opacity() * m_tick);
    // The two moves make the scaling work around the circle's centre instead of the widget's top
    // left corner.
    painter.translate(circle.center());
    painter.scale(scale, scale);
    painter.translate(-circle.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(ColorRole::Primary));
    painter.drawEllipse(circle);
    static const kit::Icon check(QStringLiteral("check"));
    check.paint(painter, QRectF((width() - CHECK_SIZE) / 2.0, (height() - CHECK_SIZE) / 2.0, CHECK_SIZE, CHECK_SIZE),
                palette.color(ColorRole::PrimaryForeground));
    painter.restore();
}

}  // namespace budtick::views
