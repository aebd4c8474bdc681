#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <QWidget>

#include "core/model.h"
#include "kit/themed_label.h"

namespace budtick::views {

class SessionCard;
class ViewFollower;

// The staged plan, read-only: a grid of cards, one column, two from a wide window; or the empty
// text. A stored plan may hold any number of sessions, so it costs what is on screen: the list
// takes the height of all its rows, but cards exist only for the rows in (and next to) the view
// of the scroll area it sits in, and are refilled as that view moves.
class SessionList final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int GAP = 12;

    explicit SessionList(QWidget* parent = nullptr);

    // The staged list, held as it is: each card shows its session as it would be applied, its
    // duration normalised, so that showing a long plan never copies it.
    void setSessions(core::SessionList sessions);
    // The cards on screen, in list order, the first showing session `firstShown()`.
    [[nodiscard]] const std::vector<SessionCard*>& cards() const { return m_cards; }
    [[nodiscard]] std::size_t firstShown() const { return m_first; }
    [[nodiscard]] int columnCount() const { return m_columns; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] int rowHeight();
    // The session at `index` as its card shows it.
    [[nodiscard]] core::Session shown(std::size_t index) const;
    [[nodiscard]] std::size_t rowCount() const;
    void updateHeight();
    // The rows [first, end) in (and next to) the view.
    [[nodiscard]] std::pair<std::ptrdiff_t, std::ptrdiff_t> rowsInView();
    // Fills cards for the rows the view shows, placed in their cells.
    void placeCards();

    kit::ThemedLabel* m_empty;
    ViewFollower* m_view;
    core::SessionList m_sessions;  // never null
    std::vector<SessionCard*> m_cards;
    std::size_t m_first = 0;
    int m_columns = 1;
    int m_rowHeight = 0;  // a card's height, once a card was made
    std::pair<std::ptrdiff_t, std::ptrdiff_t> m_placedRows;  // the rows the cards were placed for
    bool m_placePending = false;
};

}  // namespace budtick::views
