#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "core/model.h"
#include "kit/themed_label.h"

class QTimer;
class QVariantAnimation;

namespace budtick::kit {
class TextButton;
}

namespace budtick::views {

class SessionCard;
class ViewFollower;

// The staged plan for editing: a panel with the cards in edit form, reordered by dragging their
// handles, the empty text, the limit line and the two add buttons. The cards are placed by hand
// so that they can slide: while a card is dragged the others move aside as it passes their
// middles, and on release it settles into its slot.
//
// A stored plan may hold any number of sessions, so the panel takes the height of all of them but
// has cards only for the sessions in (and next to) the view of the scroll area it sits in, plus
// the card holding the focus and the one being dragged. The list is the editor's: a move is
// asked for with moveRequested() and shows once the editor hands the list back.
class EditableSessionList final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int PADDING = 12;
    static constexpr int PART_GAP = 24;
    static constexpr int CARD_GAP = 12;
    static constexpr int SLIDE_MS = 200;
    static constexpr qreal RADIUS = 14;
    // A drag near the top or bottom of a scrolled view scrolls it, up to this fast.
    static constexpr int AUTO_SCROLL_EDGE = 48;
    static constexpr int AUTO_SCROLL_MAX_STEP = 16;  // px per frame

    explicit EditableSessionList(QWidget* parent = nullptr);

    // The raw staged list. Cards are matched by session id, so a field being typed into keeps
    // its text and focus, and a card moved by a drag goes on following the pointer.
    void setSessions(core::SessionList sessions);

    // The cards there are, in list order; each card's position() tells its place in the list.
    [[nodiscard]] const std::vector<SessionCard*>& cards() const { return m_cards; }
    // True while no card is dragged or sliding.
    [[nodiscard]] bool isSettled() const;

Q_SIGNALS:
    void addRequested(const QString& type);
    void deleteRequested(const QString& sessionId);
    void durationEdited(const QString& sessionId, std::optional<double> minutes);
    // A drag or keyboard move: the session at `from` (counting from 0) to the neighbouring `to`.
    void moveRequested(std::size_t from, std::size_t to);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class LiftShadow;

    [[nodiscard]] int cardHeight();
    [[nodiscard]] int slotY(std::size_t index);
    [[nodiscard]] QPoint slotPosition(std::size_t index);
    [[nodiscard]] static std::size_t indexOf(const SessionCard* card);
    // The sessions [first, end) that have cards: those in and next to the view.
    [[nodiscard]] std::pair<std::size_t, std::size_t> sessionsInView();
    // Makes the cards for the sessions in view and drops those gone out of it; true when any did.
    bool fillView();
    SessionCard* makeCard(std::size_t index);
    void chainTabOrder();
    // Sends every card but the dragged one to its slot; sliding there unless `animate` is false.
    void placeCards(bool animate);
    void slideTick(qreal progress);
    void beginDrag(SessionCard* card, const QPoint& pointer);
    void dragTo(const QPoint& pointer);
    void endDrag();
    void autoScroll();
    void move(SessionCard* card, int offset);
    [[nodiscard]] SessionCard* cardOfHandle(const QObject* handle) const;

    QWidget* m_stackArea;  // holds the room the cards take in the column
    ViewFollower* m_view;
    core::SessionList m_sessions;  // never null
    kit::ThemedLabel* m_empty;
    kit::ThemedLabel* m_limit;
    kit::TextButton* m_addFocus;
    kit::TextButton* m_addBreak;
    std::vector<SessionCard*> m_cards;
    int m_cardHeight = 0;  // once a card was made
    LiftShadow* m_liftShadow;
    QVariantAnimation* m_slide;
    std::unordered_map<const SessionCard*, QPoint> m_slideFrom;  // where the running slide started
    std::pair<std::size_t, std::size_t> m_filled;  // the sessions the cards were made for
    bool m_fillPending = false;
    int m_heightFrom = 0;  // the cards' room at the start of the slide
    int m_heightTo = 0;  // and at its end
    QTimer* m_autoScroll;
    QPoint m_pointer;  // global, the last pointer position of the drag
    QPointer<SessionCard> m_dragged;
    int m_grabOffset = 0;  // pointer y minus the dragged card's top, at the press
    bool m_dragging = false;  // the button is still down
};

}  // namespace budtick::views
