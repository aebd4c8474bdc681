#pragma once

#include "painted_button.h"

class QVariantAnimation;

namespace budtick::kit {

// An on/off switch: a track, --primary when on and --input when off, with a --background thumb
// that slides across in 150 ms. Small: 24 × 14 px with a 12 px thumb (the sound bar); default:
// 32 × 18 px with a 16 px thumb. Checkable; a click or Space toggles it.
class Switch final : public PaintedButton {
    Q_OBJECT

public:
    using base = PaintedButton;

    static constexpr int SLIDE_MS = 150;

    enum class Size { Small = 0, Default = 1 };
    struct Metrics {
        int trackWidth;
        int trackHeight;
        int thumbSize;
    };
    [[nodiscard]] static Metrics metrics(Size size);

    explicit Switch(const QString& label, QWidget* parent = nullptr, Size size = Size::Small);

    // Where the thumb stands: 0 at the off end, 1 at the on end.
    [[nodiscard]] qreal thumbPosition() const { return m_position; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;
    // Filled: the ring stands off the fill.
    [[nodiscard]] bool isFocusRingGapped() const override { return true; }
    void focusVisibleChanged() override;

private:
    void slideTo(bool checked);

    Metrics m_metrics;
    QVariantAnimation* m_slide;
    qreal m_position = 0;
};

}  // namespace budtick::kit
