/*
 * Shows an editable plan as a column of cards and turns clicks, keys and drags into request
 * signals; the order changes only when a new list comes in through `setSessions`. That call
 * matches the existing cards to the new list by id, then `fillView` makes the cards near the view
 * and `placeCards` slides them to their slots. Cards are children of the panel and stand over
 * `m_stackArea`, an empty widget that just reserves their room in the layout. A long plan has
 * cards only around the visible part, so `m_cards` is a sorted subset of the sessions, and a
 * card's index comes from its position, not its place in that vector.
 */
#include "editable_session_list.h"

#include <algorithm>
#include <unordered_map>

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/staged_plan.h"
#include "duration_field.h"
#include "editor_parts.h"
#include "kit/icon_button.h"
#include "kit/text_button.h"
#include "session_card.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {
namespace {

// Cards made beyond each edge of the view, so that a short scroll or a Tab shows one at once.
constexpr std::size_t SPARE_CARDS = 2;

}  // namespace

// The lifted card's shadow, over the other cards (the panel draws the resting shadows beneath
// all of them).
class EditableSessionList::LiftShadow final : public QWidget {
public:
    explicit LiftShadow(QWidget* panel)
        : QWidget(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // Covers the whole panel, so the shadow can be painted wherever the card goes without moving
    // this widget. Null ends the lift and hides it.
    void follow(QWidget* card)
    {
        m_card = card;
        setGeometry(parentWidget()->rect());
        setVisible(card != nullptr);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_card)
            return;
        QPainter painter(this);
        paintElevation(painter, QRectF(m_card->geometry()), style::radius::Large, Elevation::Lifted, event->rect());
    }

private:
    // Clears itself when the card is deleted, so a late paint finds null instead of a dangling
    // pointer.
    QPointer<QWidget> m_card;
};

EditableSessionList::EditableSessionList(QWidget* parent)
    : base(parent)
    , m_stackArea(new QWidget(this))
    , m_view(new ViewFollower(this, [this] { fillView(); }))
    , m_sessions(std::make_shared<const std::vector<core::Session>>())
    , m_empty(new kit::ThemedLabel(QStringLiteral("Your session list is empty. Add a focus or break session to begin."),
                                   14, QFont::Normal, style::ColorRole::MutedForeground, this))
    , m_limit(new kit::ThemedLabel(QStringLiteral("Maximum 10 sessions allowed."), 14, QFont::Normal,
                                   style::ColorRole::MutedForeground, this))
    , m_addFocus(new kit::TextButton(QStringLiteral("Add Focus Session"), kit::TextButton::Variant::Outline, this))
    , m_addBreak(new kit::TextButton(QStringLiteral("Add Break Session"), kit::TextButton::Variant::Outline, this))
    , m_liftShadow(new LiftShadow(this))
    , m_slide(new QVariantAnimation(this))
    , m_autoScroll(new QTimer(this))
{
    setObjectName(QStringLiteral("EditableSessionList"));
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_limit->setObjectName(QStringLiteral("limitText"));
    m_addFocus->setObjectName(QStringLiteral("addFocus"));
    m_addBreak->setObjectName(QStringLiteral("addBreak"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    column->setSpacing(PART_GAP);

    // Cards are siblings of this widget, not its children: it takes no mouse or focus, and its
    // geometry alone tells `slotPosition` where they stand.
    m_stackArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stackArea->setFocusPolicy(Qt::NoFocus);
    m_stackArea->setFixedHeight(0);
    m_stackArea->hide();
    m_stackArea->installEventFilter(this);
    column->addWidget(m_stackArea);

    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    // Room where the cards would stand, so the text does not crowd the panel's edge.
    m_empty->setContentsMargins(0, PADDING, 0, 0);
    column->addWidget(m_empty);

    auto* adds = new QVBoxLayout;
    adds->setSpacing(12);
    m_limit->setWordWrap(true);
    m_limit->hide();
    adds->addWidget(m_limit);
    for (kit::TextButton* button : {m_addFocus, m_addBreak}) {
        button->setIcon(QStringLiteral("plus"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        adds->addWidget(button);
    }
    column->addLayout(adds);
    connect(m_addFocus, &QAbstractButton::clicked, this, [this] { Q_EMIT addRequested(QStringLiteral("focus")); });
    connect(m_addBreak, &QAbstractButton::clicked, this, [this] { Q_EMIT addRequested(QStringLiteral("break")); });

    m_autoScroll->setInterval(16);
    connect(m_autoScroll, &QTimer::timeout, this, [this] { autoScroll(); });

    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setDuration(SLIDE_MS);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { slideTick(value.toReal()); });
    // A dropped card stays `m_dragged` and lifted while it glides to its slot, and is let go here.
    // Stopping the animation halfway does not emit `finished`, which is why `placeCards` has the
    // same release.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        m_stackArea->setFixedHeight(m_heightTo);
        m_heightFrom = m_heightTo;
        if (!m_dragging && m_dragged) {
            m_dragged->setLifted(false);
            m_dragged = nullptr;
            m_liftShadow->follow(nullptr);
        }
        update();
    });
}

// False also after the button is released, until the dropped card has landed and its lift is gone.
bool EditableSessionList::isSettled() const
{
    return !m_dragging && !m_dragged && m_slide->state() != QAbstractAnimation::Running;
}

void EditableSessionList::setSessions(core::SessionList sessions)
{
    // A null list counts as an empty one, so `m_sessions` can be read everywhere without a check.
    m_sessions = sessions ? std::move(sessions) : std::make_shared<const std::vector<core::Session>>();
    const std::vector<core::Session>& list = *m_sessions;
    const QWidget* focus = focusWidget();
    std::optional<std::size_t> focusLostAt;

    // Each card finds its session again: mostly where it was or one step away (a move, a removal
    // above), else by a look through the whole list.
    std::unordered_map<std::string, SessionCard*> lost;
    for (SessionCard* card : m_cards) {
        const std::size_t was = indexOf(card);
        std::optional<std::size_t> found;
        // For the first card `was - 1` wraps to the largest `size_t`, which the bounds test
        // rejects. After session 2 of 5 is removed, the card at index 3 misses at 3 and matches at
        // 2.
        for (const std::size_t at : {was, was - 1, was + 1}) {
            if (at < list.size() && list[at].id == card->session().id) {
                found = at;
                break;
            }
        }
        if (found)
            card->setSession(list[*found], static_cast<int>(*found) + 1);
        else
            lost.emplace(card->session().id, card);
    }
    // A single pass over the list serves all cards that jumped further, and it stops as soon as
    // none is left. What remains in `lost` has no session any more.
    for (std::size_t i = 0; i < list.size() && !lost.empty(); ++i) {
        if (const auto found = lost.find(list[i].id); found != lost.end()) {
            found->second->setSession(list[i], static_cast<int>(i) + 1);
            lost.erase(found);
        }
    }
    for (const auto& [id, card] : lost) {
        // The card was not given a new session, so its index is still the one from the old list.
        if (focus && card->isAncestorOf(focus))
            focusLostAt = indexOf(card);
        // The session under the pointer is gone: the drag ends here, before the card is deleted,
        // or later mouse moves would use a dead card.
        if (card == m_dragged) {
            m_dragging = false;
            m_dragged = nullptr;
            m_liftShadow->follow(nullptr);
        }
        std::erase(m_cards, card);
        m_slideFrom.erase(card);
        // Possibly inside the card's own click handler.
        card->hide();
        card->deleteLater();
    }
    // `fillView` walks the cards and the indexes side by side and needs them in ascending order.
    std::sort(m_cards.begin(), m_cards.end(),
              [](const SessionCard* a, const SessionCard* b) { return a->position() < b->position(); });

    const std::size_t count = list.size();
    // The room for the cards shrinks along with the slide of the cards below a removed one, so the
    // add buttons never jump under a card that is still on its way up. Qt's widget heights are
    // ints: a plan too long for them is cut there.
    const qint64 room = count ? static_cast<qint64>(count) * (cardHeight() + CARD_GAP) - CARD_GAP : 0;
    // Three cards of height 90 with gaps of 10 would need 3 * 100 - 10 = 290; the last card has no
    // gap below it.
    m_heightTo = static_cast<int>(std::min<qint64>(room, QWIDGETSIZE_MAX / 2));
    // Growth takes effect at once, so that a new card has room to stand in; shrinking is left to
    // `slideTick`. A hidden area has nothing to animate and jumps as well.
    if (count == 0 || !m_stackArea->isVisible() || m_heightTo > m_stackArea->height())
        m_stackArea->setFixedHeight(m_heightTo);
    // Must come before `fillView`, which makes no cards for a long plan while the area is hidden.
    m_stackArea->setVisible(count > 0);
    m_empty->setVisible(count == 0);
    const bool full = count >= core::MAX_STAGED_SESSIONS;
    m_limit->setVisible(full);
    m_addFocus->setEnabled(!full);
    m_addBreak->setEnabled(!full);

    // New cards are made at their slots first, so `placeCards` finds them in place and slides just
    // the old ones. The Tab chain is rebuilt even when `fillView` changed nothing, since a move
    // reorders the cards without making any.
    fillView();
    placeCards(true);
    chainTabOrder();

    // Focus in a removed card moves to the delete button that took its place, or the one above.
    if (focusLostAt) {
        // Deleting index 4 of 5 leaves 4 sessions, so focus goes to index min(4, 3) = 3. With an
        // empty list no card matches and the add button gets it.
        const std::size_t at = count > 0 ? std::min(*focusLostAt, count - 1) : 0;
        const auto card =
            std::find_if(m_cards.begin(), m_cards.end(), [&](const SessionCard* c) { return indexOf(c) == at; });
        if (card != m_cards.end())
            (*card)->deleteButton()->setFocus(Qt::OtherFocusReason);
        else if (m_addFocus->isEnabled())
            m_addFocus->setFocus(Qt::OtherFocusReason);
    }
    update();
}

std::size_t EditableSessionList::indexOf(const SessionCard* card)
{
    // Positions count from 1, as `setSession` is given them; indexes count from 0.
    return static_cast<std::size_t>(card->position() - 1);
}

// The caller has to place, show and keep the card: it is not yet in `m_cards`. `index` must be
// within the current list.
SessionCard* EditableSessionList::makeCard(std::size_t index)
{
    auto* card = new SessionCard(SessionCard::Form::Edit, this);
    card->dragHandle()->installEventFilter(this);
    connect(card, &SessionCard::durationEdited, this, &EditableSessionList::durationEdited);
    connect(card, &SessionCard::deleteRequested, this, &EditableSessionList::deleteRequested);
    // Bound to the card rather than to an index, because the card's index changes with every
    // reordering.
    connect(card, &SessionCard::moveRequested, this, [this, card](const QString&, int offset) { move(card, offset); });
    card->setSession((*m_sessions)[index], static_cast<int>(index) + 1);
    return card;
}

// Gives a half-open range of session indexes that should have cards.
std::pair<std::size_t, std::size_t> EditableSessionList::sessionsInView()
{
    const std::size_t count = m_sessions->size();
    // A plan that could be made here has all its cards.
    if (count <= core::MAX_STAGED_SESSIONS)
        return {0, count};
    // From the panel's coordinates to those of the stack, where the first slot starts at 0.
    const QRect visible = m_view->visibleRect().translated(0, -m_stackArea->y());
    if (visible.isEmpty() || !m_stackArea->isVisible())
        return {0, 0};
    const int step = cardHeight() + CARD_GAP;
    const auto clamp = [count](qint64 index) { return static_cast<std::size_t>(std::clamp<qint64>(index, 0, count)); };
    // With a step of 100 and a view from 450 to 1049, `first` is 4 - 2 = 2 and `end` is 10 + 1 + 2
    // = 13, so cards 2 to 12 exist. The sums are signed, so a view at the top gives -2 and is
    // clamped to 0 instead of wrapping.
    const std::size_t first = clamp(qint64(visible.top()) / step - qint64(SPARE_CARDS));
    const std::size_t end = clamp(qint64(visible.bottom()) / step + 1 + qint64(SPARE_CARDS));
    return {first, std::max(first, end)};
}

// Brings `m_cards` in line with the range in view and returns whether any card came or went. It
// starts no slide.
bool EditableSessionList::fillView()
{
    const auto [first, end] = sessionsInView();
    // Kept so that `paintEvent` can tell cheaply whether the view has moved on to other sessions.
    m_filled = {first, end};
    const QWidget* focus = focusWidget();
    bool changed = false;
    // Cards gone out of view go, unless they hold the focus or the pointer.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        SessionCard* card = *it;
        const std::size_t index = indexOf(card);
        const bool held = card == m_dragged || (focus && card->isAncestorOf(focus));
        if ((index >= first && index < end) || held) {
            ++it;
            continue;
        }
        // The map is keyed by pointer, so the entry must go with the card.
        m_slideFrom.erase(card);
        card->hide();
        card->deleteLater();
        it = m_cards.erase(it);
        changed = true;
    }
    // New cards are collected apart, because adding to `m_cards` during the walk could invalidate
    // `have`.
    std::vector<SessionCard*> made;
    auto have = m_cards.begin();
    for (std::size_t index = first; index < end; ++index) {
        while (have != m_cards.end() && indexOf(*have) < index)
            ++have;
        if (have != m_cards.end() && indexOf(*have) == index)
            continue;
        made.push_back(makeCard(index));
    }
    if (!made.empty()) {
        m_cards.insert(m_cards.end(), made.begin(), made.end());
        std::sort(m_cards.begin(), m_cards.end(),
                  [](const SessionCard* a, const SessionCard* b) { return a->position() < b->position(); });
        const int width = m_stackArea->width();
        const int height = cardHeight();
        for (SessionCard* card : made) {
            // Placed straight at the slot: when scrolling brought the card in, no `placeCards`
            // follows.
            card->setGeometry(QRect(slotPosition(indexOf(card)), QSize(width, height)));
            card->show();
        }
        // The dragged card and its shadow stay over the new ones.
        if (m_dragged) {
            // A new child widget is stacked on top of its siblings. The shadow is raised first,
            // then the card, so the card ends above its own shadow.
            m_liftShadow->raise();
            m_dragged->raise();
        }
        changed = true;
    }
    if (changed) {
        chainTabOrder();
        update();
    }
    return changed;
}

void EditableSessionList::chainTabOrder()
{
    // Tab follows the list: each card's field, handle and delete button, then the add buttons.
    // The chain starts at the last control before the panel (Qt does not chain through widgets
    // that take no focus); cards made later would otherwise come last in the window.
    QWidget* previous = previousInFocusChain();
    for (int guard = 0; previous && (previous->focusPolicy() == Qt::NoFocus || isAncestorOf(previous)) && guard < 256;
         ++guard)
        previous = previous->previousInFocusChain();
    // The walk may have stopped at its limit on an unsuitable widget; then nothing is linked in
    // front of the first card.
    if (previous && (previous->focusPolicy() == Qt::NoFocus || isAncestorOf(previous)))
        previous = nullptr;
    for (SessionCard* card : m_cards) {
        for (QWidget* control :
             {static_cast<QWidget*>(card->durationField()->lineEdit()), static_cast<QWidget*>(card->dragHandle()),
              static_cast<QWidget*>(card->deleteButton())}) {
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }
    setTabOrder(previous, m_addFocus);
    setTabOrder(m_addFocus, m_addBreak);
}

// Measured once and cached. Without cards or sessions it returns 0 and caches nothing, so the next
// call tries again.
int EditableSessionList::cardHeight()
{
    if (m_cardHeight == 0) {
        if (!m_cards.empty()) {
            m_cardHeight = m_cards.front()->sizeHint().height();
        } else if (!m_sessions->empty()) {
            // Every card has the same height; a first one tells it.
            SessionCard* probe = makeCard(0);
            m_cardHeight = probe->sizeHint().height();
            // Deleted directly, since the probe was never shown or put in `m_cards`.
            delete probe;
        }
    }
    return m_cardHeight;
}

int EditableSessionList::slotY(std::size_t index) { return static_cast<int>(index) * (cardHeight() + CARD_GAP); }

QPoint EditableSessionList::slotPosition(std::size_t index)
{
    return m_stackArea->geometry().topLeft() + QPoint(0, slotY(index));
}

// Sends each card to the slot of its index: by a slide when `animate` is set, at once otherwise.
// The card under the pointer keeps its height on the panel and takes only the new width and x.
void EditableSessionList::placeCards(bool animate)
{
    const int width = m_stackArea->width();
    const int height = cardHeight();
    bool sliding = false;
    m_slideFrom.clear();
    for (SessionCard* card : m_cards) {
        card->resize(width, height);
        if (card == m_dragged && m_dragging) {
            card->move(m_stackArea->x(), card->y());
            continue;
        }
        const QPoint slot = slotPosition(indexOf(card));
        if (!animate)
            card->move(slot);
        // The slide starts from where the card is now, so a slide that interrupts another goes on
        // without a jump. After an unanimated move this equals the slot.
        m_slideFrom.emplace(card, card->pos());
        sliding = sliding || card->pos() != slot;
    }
    m_heightFrom = m_stackArea->height();
    if (!animate && m_heightFrom != m_heightTo) {
        m_stackArea->setFixedHeight(m_heightTo);
        m_heightFrom = m_heightTo;
    }
    if (sliding || m_heightFrom != m_heightTo) {
        // Starting a running animation does nothing, so it is stopped first to begin again at 0
        // with the new start points.
        m_slide->stop();
        m_slide->start();
    } else if (!animate) {
        m_slide->stop();
    }
    // A card dropped exactly on its slot starts no slide, so `finished` would never come to put it
    // down.
    if (!m_dragging && m_dragged && m_slide->state() != QAbstractAnimation::Running) {
        m_dragged->setLifted(false);
        m_dragged = nullptr;
        m_liftShadow->follow(nullptr);
    }
    update();
}

// `progress` runs from 0 to 1, already eased: a card going from y 300 to 200 stands at 275 when it
// is 0.25. The slot is worked out anew on each tick.
void EditableSessionList::slideTick(qreal progress)
{
    for (SessionCard* card : m_cards) {
        if (card == m_dragged && m_dragging)
            continue;
        const QPoint to = slotPosition(indexOf(card));
        const auto started = m_slideFrom.find(card);
        // A card made by `fillView` during the slide has no start point and simply stays at its
        // slot.
        const QPoint from = started != m_slideFrom.end() ? started->second : to;
        card->move(from.x() + qRound((to.x() - from.x()) * progress),
                   from.y() + qRound((to.y() - from.y()) * progress));
    }
    // This resizes the stack in height only, which `eventFilter` ignores; reacting to it would cut
    // the slide short at its first tick.
    if (m_heightFrom != m_heightTo)
        m_stackArea->setFixedHeight(m_heightFrom + qRound((m_heightTo - m_heightFrom) * progress));
    if (m_dragged)
        m_liftShadow->update();
    update();
}

// Null when the object is no card's handle.
SessionCard* EditableSessionList::cardOfHandle(const QObject* handle) const
{
    for (SessionCard* card : m_cards) {
        if (card->dragHandle() == handle)
            return card;
    }
    return nullptr;
}

void EditableSessionList::beginDrag(SessionCard* card, const QPoint& pointer)
{
    m_dragged = card;
    m_dragging = true;
    card->setLifted(true);
    // Kept for the whole drag, so the card stays under the same spot of the pointer: grabbed at y
    // 130 with its top at 100, it has its top at 150 once the pointer is at 180.
    m_grabOffset = pointer.y() - card->y();
    card->dragHandle()->setCursor(Qt::ClosedHandCursor);
    LiftShadow* shadow = m_liftShadow;
    shadow->follow(card);
    shadow->raise();
    card->raise();
    update();
}

// `pointer` is in the panel's coordinates. One fast mouse move can pass several cards, hence a
// loop of single steps rather than one swap.
void EditableSessionList::dragTo(const QPoint& pointer)
{
    if (!m_dragged || m_sessions->empty())
        return;
    const std::size_t last = m_sessions->size() - 1;
    const int height = cardHeight();
    // The card cannot leave the stack: its top stays between the first slot and the last.
    const int top = std::clamp(pointer.y() - m_grabOffset, slotPosition(0).y(), slotPosition(last).y());
    m_dragged->move(m_stackArea->x(), top);

    // Past the middle of a neighbour, the dragged card takes its slot: its bottom edge going
    // down, its top edge going up (doubled, so that an odd height has an exact middle). Each step
    // is the editor's; the card follows the list it hands back.
    for (int guard = 0; m_dragged && guard < 4096; ++guard) {
        // Read again on each pass, since the signal may lead back into `setSessions`, which
        // renumbers the card or, if its session is gone, clears `m_dragged`.
        const std::size_t index = indexOf(m_dragged);
        // With cards 90 high, a gap of 10 and the first slot at 0, a card at index 0 moves down
        // once its top passes 55 (55 + 90 = 145, the middle of the next card). From index 1 it
        // goes back up below 45, so between the two it does not flicker.
        if (index < last && 2 * (top + height) > 2 * slotPosition(index + 1).y() + height)
            Q_EMIT moveRequested(index, index + 1);
        else if (index > 0 && 2 * top < 2 * slotPosition(index - 1).y() + height)
            Q_EMIT moveRequested(index, index - 1);
        else
            break;
        if (m_dragged && indexOf(m_dragged) == index)
            break;  // nobody took the move
    }
    m_liftShadow->update();
    update();
}

void EditableSessionList::autoScroll()
{
    QAbstractScrollArea* area = enclosingScrollArea(this);
    if (!m_dragging || !m_dragged || !area) {
        m_autoScroll->stop();
        return;
    }
    const QWidget* viewport = area->viewport();
    // The pointer is stored in global coordinates because its place on the panel changes as the
    // page scrolls, even when the mouse stands still.
    const int y = viewport->mapFromGlobal(m_pointer).y();
    // Positive while the pointer is in the band at the upper edge; `bottom` is the same for the
    // lower one.
    const int top = AUTO_SCROLL_EDGE - y;
    const int bottom = y - (viewport->height() - AUTO_SCROLL_EDGE);
    const int depth = std::max(top, bottom);  // how far into an edge band the pointer is
    if (depth <= 0)
        return;
    // Deeper is faster. With an edge of 40 and a top step of 12, 10 pixels deep gives 12 * 10 / 40
    // = 3, and 1 pixel deep gives 0, raised to 1. Past the edge the speed stays at its maximum.
    const int step = std::max(1, AUTO_SCROLL_MAX_STEP * std::min(depth, AUTO_SCROLL_EDGE) / AUTO_SCROLL_EDGE);
    QScrollBar* bar = area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + (top > 0 ? -step : step));
    // The panel moved under a pointer that stood still.
    if (bar->value() != before)
        dragTo(mapFromGlobal(m_pointer));
}

void EditableSessionList::endDrag()
{
    m_autoScroll->stop();
    // Cleared before `placeCards`, which then slides the card home like the others. `m_dragged`
    // stays set so that the lift lasts until it lands.
    m_dragging = false;
    if (m_dragged)
        m_dragged->dragHandle()->setCursor(Qt::OpenHandCursor);
    placeCards(true);
}

void EditableSessionList::move(SessionCard* card, int offset)
{
    const std::size_t index = indexOf(card);
    // A step up from index 0 wraps to a huge number and fails the size test below, so one
    // comparison covers both ends of the list.
    const std::size_t target = index + static_cast<std::size_t>(offset);
    if (m_dragging || target >= m_sessions->size() || target == index)
        return;
    Q_EMIT moveRequested(index, target);
    // A card moved from the keyboard stays in view: the page scrolls to its new slot.
    QScrollArea* area = enclosingScrollArea<QScrollArea>(this);
    if (area && area->widget() && area->widget()->isAncestorOf(this)) {
        // The slot is mapped, not the card's own position, because the card may still be sliding
        // there.
        const QPoint slot = mapTo(area->widget(), slotPosition(indexOf(card)));
        const int half = cardHeight() / 2;
        // Centred on the card with a margin of half its height plus the gap, so the whole card
        // comes into view with a little space around it.
        area->ensureVisible(slot.x(), slot.y() + half, 0, half + CARD_GAP);
    }
}

bool EditableSessionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stackArea) {
        // When the layout shifts or widens the stack, the cards have to follow by hand, at once
        // and without a slide.
        if (event->type() == QEvent::Move
            || (event->type() == QEvent::Resize
                && static_cast<QResizeEvent*>(event)->size().width()
                    != static_cast<QResizeEvent*>(event)->oldSize().width())) {
            fillView();
            placeCards(false);
        }
        return false;
    }
    SessionCard* card = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press during a drag is ignored, so a second one cannot replace the card being held.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_dragging
            && (card = cardOfHandle(watched)))
            beginDrag(card, mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
        break;
    case QEvent::MouseMove:
        if (m_dragging && m_dragged && m_dragged->dragHandle() == watched) {
            m_pointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            dragTo(mapFromGlobal(m_pointer));
            // Started on the first move rather than on the press, so `m_pointer` holds a position
            // of this drag before `autoScroll` reads it.
            if (!m_autoScroll->isActive())
                m_autoScroll->start();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_dragging)
            endDrag();
        break;
    default:
        break;
    }
    return base::eventFilter(watched, event);
}

void EditableSessionList::showEvent(QShowEvent* event)
{
    base::showEvent(event);
    // While the panel was hidden a long plan got no cards, so they are made now.
    m_view->follow();
    fillView();
}

void EditableSessionList::paintEvent(QPaintEvent* event)
{
    // However the view moved (the scroll area may glide), it repaints what comes into view: the
    // cards follow, after this paint.
    if (!m_fillPending && sessionsInView() != m_filled) {
        // Several paints may come before the queued call runs; the flag keeps them to one. Making
        // and deleting child widgets has to wait until painting is over.
        m_fillPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared first, so that a paint caused by the fill can ask for another one.
                m_fillPending = false;
                fillView();
            },
            Qt::QueuedConnection);
    }
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(style::ColorRole::Border), 1));
    painter.setBrush(palette.color(style::ColorRole::Muted));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), RADIUS - 0.5, RADIUS - 0.5);
    // Drawn on the panel itself and so beneath every card; the dragged card's shadow comes from
    // `m_liftShadow` instead.
    for (const SessionCard* card : m_cards) {
        if (card != m_dragged)
            paintElevation(painter, QRectF(card->geometry()), style::radius::Large, Elevation::Small, event->rect());
    }
}

}  // namespace budtick::views
