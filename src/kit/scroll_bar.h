#pragma once

#include <QScrollBar>

namespace budtick::kit {

// A slim vertical scroll bar in the program's look: no arrows and no track, a rounded thumb in
// --border that darkens under the pointer and while dragged. A press on the thumb drags it; a
// press beside it pages towards the pointer. The wheel and the keys work as QScrollBar's do.
class ScrollBar final : public QScrollBar {
    Q_OBJECT

public:
    using base = QScrollBar;

    static constexpr int WIDTH = 10;
    static constexpr int INSET = 2;
    static constexpr int MIN_THUMB = 24;

    explicit ScrollBar(QWidget* parent = nullptr);

    // The thumb for the current value and range.
    [[nodiscard]] QRectF thumbRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] QRectF trackRect() const;

    qreal m_grab = -1;  // where on the thumb the drag holds it; negative while not dragging
    bool m_hovered = false;
};

}  // namespace budtick::kit
