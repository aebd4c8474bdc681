#pragma once

#include <QPointer>
#include <QWidget>

namespace budtick::views {

// The keyboard-focus ring: a band just outside a control, in --ring at half opacity. It lives
// beside the control (a child of the same parent, so scrolling and clipping treat both alike),
// ignores the mouse and follows the control's geometry, visibility and parent.
class FocusRing final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int WIDTH = 3;

    // `radius` is the corner radius of the control's own outline.
    FocusRing(QWidget* control, qreal radius);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setRadius(qreal radius);
    [[nodiscard]] QWidget* control() const { return m_control; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_control;
    qreal m_radius;
    bool m_active = false;
};

}  // namespace budtick::views
