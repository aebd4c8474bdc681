#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

class QPainter;
class QVariantAnimation;

namespace budtick::kit {

class FocusRing;

// What the kit's painted controls share: the hand pointer, keyboard focus by Tab and click, a
// focus ring only when focus came from the keyboard, a hover fade, and activation by Space (from
// QAbstractButton) and by Enter, as buttons in a web page have it. Disabled controls draw at half
// opacity and ignore the pointer.
class PaintedButton : public QAbstractButton {
    Q_OBJECT

public:
    using base = QAbstractButton;

    static constexpr int HOVER_MS = 150;
    static constexpr qreal DISABLED_OPACITY = 0.5;

    explicit PaintedButton(QWidget* parent = nullptr);

    // Names the control for assistive technology (and the tooltip, when it has one).
    void setLabel(const QString& label);
    [[nodiscard]] QString label() const { return accessibleName(); }

    // True while the control has focus that came from the keyboard (the ring is shown).
    [[nodiscard]] bool isFocusVisible() const { return m_focusVisible; }
    [[nodiscard]] FocusRing* focusRing() const;

protected:
    // Antialiased, and at half opacity while the control is disabled.
    void preparePainter(QPainter& painter) const;
    // `from` moved towards `to` by `t` (0 to 1), alpha included.
    [[nodiscard]] static QColor blend(const QColor& from, const QColor& to, qreal t);
    // 0 when the pointer is away, 1 over the control; in between during the fade.
    [[nodiscard]] qreal hoverProgress() const { return m_hover; }
    // The corner radius of the control's outline, for the focus ring.
    [[nodiscard]] virtual qreal outlineRadius() const = 0;
    // Whether the ring stands off the control, for filled controls whose fill may match --ring.
    [[nodiscard]] virtual bool isFocusRingGapped() const { return false; }
    // How far inside the control's rectangle its outline lies.
    [[nodiscard]] virtual int outlineInset() const { return 0; }
    // Applies a change of the three above to a ring already made.
    void updateFocusRing();
    // Called when the ring appears or goes, for controls whose border follows it.
    virtual void focusVisibleChanged() {}
    void setHoverDuration(int ms);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setFocusVisible(bool visible);
    void fadeHover(qreal to);

    QVariantAnimation* m_hoverAnimation;
    QPointer<FocusRing> m_ring;
    qreal m_hover = 0;
    bool m_focusVisible = false;
};

}  // namespace budtick::kit
