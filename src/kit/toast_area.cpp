/*
 * Each change to the live list ends in layoutToasts, which computes a placement for every live
 * toast and hands it over; the toast does its own moving and fading. Toasts answer through
 * signals: expiry and the action button lead to dismiss, movement to updateMask, and the end of a
 * fade to forget. A dismissed toast passes from m_toasts to m_leaving, so it stops taking a place
 * in the stack but stays in the mask until it is gone. The parent window's resizes and new
 * children come in through an event filter.
 */
#include "toast_area.h"

#include <algorithm>

#include <QChildEvent>
#include <QEvent>
#include <QRegion>

namespace budtick::kit {

ToastArea::ToastArea(QWidget* window)
    : base(window)
{
    setObjectName(QStringLiteral("toastArea"));
    setAccessibleName(QStringLiteral("Notifications"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    hide();
}

ToastArea* ToastArea::of(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    return window ? window->findChild<ToastArea*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int ToastArea::show(const QString& text, ToastKind kind, int lifetimeMs, std::optional<ToastAction> action)
{
    const int id = m_nextId++;
    auto* toast = new Toast(id, text, kind, lifetimeMs, std::move(action), this);
    connect(toast, &Toast::expired, this, &ToastArea::dismiss);
    connect(toast, &Toast::actionTriggered, this, &ToastArea::dismiss);
    connect(toast, &Toast::placed, this, &ToastArea::updateMask);
    // The toast itself is captured because toast(id) searches only the live list, which it has
    // left by then.
    connect(toast, &Toast::left, this, [this, toast] { forget(toast); });
    m_toasts.prepend(toast);
    // setExpanded pauses only the toasts present when the stack opens, so one added later is
    // paused here.
    if (m_expanded)
        toast->pauseLifetime();

    // The area must be visible before the layout, or the older toasts would jump to their new
    // places instead of gliding.
    setVisible(true);
    raise();
    layoutToasts(true, toast);
    Q_EMIT toastsChanged();
    return id;
}

void ToastArea::dismiss(int id)
{
    // A toast already leaving is not found, so a second dismissal does nothing.
    Toast* toast = this->toast(id);
    if (!toast)
        return;
    // Taken before the removal, after which first() is another toast or none. The toast also joins
    // m_leaving before leave(), so forget finds it there whenever it reports that it left.
    const bool front = toast == m_toasts.first();
    m_toasts.removeOne(toast);
    m_leaving.append(toast);
    toast->leave(front && !m_expanded);
    // Left true, this would pause the next toast as soon as it is shown.
    if (m_toasts.isEmpty())
        m_expanded = false;
    layoutToasts(true);
    Q_EMIT toastsChanged();
}

QList<Toast*> ToastArea::visibleToasts() const { return m_toasts.mid(0, VISIBLE_TOASTS); }

Toast* ToastArea::toast(int id) const
{
    const auto found = std::find_if(m_toasts.begin(), m_toasts.end(), [id](const Toast* t) { return t->id() == id; });
    return found == m_toasts.end() ? nullptr : *found;
}

void ToastArea::forget(Toast* toast)
{
    m_leaving.removeOne(toast);
    updateMask();
    if (m_toasts.isEmpty() && m_leaving.isEmpty())
        hide();
}

void ToastArea::setExpanded(bool expanded)
{
    expanded = expanded && !m_toasts.isEmpty();
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    for (Toast* toast : std::as_const(m_toasts)) {
        if (expanded)
            toast->pauseLifetime();
        else
            toast->resumeLifetime();
    }
    layoutToasts(true);
}

void ToastArea::layoutToasts(bool animated, Toast* entering)
{
    if (m_toasts.isEmpty())
        return;
    // A window 300 wide gives cards of 268, one 1000 wide gives the full 356.
    const int cardWidth = std::max(1, std::min(Toast::WIDTH, width() - 2 * MARGIN));
    const qreal right = width() - MARGIN;
    const qreal bottom = height() - MARGIN;
    const int frontHeight = m_toasts.first()->cardHeight(cardWidth);
    qreal offset = 0;
    for (qsizetype i = 0; i < m_toasts.size(); ++i) {
        Toast* toast = m_toasts[i];
        Toast::Placement place;
        if (m_expanded) {
            const int height = toast->cardHeight(cardWidth);
            place.card = QRectF(right - cardWidth, bottom - offset - height, cardWidth, height);
            // With bottom at 584 and heights 50 and 70, the tops are 534 and 450, leaving 14
            // between the cards.
            offset += height + EXPANDED_GAP;
        } else {
            // Older toasts take the front one's height so only their top edges peek out; those
            // past the last visible one wait, unseen, where the next one would be.
            const auto depth = static_cast<int>(std::min<qsizetype>(i, VISIBLE_TOASTS));
            // With bottom at 584 and a front height of 50, the tops run 534, 520, 506 at scales 1,
            // 0.95, 0.9.
            place.card = QRectF(right - cardWidth, bottom - frontHeight - depth * STACK_OFFSET, cardWidth, frontHeight);
            place.scale = 1 - depth * STACK_SCALE_STEP;
            place.contentOpacity = i == 0 ? 1 : 0;
        }
        place.opacity = i < VISIBLE_TOASTS ? 1 : 0;
        if (toast == entering)
            toast->enter(place);
        else
            toast->moveTo(place, animated && isVisible());
    }
}

void ToastArea::updateMask()
{
    // Only the toasts take the mouse; the rest of the window stays usable beneath.
    QRegion region;
    QRect live;
    for (const Toast* toast : std::as_const(m_toasts)) {
        if (toast->isVisible()) {
            region += toast->geometry();
            live = live.united(toast->geometry());
        }
    }
    // Opened out, the gaps between toasts count too, so the pointer can cross them.
    if (m_expanded)
        region += live;
    // A mask clips drawing as well as the mouse, so without these a fading toast would vanish at
    // once.
    for (const Toast* toast : std::as_const(m_leaving)) {
        if (toast->isVisible())
            region += toast->geometry();
    }
    // An empty region would mean no mask at all, that is the whole window.
    setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

bool ToastArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            // The new size comes first, since the layout measures from this widget's width and
            // height.
            setGeometry(parentWidget()->rect());
            layoutToasts(false);
        } else if (event->type() == QEvent::ChildAdded) {
            // Stay above content added to the window later.
            const QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child != this && child->isWidgetType())
                raise();
        }
    }
    return base::eventFilter(watched, event);
}

void ToastArea::enterEvent(QEnterEvent* event)
{
    setExpanded(true);
    base::enterEvent(event);
}

void ToastArea::leaveEvent(QEvent* event)
{
    setExpanded(false);
    base::leaveEvent(event);
}

}  // namespace budtick::kit
