#pragma once

#include "kit/painted_button.h"

class QVariantAnimation;

namespace budtick::views {

// A 32 px rubbish-bin button. Filled: --destructive with a white bin, 80 % under the pointer.
// Ghost: a bin in --foreground that turns white on --destructive at 80 % under the pointer.
class BinButton final : public kit::PaintedButton {
    Q_OBJECT

public:
    using base = kit::PaintedButton;

    enum class Look { Filled = 0, Ghost = 1 };

    static constexpr int SIZE = 32;
    static constexpr int ICON_SIZE = 16;

    BinButton(const QString& label, Look look, QWidget* parent = nullptr);

    [[nodiscard]] Look look() const { return m_look; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;
    [[nodiscard]] bool isFocusRingGapped() const override { return m_look == Look::Filled; }

private:
    Look m_look;
};

// A round 20 px check box: a thin --muted-foreground ring, or --primary filled with a check mark while ticked.
// It carries no text; its label names it for assistive technology.
class RoundCheckBox final : public kit::PaintedButton {
    Q_OBJECT

public:
    using base = kit::PaintedButton;

    static constexpr int SIZE = 20;
    static constexpr int CHECK_SIZE = 14;

    static constexpr int TICK_MS = 150;

    explicit RoundCheckBox(const QString& label, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override { return SIZE / 2.0; }

private:
    QVariantAnimation* m_tickAnimation;
    qreal m_tick = 0;  // 0 unticked, 1 ticked; in between while the fill grows or fades
};

}  // namespace budtick::views
