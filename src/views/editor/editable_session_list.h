#pragma once

#include <optional>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QStringList>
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

// The staged plan for editing: a panel with the cards in edit form, reordered by dragging their
// handles, the empty text, the limit line and the two add buttons. The cards are placed by hand
// so that they can slide: while a card is dragged the others move aside as it passes their
// middles, and on release it settles into its slot.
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
    // its text and focus, and a reorder that the list made itself moves nothing.
    void setSessions(const std::vector<core::Session>& sessions);

    // In list order.
    [[nodiscard]] const std::vector<SessionCard*>& cards() const { return m_cards; }
    // True while no card is dragged or sliding.
    [[nodiscard]] bool isSettled() const;

Q_SIGNALS:
    void addRequested(const QString& type);
    void deleteRequested(const QString& sessionId);
    void durationEdited(const QString& sessionId, std::optional<double> minutes);
    // The session ids in their new order, after every swap of a drag or keyboard move.
    void reordered(const QStringList& sessionIds);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class LiftShadow;

    [[nodiscard]] int cardHeight() const;
    [[nodiscard]] int slotY(std::size_t index) const;
    [[nodiscard]] QPoint slotPosition(std::size_t index) const;
    // Sends every card but the dragged one to its slot; sliding there unless `animate` is false.
    void placeCards(bool animate);
    void slideTick(qreal progress);
    void beginDrag(SessionCard* card, const QPoint& pointer);
    void dragTo(const QPoint& pointer);
    void endDrag();
    void autoScroll();
    void move(SessionCard* card, int offset);
    void announceOrder();
    [[nodiscard]] SessionCard* cardOfHandle(const QObject* handle) const;

    QWidget* m_stackArea;  // holds the room the cards take in the column
    kit::ThemedLabel* m_empty;
    kit::ThemedLabel* m_limit;
    kit::TextButton* m_addFocus;
    kit::TextButton* m_addBreak;
    std::vector<SessionCard*> m_cards;
    LiftShadow* m_liftShadow;
    QVariantAnimation* m_slide;
    std::vector<QPoint> m_slideFrom;  // per card, where the running slide started
    int m_heightFrom = 0;  // the cards' room at the start of the slide
    int m_heightTo = 0;  // and at its end
    QTimer* m_autoScroll;
    QPoint m_pointer;  // global, the last pointer position of the drag
    QPointer<SessionCard> m_dragged;
    int m_grabOffset = 0;  // pointer y minus the dragged card's top, at the press
    bool m_dragging = false;  // the button is still down
};

}  // namespace budtick::views
