#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

namespace budtick::kit {

// The keyboard-focus ring: a band just outside a control, in --ring at half opacity, optionally
// GAP px away from it (for filled controls, whose fill may be close to --ring: the background
// shows between the two). It ignores the mouse and follows the control's geometry, visibility
// and parent.
//
// The ring lives in the nearest ancestor of the control that has room for all of it (a row
// exactly as tall as its buttons would cut it), never above a scroll area's viewport, whose
// clipping it shares with the control.
class FocusRing final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int WIDTH = 3;
    static constexpr int GAP = 2;

    // `radius` is the corner radius of the control's own outline.
    FocusRing(QWidget* control, qreal radius);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setRadius(qreal radius);
    // Whether the ring stands GAP px off the control.
    void setGapped(bool gapped);
    [[nodiscard]] bool isGapped() const { return m_gapped; }
    // For a control whose outline lies `inset` px inside its rectangle (room for a hover growth).
    void setInset(int inset);
    // How far the ring reaches out from the control's edges.
    [[nodiscard]] int reach() const { return WIDTH + (m_gapped ? GAP : 0) - m_inset; }
    [[nodiscard]] QWidget* control() const { return m_control; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    [[nodiscard]] QWidget* findHost() const;
    void watch(QWidget* host);

    QPointer<QWidget> m_control;
    std::vector<QPointer<QWidget>> m_watched;  // the control and its ancestors below the host
    qreal m_radius;
    bool m_active = false;
    bool m_gapped = false;
    int m_inset = 0;
};

}  // namespace budtick::kit
