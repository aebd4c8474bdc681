#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QTimer;

namespace budtick::kit {
class FocusRing;
}

namespace budtick::views {

// The minutes field of a session card: a number entry that may be blank. Typed values are taken
// as they are (fractions, zero, below one); the spin arrows and the Up/Down keys step by whole
// minutes and never below one, as a number input with min 1 and step 1 does.
class DurationField final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int WIDTH = 80;
    static constexpr int HEIGHT = 28;
    static constexpr int ARROW_WIDTH = 16;
    static constexpr int REPEAT_DELAY_MS = 400;
    static constexpr int REPEAT_INTERVAL_MS = 60;

    explicit DurationField(QWidget* parent = nullptr);

    // Shows `minutes` (blank for NaN), unless the text already reads that value: the user's
    // own spelling ("2.50", "3.") stays while they type.
    void setValue(double minutes);
    // Blank or unreadable text gives nullopt.
    [[nodiscard]] std::optional<double> value() const;
    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    // What one press of an arrow does: up (1) or down (-1).
    void step(int direction);
    [[nodiscard]] static double stepped(std::optional<double> value, int direction);

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // The user changed the value, by typing or stepping.
    void valueEdited(std::optional<double> minutes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QRectF arrowRect(int direction) const;
    // 1 over the up arrow, -1 over the down arrow, 0 elsewhere.
    [[nodiscard]] int arrowAt(const QPointF& position) const;

    QLineEdit* m_edit;
    QPointer<kit::FocusRing> m_ring;
    QTimer* m_repeat;  // a held arrow keeps stepping
    int m_heldArrow = 0;
    int m_hoveredArrow = 0;
    bool m_hovered = false;
};

}  // namespace budtick::views
