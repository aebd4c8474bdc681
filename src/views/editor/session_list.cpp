#include "session_list.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "editor_parts.h"
#include "kit/window_width.h"
#include "session_card.h"
#include "style/typography.h"

namespace budtick::views {

SessionList::SessionList(QWidget* parent)
    : base(parent)
    , m_grid(new QGridLayout)
    , m_empty(new kit::ThemedLabel(
          QStringLiteral("Your session list is empty. Edit and add a focus or break session to begin."), 14,
          QFont::Normal, style::ColorRole::MutedForeground, this))
{
    setObjectName(QStringLiteral("SessionList"));
    m_empty->setObjectName(QStringLiteral("emptyText"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(GAP);
    column->addLayout(m_grid);

    kit::followWindowWidth(this, [this](int windowWidth) {
        const int columns = windowWidth >= kit::WIDE_WINDOW_WIDTH ? 2 : 1;
        if (columns == m_columns)
            return;
        m_columns = columns;
        placeCards();
    });
}

void SessionList::setSessions(const std::vector<core::Session>& sessions)
{
    // Cards are kept and refilled; only a change of length adds or drops some.
    while (m_cards.size() > sessions.size()) {
        delete m_cards.back();
        m_cards.pop_back();
    }
    const bool grew = m_cards.size() < sessions.size();
    while (m_cards.size() < sessions.size())
        m_cards.push_back(new SessionCard(SessionCard::Form::ReadOnly, this));
    for (std::size_t i = 0; i < sessions.size(); ++i)
        m_cards[i]->setSession(sessions[i], static_cast<int>(i) + 1);
    m_empty->setVisible(sessions.empty());
    if (grew)
        placeCards();
    update();
}

void SessionList::placeCards()
{
    for (SessionCard* card : m_cards)
        m_grid->removeWidget(card);
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const int index = static_cast<int>(i);
        m_grid->addWidget(m_cards[i], index / m_columns, index % m_columns);
        m_cards[i]->show();
    }
    update();
}

void SessionList::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    for (const SessionCard* card : m_cards)
        paintElevation(painter, QRectF(card->geometry()), style::radius::Large, Elevation::Small);
}

}  // namespace budtick::views
