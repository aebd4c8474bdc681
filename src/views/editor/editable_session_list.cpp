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

    void follow(QWidget* card)
    {
        m_card = card;
        setGeometry(parentWidget()->rect());
        setVisible(card != nullptr);
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        if (!m_card)
            return;
        QPainter painter(this);
        paintElevation(painter, QRectF(m_card->geometry()), style::radius::Large, Elevation::Lifted);
    }

private:
    QPointer<QWidget> m_card;
};

EditableSessionList::EditableSessionList(QWidget* parent)
    : base(parent)
    , m_stackArea(new QWidget(this))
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

bool EditableSessionList::isSettled() const
{
    return !m_dragging && !m_dragged && m_slide->state() != QAbstractAnimation::Running;
}

void EditableSessionList::setSessions(const std::vector<core::Session>& sessions)
{
    const QWidget* focus = focusWidget();
    std::optional<std::size_t> focusLostAt;

    std::unordered_map<std::string, SessionCard*> kept;
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        kept.emplace(m_cards[i]->session().id, m_cards[i]);
    std::vector<SessionCard*> cards;
    std::vector<SessionCard*> added;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        SessionCard* card = nullptr;
        if (const auto found = kept.find(sessions[i].id); found != kept.end()) {
            card = found->second;
            kept.erase(found);
        } else {
            card = new SessionCard(SessionCard::Form::Edit, this);
            card->dragHandle()->installEventFilter(this);
            connect(card, &SessionCard::durationEdited, this, &EditableSessionList::durationEdited);
            connect(card, &SessionCard::deleteRequested, this, &EditableSessionList::deleteRequested);
            connect(card, &SessionCard::moveRequested, this,
                    [this, card](const QString&, int offset) { move(card, offset); });
            added.push_back(card);
        }
        card->setSession(sessions[i], static_cast<int>(i) + 1);
        cards.push_back(card);
    }
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        SessionCard* card = m_cards[i];
        if (std::find(cards.begin(), cards.end(), card) != cards.end())
            continue;
        if (focus && card->isAncestorOf(focus))
            focusLostAt = i;
        if (card == m_dragged) {
            m_dragging = false;
            m_dragged = nullptr;
            m_liftShadow->follow(nullptr);
        }
        // Possibly inside the card's own click handler.
        card->hide();
        card->deleteLater();
    }
    m_cards = std::move(cards);

    const std::size_t count = m_cards.size();
    // The room for the cards shrinks along with the slide of the cards below a removed one, so the
    // add buttons never jump under a card that is still on its way up.
    m_heightTo = count ? static_cast<int>(count) * (cardHeight() + CARD_GAP) - CARD_GAP : 0;
    if (count == 0 || !m_stackArea->isVisible() || m_heightTo > m_stackArea->height())
        m_stackArea->setFixedHeight(m_heightTo);
    m_stackArea->setVisible(count > 0);
    m_empty->setVisible(count == 0);
    const bool full = count >= core::MAX_STAGED_SESSIONS;
    m_limit->setVisible(full);
    m_addFocus->setEnabled(!full);
    m_addBreak->setEnabled(!full);

    for (SessionCard* card : added) {
        card->resize(m_stackArea->width(), cardHeight());
        card->move(
            slotPosition(static_cast<std::size_t>(std::find(m_cards.begin(), m_cards.end(), card) - m_cards.begin())));
        card->show();
    }
    placeCards(true);

    // Tab follows the list: each card's field, handle and delete button, then the add buttons.
    // The chain starts at the last control before the panel (Qt does not chain through widgets
    // that take no focus); cards made later would otherwise come last in the window.
    QWidget* previous = previousInFocusChain();
    for (int guard = 0; previous && (previous->focusPolicy() == Qt::NoFocus || isAncestorOf(previous)) && guard < 256;
         ++guard)
        previous = previous->previousInFocusChain();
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

    // Focus in a removed card moves to the delete button that took its place, or the one above.
    if (focusLostAt) {
        if (!m_cards.empty())
            m_cards[std::min(*focusLostAt, m_cards.size() - 1)]->deleteButton()->setFocus(Qt::OtherFocusReason);
        else if (m_addFocus->isEnabled())
            m_addFocus->setFocus(Qt::OtherFocusReason);
    }
    update();
}

int EditableSessionList::cardHeight() const { return m_cards.empty() ? 0 : m_cards.front()->sizeHint().height(); }

int EditableSessionList::slotY(std::size_t index) const { return static_cast<int>(index) * (cardHeight() + CARD_GAP); }

QPoint EditableSessionList::slotPosition(std::size_t index) const
{
    return m_stackArea->geometry().topLeft() + QPoint(0, slotY(index));
}

void EditableSessionList::placeCards(bool animate)
{
    const int width = m_stackArea->width();
    const int height = cardHeight();
    bool sliding = false;
    m_slideFrom.assign(m_cards.size(), QPoint());
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        SessionCard* card = m_cards[i];
        card->resize(width, height);
        if (card == m_dragged && m_dragging) {
            card->move(m_stackArea->x(), card->y());
            continue;
        }
        if (!animate)
            card->move(slotPosition(i));
        m_slideFrom[i] = card->pos();
        sliding = sliding || card->pos() != slotPosition(i);
    }
    m_heightFrom = m_stackArea->height();
    if (!animate && m_heightFrom != m_heightTo) {
        m_stackArea->setFixedHeight(m_heightTo);
        m_heightFrom = m_heightTo;
    }
    if (sliding || m_heightFrom != m_heightTo) {
        m_slide->stop();
        m_slide->start();
    } else if (!animate) {
        m_slide->stop();
    }
    if (!m_dragging && m_dragged && m_slide->state() != QAbstractAnimation::Running) {
        m_dragged->setLifted(false);
        m_dragged = nullptr;
        m_liftShadow->follow(nullptr);
    }
    update();
}

void EditableSessionList::slideTick(qreal progress)
{
    for (std::size_t i = 0; i < m_cards.size() && i < m_slideFrom.size(); ++i) {
        SessionCard* card = m_cards[i];
        if (card == m_dragged && m_dragging)
            continue;
        const QPoint from = m_slideFrom[i];
        const QPoint to = slotPosition(i);
        card->move(from.x() + qRound((to.x() - from.x()) * progress),
                   from.y() + qRound((to.y() - from.y()) * progress));
    }
    if (m_heightFrom != m_heightTo)
        m_stackArea->setFixedHeight(m_heightFrom + qRound((m_heightTo - m_heightFrom) * progress));
    if (m_dragged)
        m_liftShadow->update();
    update();
}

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
    m_grabOffset = pointer.y() - card->y();
    card->dragHandle()->setCursor(Qt::ClosedHandCursor);
    LiftShadow* shadow = m_liftShadow;
    shadow->follow(card);
    shadow->raise();
    card->raise();
    update();
}

void EditableSessionList::dragTo(const QPoint& pointer)
{
    auto index = static_cast<std::size_t>(std::find(m_cards.begin(), m_cards.end(), m_dragged) - m_cards.begin());
    if (index >= m_cards.size())
        return;
    const int height = cardHeight();
    const int top = std::clamp(pointer.y() - m_grabOffset, slotPosition(0).y(), slotPosition(m_cards.size() - 1).y());
    m_dragged->move(m_stackArea->x(), top);

    // Past the middle of a neighbour, the dragged card takes its slot: its bottom edge going
    // down, its top edge going up (doubled, so that an odd height has an exact middle).
    bool swapped = false;
    while (index + 1 < m_cards.size() && 2 * (top + height) > 2 * slotPosition(index + 1).y() + height) {
        std::swap(m_cards[index], m_cards[index + 1]);
        ++index;
        swapped = true;
    }
    while (index > 0 && 2 * top < 2 * slotPosition(index - 1).y() + height) {
        std::swap(m_cards[index], m_cards[index - 1]);
        --index;
        swapped = true;
    }
    if (swapped) {
        placeCards(true);
        announceOrder();
    }
    m_liftShadow->update();
    update();
}

void EditableSessionList::autoScroll()
{
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    if (!m_dragging || !m_dragged || !area) {
        m_autoScroll->stop();
        return;
    }
    const QWidget* viewport = area->viewport();
    const int y = viewport->mapFromGlobal(m_pointer).y();
    const int top = AUTO_SCROLL_EDGE - y;
    const int bottom = y - (viewport->height() - AUTO_SCROLL_EDGE);
    const int depth = std::max(top, bottom);  // how far into an edge band the pointer is
    if (depth <= 0)
        return;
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
    m_dragging = false;
    if (m_dragged)
        m_dragged->dragHandle()->setCursor(Qt::OpenHandCursor);
    placeCards(true);
}

void EditableSessionList::move(SessionCard* card, int offset)
{
    const auto index = std::find(m_cards.begin(), m_cards.end(), card) - m_cards.begin();
    const auto target = index + offset;
    if (m_dragging || index >= static_cast<std::ptrdiff_t>(m_cards.size()) || target < 0
        || target >= static_cast<std::ptrdiff_t>(m_cards.size()))
        return;
    std::swap(m_cards[static_cast<std::size_t>(index)], m_cards[static_cast<std::size_t>(target)]);
    placeCards(true);
    announceOrder();
    // A card moved from the keyboard stays in view: the page scrolls to its new slot.
    QScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    if (area && area->widget() && area->widget()->isAncestorOf(this)) {
        const QPoint slot = mapTo(area->widget(), slotPosition(static_cast<std::size_t>(target)));
        const int half = cardHeight() / 2;
        area->ensureVisible(slot.x(), slot.y() + half, 0, half + CARD_GAP);
    }
}

void EditableSessionList::announceOrder()
{
    QStringList ids;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setSession(m_cards[i]->session(), static_cast<int>(i) + 1);
        ids.push_back(QString::fromStdString(m_cards[i]->session().id));
    }
    Q_EMIT reordered(ids);
}

bool EditableSessionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stackArea) {
        if (event->type() == QEvent::Move
            || (event->type() == QEvent::Resize
                && static_cast<QResizeEvent*>(event)->size().width()
                    != static_cast<QResizeEvent*>(event)->oldSize().width()))
            placeCards(false);
        return false;
    }
    SessionCard* card = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_dragging
            && (card = cardOfHandle(watched)))
            beginDrag(card, mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
        break;
    case QEvent::MouseMove:
        if (m_dragging && m_dragged && m_dragged->dragHandle() == watched) {
            m_pointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            dragTo(mapFromGlobal(m_pointer));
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

void EditableSessionList::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(style::ColorRole::Border), 1));
    painter.setBrush(palette.color(style::ColorRole::Muted));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), RADIUS - 0.5, RADIUS - 0.5);
    for (const SessionCard* card : m_cards) {
        if (card != m_dragged)
            paintElevation(painter, QRectF(card->geometry()), style::radius::Large, Elevation::Small);
    }
}

}  // namespace budtick::views
