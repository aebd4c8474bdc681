#include "session_list.h"

#include <algorithm>

#include <QPainter>
#include <QVBoxLayout>

#include "editor_parts.h"
#include "kit/window_width.h"
#include "session_card.h"
#include "style/typography.h"

namespace budtick::views {
namespace {

// Rows made beyond each edge of the view, so that a short scroll shows cards at once.
constexpr int SPARE_ROWS = 1;

}  // namespace

SessionList::SessionList(QWidget* parent)
    : base(parent)
    , m_empty(new kit::ThemedLabel(
          QStringLiteral("Your session list is empty. Edit and add a focus or break session to begin."), 14,
          QFont::Normal, style::ColorRole::MutedForeground, this))
    , m_view(new ViewFollower(this, [this] { placeCards(); }))
    , m_sessions(std::make_shared<const std::vector<core::Session>>())
{
    setObjectName(QStringLiteral("SessionList"));
    m_empty->setObjectName(QStringLiteral("emptyText"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);

    kit::followWindowWidth(this, [this](int windowWidth) {
        const int columns = windowWidth >= kit::WIDE_WINDOW_WIDTH ? 2 : 1;
        // The width changes with every step of a window resize, but the grid needs a new height
        // only when the count flips between one and two.
        if (columns == m_columns)
            return;
        m_columns = columns;
        updateHeight();
        placeCards();
    });
}

void SessionList::setSessions(core::SessionList sessions)
{
    // A null list becomes an empty one here, which lets the other methods dereference m_sessions
    // without a check.
    m_sessions = sessions ? std::move(sessions) : std::make_shared<const std::vector<core::Session>>();
    m_empty->setVisible(m_sessions->empty());
    updateHeight();
    placeCards();
}

int SessionList::rowHeight()
{
    if (m_rowHeight == 0) {
        // Every card has the same height; a first one tells it.
        if (m_cards.empty() && !m_sessions->empty()) {
            auto* card = new SessionCard(SessionCard::Form::ReadOnly, this);
            card->setSession(shown(0), 1);
            card->hide();
            m_cards.push_back(card);
            m_first = 0;
        }
        if (!m_cards.empty())
            m_rowHeight = m_cards.front()->sizeHint().height();
    }
    return m_rowHeight;
}

core::Session SessionList::shown(std::size_t index) const
{
    core::Session session = (*m_sessions)[index];
    session.duration = core::normalizeDuration(session.duration);
    return session;
}

std::size_t SessionList::rowCount() const
{
    const auto columns = static_cast<std::size_t>(m_columns);
    // Rounds up, so a last row that is only partly filled counts: 5 sessions in 2 columns give (5
    // + 2 - 1) / 2 = 3 rows.
    return (m_sessions->size() + columns - 1) / columns;
}

void SessionList::updateHeight()
{
    // Lifts the limits that setFixedHeight() left behind, so that the empty text decides the
    // height through the layout.
    if (m_sessions->empty()) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Qt's widget heights are ints: a plan too long for them is cut there (over 20 million px).
    const qint64 rows = static_cast<qint64>(rowCount());
    // There is a gap between rows but none after the last: 3 rows of 60 px take 3 * 72 - 12 = 204
    // px. The row count is 64 bits wide, so the product cannot overflow an int before it is
    // capped.
    const qint64 height = rows * (rowHeight() + GAP) - GAP;
    setFixedHeight(static_cast<int>(std::min<qint64>(height, QWIDGETSIZE_MAX / 2)));
}

void SessionList::placeCards()
{
    const std::size_t count = m_sessions->size();
    if (count == 0) {
        for (SessionCard* card : m_cards)
            card->deleteLater();
        m_cards.clear();
        m_first = 0;
        update();
        return;
    }
    const int height = rowHeight();
    const int step = height + GAP;
    const auto [firstRow, endRow] = rowsInView();
    m_placedRows = {firstRow, endRow};
    const auto columns = static_cast<std::size_t>(m_columns);
    const std::size_t first = static_cast<std::size_t>(firstRow) * columns;
    const std::size_t end = std::min(count, static_cast<std::size_t>(endRow) * columns);

    const std::size_t wanted = end - first;
    while (m_cards.size() > std::max<std::size_t>(wanted, 1)) {
        delete m_cards.back();
        m_cards.pop_back();
    }
    while (m_cards.size() < wanted)
        m_cards.push_back(new SessionCard(SessionCard::Form::ReadOnly, this));
    m_first = first;
    const int width = (this->width() - GAP * (m_columns - 1)) / m_columns;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        SessionCard* card = m_cards[i];
        const std::size_t index = first + i;
        if (index >= end) {
            card->hide();
            continue;
        }
        card->setSession(shown(index), static_cast<int>(index) + 1);
        const auto row = static_cast<int>(index / columns);
        const auto column = static_cast<int>(index % columns);
        card->setGeometry(column * (width + GAP), row * step, width, height);
        card->show();
    }
    update();
}

std::pair<std::ptrdiff_t, std::ptrdiff_t> SessionList::rowsInView()
{
    const QRect visible = m_view->visibleRect();
    const int step = rowHeight() + GAP;
    const auto rows = static_cast<std::ptrdiff_t>(rowCount());
    // With a step of 72 px and 20 rows, a view from y = 300 to 699 covers rows 4 to 9; the spare
    // rows widen that to [3, 11). QRect::bottom() is the last pixel inside, so the + 1 turns its
    // row into an exclusive end. An empty view gives an empty range, and the clamps keep both ends
    // within the list.
    const std::ptrdiff_t first = std::clamp<std::ptrdiff_t>(visible.top() / step - SPARE_ROWS, 0, rows);
    const std::ptrdiff_t end =
        std::clamp<std::ptrdiff_t>(visible.isEmpty() ? first : visible.bottom() / step + 1 + SPARE_ROWS, first, rows);
    return {first, end};
}

void SessionList::resizeEvent(QResizeEvent* event)
{
    base::resizeEvent(event);
    // The width of a card derives from the width of the list, so the cards are laid out again.
    placeCards();
}

void SessionList::showEvent(QShowEvent* event)
{
    base::showEvent(event);
    m_view->follow();
    placeCards();
}

void SessionList::paintEvent(QPaintEvent* event)
{
    // However the view moved (the scroll area may glide), it repaints what comes into view: the
    // cards follow, after this paint.
    if (!m_sessions->empty() && !m_placePending && rowsInView() != m_placedRows) {
        // Placing creates, deletes and moves child widgets, which must not happen during a paint.
        // The flag keeps further paints from queueing a second call; it is cleared before placing,
        // so that a later paint can queue again.
        m_placePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_placePending = false;
                placeCards();
            },
            Qt::QueuedConnection);
    }
    QPainter painter(this);
    for (const SessionCard* card : m_cards) {
        if (card->isVisible())
            paintElevation(painter, QRectF(card->geometry()), style::radius::Large, Elevation::Small, event->rect());
    }
}

}  // namespace budtick::views
