/*
 * Turns pointer, focus and key events into the state that derived buttons paint from: a hover
 * value between 0 and 1 and a flag for keyboard focus. Enter and leave events drive an animation
 * that writes the hover value and repaints; focus events and mouse presses set the flag, which
 * creates the FocusRing on its first use and switches it afterwards. Derived classes supply the
 * outline's shape.
 */
#include "painted_button.h"

#include <algorithm>

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "accessible_button.h"
#include "focus_ring.h"

namespace budtick::kit {

PaintedButton::PaintedButton(QWidget* parent)
    : base(parent)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    installAccessibleButtons();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    m_hoverAnimation->setObjectName(QStringLiteral("hover"));
    m_hoverAnimation->setDuration(HOVER_MS);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hover = value.toReal();
        update();
    });
}

void PaintedButton::preparePainter(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(DISABLED_OPACITY);
}

QColor PaintedButton::blend(const QColor& from, const QColor& to, qreal t)
{
    // Clamping keeps each channel between its two end values. Alpha is mixed like the colours:
    // from 0 to 1 at t = 0.25 gives 0.25.
    const qreal k = std::clamp(t, 0.0, 1.0);
    const auto mix = [k](float a, float b) { return a + (b - a) * static_cast<float>(k); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

void PaintedButton::setLabel(const QString& label) { setAccessibleName(label); }

FocusRing* PaintedButton::focusRing() const { return m_ring; }

void PaintedButton::fadeHover(qreal to)
{
    m_hoverAnimation->stop();
    // A hidden control jumps to the end value, since there is no fade to see.
    if (!isVisible()) {
        m_hover = to;
        update();
        return;
    }
    // Starting from the current value avoids a jump when the pointer turns back: leaving at 0.4
    // fades from 0.4 to 0, over the full duration.
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(to);
    m_hoverAnimation->start();
}

void PaintedButton::setFocusVisible(bool visible)
{
    if (visible == m_focusVisible)
        return;
    m_focusVisible = visible;
    // The ring is made on the first keyboard focus. The constructor could not make it, because the
    // pure virtual outlineRadius() has no override to call there yet.
    if (visible && !m_ring)
        m_ring = new FocusRing(this, outlineRadius());
    if (m_ring) {
        updateFocusRing();
        m_ring->setActive(visible);
    }
    focusVisibleChanged();
    update();
}

void PaintedButton::updateFocusRing()
{
    if (!m_ring)
        return;
    m_ring->setRadius(outlineRadius());
    m_ring->setGapped(isFocusRingGapped());
    m_ring->setInset(outlineInset());
}

void PaintedButton::setHoverDuration(int ms) { m_hoverAnimation->setDuration(ms); }

void PaintedButton::enterEvent(QEnterEvent* event)
{
    if (isEnabled())
        fadeHover(1);
    base::enterEvent(event);
}

void PaintedButton::leaveEvent(QEvent* event)
{
    fadeHover(0);
    base::leaveEvent(event);
}

void PaintedButton::focusInEvent(QFocusEvent* event)
{
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:
        break;
    case Qt::ActiveWindowFocusReason:
        // Coming back to the window brings back whatever the ring showed before.
        if (m_ring)
            m_ring->setActive(m_focusVisible);
        break;
    default:
        setFocusVisible(true);
        break;
    }
    base::focusInEvent(event);
}

void PaintedButton::focusOutEvent(QFocusEvent* event)
{
    // Leaving the window only hides the ring while the window is away.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        // m_focusVisible is left untouched here, so focusInEvent() can restore the ring when the
        // window is active again.
        if (m_ring)
            m_ring->setActive(false);
    } else {
        setFocusVisible(false);
    }
    base::focusOutEvent(event);
}

void PaintedButton::mousePressEvent(QMouseEvent* event)
{
    // A press on a control that already has focus brings no new focus event, so the ring is
    // dropped here.
    setFocusVisible(false);
    base::mousePressEvent(event);
}

void PaintedButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Holding the key clicks once; its repeats are swallowed, so they reach neither the base
        // class nor a parent.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    base::keyPressEvent(event);
}

void PaintedButton::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!isEnabled())
            fadeHover(0);
        update();
        break;
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
    base::changeEvent(event);
}

}  // namespace budtick::kit
