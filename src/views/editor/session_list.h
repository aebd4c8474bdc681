#pragma once

#include <vector>

#include <QWidget>

#include "core/model.h"
#include "kit/themed_label.h"

class QGridLayout;

namespace budtick::views {

class SessionCard;

// The staged plan, read-only: a grid of cards, one column, two from a wide window; or the empty
// text.
class SessionList final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int GAP = 12;

    explicit SessionList(QWidget* parent = nullptr);

    // The normalized list.
    void setSessions(const std::vector<core::Session>& sessions);
    [[nodiscard]] const std::vector<SessionCard*>& cards() const { return m_cards; }
    [[nodiscard]] int columnCount() const { return m_columns; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeCards();

    QGridLayout* m_grid;
    kit::ThemedLabel* m_empty;
    std::vector<SessionCard*> m_cards;
    int m_columns = 1;
};

}  // namespace budtick::views
