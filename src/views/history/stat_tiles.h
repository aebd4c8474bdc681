#pragma once

#include <QWidget>

namespace budtick::kit {
class ThemedLabel;
}

namespace budtick::views {

// A card: --card with a 1 px --border edge and large corners, for the history pages' blocks.
class HistoryCard : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int PADDING = 16;

    explicit HistoryCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One headline figure on a card: the value large, what it counts below it.
class StatTile final : public HistoryCard {
    Q_OBJECT

public:
    using base = HistoryCard;

    StatTile(const QString& caption, QWidget* parent = nullptr);

    void setValue(const QString& value);
    [[nodiscard]] QString value() const;

private:
    kit::ThemedLabel* m_value;
    kit::ThemedLabel* m_caption;
};

// Today's focus time inside a ring that fills towards the daily goal (a full ring once it is
// reached); without a goal the ring is an empty track.
class TodayTile final : public HistoryCard {
    Q_OBJECT

public:
    using base = HistoryCard;

    static constexpr int RING_SIZE = 112;
    static constexpr int RING_WIDTH = 8;

    explicit TodayTile(QWidget* parent = nullptr);

    void setFigures(double focusSeconds, double goalSeconds);
    [[nodiscard]] double focusSeconds() const { return m_focus; }
    [[nodiscard]] double goalSeconds() const { return m_goal; }
    // 0 to 1: how much of the ring is filled; 0 without a goal.
    [[nodiscard]] double ringShare() const;
    [[nodiscard]] QRectF ringRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_focus = 0;
    double m_goal = 0;
};

}  // namespace budtick::views
