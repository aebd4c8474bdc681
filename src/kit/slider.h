#pragma once

#include <QSlider>

namespace budtick::kit {

// A horizontal slider drawn in the program's look: a 6 px --muted track whose part below the
// thumb is --primary, a 16 px white thumb with a 1 px --primary edge and a small shadow, and a
// 4 px --ring band at half opacity around the thumb under the pointer or with keyboard focus.
// A press anywhere on the track jumps there and drags; the keys move it as QSlider's do; the
// wheel is left to the page. It keeps QSlider's accessible role and value.
class Slider final : public QSlider {
    Q_OBJECT

public:
    using base = QSlider;

    static constexpr int TRACK_HEIGHT = 6;
    static constexpr int THUMB_SIZE = 16;
    static constexpr int RING_WIDTH = 4;

    explicit Slider(QWidget* parent = nullptr);

    // The thumb's rectangle for the current value.
    [[nodiscard]] QRectF thumbRect() const;
    // The value a press at `x` (widget coordinates) chooses.
    [[nodiscard]] int valueAt(qreal x) const;
    // True while the ring is shown.
    [[nodiscard]] bool isRingVisible() const { return m_hovered || m_focusVisible || isSliderDown(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The wheel scrolls the page the slider stands in; it never changes the value by accident.
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] QRectF trackRect() const;

    bool m_hovered = false;
    bool m_focusVisible = false;
};

}  // namespace budtick::kit
