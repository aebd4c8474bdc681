/*
 * Draws a focus band around a control from a separate widget, which is a child of one of the
 * control's ancestors and so can paint outside the control's own rectangle. follow() is the
 * centre: it picks the host, moves the event filters, then reparents, places and shows or hides
 * the ring. The setters that affect geometry call it, and so does eventFilter() when a watched
 * widget changes.
 */
#include "focus_ring.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "style/palette.h"

namespace budtick::kit {

FocusRing::FocusRing(QWidget* control, qreal radius)
    : base(control->parentWidget())
    , m_control(control)
    , m_radius(radius)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    watch(control->parentWidget());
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
    // The radius shapes the painted band but not reach(), so a repaint is enough.
    m_radius = radius;
    update();
}

void FocusRing::setGapped(bool gapped)
{
    if (gapped == m_gapped)
        return;
    m_gapped = gapped;
    follow();
    update();
}

void FocusRing::setInset(int inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    follow();
}

QWidget* FocusRing::findHost() const
{
    const int out = reach();
    for (QWidget* host = m_control->parentWidget(); host; host = host->parentWidget()) {
        // With the gap and no inset the ring reaches 3 + 2 = 5 px, so a 36 px square control at
        // (10, 10) needs a 46 px square at (5, 5). At (2, 10) it would start at x = -3, and the
        // search moves one ancestor up.
        const QRect ring =
            QRect(m_control->mapTo(host, QPoint(0, 0)), m_control->size()).adjusted(-out, -out, out, out);
        if (host->rect().contains(ring) || host->isWindow() || qobject_cast<QAbstractScrollArea*>(host->parentWidget()))
            return host;
    }
    return nullptr;
}

void FocusRing::watch(QWidget* host)
{
    std::vector<QWidget*> chain;
    for (QWidget* widget = m_control; widget && widget != host; widget = widget->parentWidget())
        chain.push_back(widget);
    // Filters are left alone while the chain is unchanged. An ancestor destroyed in the meantime
    // reads as null and so counts as a change.
    if (std::equal(chain.begin(), chain.end(), m_watched.begin(), m_watched.end(),
                   [](QWidget* a, const QPointer<QWidget>& b) { return a == b; }))
        return;
    for (const QPointer<QWidget>& widget : m_watched) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    // Moving, hiding or reparenting any of these moves or hides the control within the host.
    for (QWidget* widget : chain) {
        widget->installEventFilter(this);
        m_watched.emplace_back(widget);
    }
}

void FocusRing::follow()
{
    if (!m_control)
        return;
    QWidget* host = findHost();
    if (!host) {
        hide();
        return;
    }
    watch(host);
    if (parentWidget() != host) {
        // setParent() hides the ring; the setVisible() at the end brings it back.
        setParent(host);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const bool shown = m_active && m_control->isVisible();
    if (shown) {
        const int out = reach();
        setGeometry(QRect(m_control->mapTo(host, QPoint(0, 0)), m_control->size()).adjusted(-out, -out, out, out));
        // A sibling raised or added later would otherwise cover the ring.
        raise();
    }
    setVisible(shown);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        // An inactive, hidden ring need not track anything, because setActive() calls follow(),
        // which works out host and geometry afresh.
        if (m_active || isVisible())
            follow();
        break;
    default:
        break;
    }
    return base::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The band's inner edge follows the control's outline, grown by the gap.
    const qreal gap = m_gapped ? GAP : 0;
    const QRectF outer = QRectF(rect());
    const QRectF inner = outer.adjusted(WIDTH, WIDTH, -WIDTH, -WIDTH);
    QPainterPath band;
    // Odd-even filling leaves a hole where the two rounded rectangles overlap, so just the 3 px
    // band is painted. For a control radius of 6 with the gap, the corner radii are 8 inside and
    // 11 outside.
    band.setFillRule(Qt::OddEvenFill);
    band.addRoundedRect(outer, m_radius + gap + WIDTH, m_radius + gap + WIDTH);
    band.addRoundedRect(inner, m_radius + gap, m_radius + gap);
    painter.fillPath(band, style::paletteOf(this).color(style::ColorRole::Ring, 0.5));
}

void FocusRing::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    base::changeEvent(event);
}

}  // namespace budtick::kit
