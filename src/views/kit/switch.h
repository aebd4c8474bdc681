#pragma once

#include "painted_button.h"

class QVariantAnimation;

namespace budtick::views {

// A small on/off switch: a 24 × 14 px track, --primary when on and --input when off, with a
// 12 px --background thumb that slides across in 150 ms. Checkable; a click or Space toggles it.
class Switch final : public PaintedButton {
    Q_OBJECT

public:
    using base = PaintedButton;

    static constexpr int TRACK_WIDTH = 24;
    static constexpr int TRACK_HEIGHT = 14;
    static constexpr int THUMB_SIZE = 12;
    static constexpr int SLIDE_MS = 150;

    explicit Switch(const QString& label, QWidget* parent = nullptr);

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

    QVariantAnimation* m_slide;
    qreal m_position = 0;
};

}  // namespace budtick::views
