/*
 * Draws a band around another widget from a sibling widget laid over it. An event filter on the
 * control reports its moves, resizes and changes of visibility, parent or stacking, and follow()
 * then brings the ring back in line. setActive() only records the wish; follow() decides whether
 * the ring shows.
 */
#include "focus_ring.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "sync/palette.h"

namespace budtick::views {

FocusRing::FocusRing(QWidget* control, qreal radius)
    : base(control->parentWidget())
    , m_control(control)
    , m_radius(radius)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps Qt from showing the ring along with its parent.
    hide();
    control->installEventFilter(this);
    // The ring belongs to its control, whichever parent it sits in.
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
}

void FocusRing::setActive(bool active)
{
    m_active = active;
    follow();
}

void FocusRing::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void FocusRing::follow()
{
    if (!m_control)
        return;
    // setParent() also hides the widget, so the visibility is set again at the end.
    if (parentWidget() != m_control->parentWidget()) {
        setParent(m_control->parentWidget());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Without a parent the ring would become a window of its own, so it stays hidden then.
    const bool shown = m_active && parentWidget() && m_control->isVisible();
    if (shown) {
        // A control of 40 × 20 at (10, 10) gets a ring of 46 × 26 at (7, 7).
        setGeometry(m_control->geometry().adjusted(-WIDTH, -WIDTH, WIDTH, WIDTH));
        raise();
    }
    setVisible(shown);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            if (m_active || isVisible())
                follow();
            break;
        default:
            break;
        }
    }
    return base::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    const QRectF inner = outer.adjusted(WIDTH, WIDTH, -WIDTH, -WIDTH);
    QPainterPath band;
    // Under the odd-even rule the area inside both outlines stays unfilled, leaving just the band.
    // The outer radius grows by WIDTH so that the corners stay concentric.
    band.setFillRule(Qt::OddEvenFill);
    band.addRoundedRect(outer, m_radius + WIDTH, m_radius + WIDTH);
    band.addRoundedRect(inner, m_radius, m_radius);
    painter.fillPath(band, sync::paletteOf(this).color(sync::ColorRole::Ring, 0.5));
}

void FocusRing::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    base::changeEvent(event);
}

}  // namespace budtick::views
