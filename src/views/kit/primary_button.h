#pragma once

#include "icon.h"
#include "painted_button.h"

namespace budtick::views {

// The large filled button: --primary, 40 px high with 24 px either side of its content, an icon
// in --primary-foreground and, when it has text, the text after the icon. Under the pointer the
// fill thins to 90 %, lighter on a light page and darker on a dark one.
class PrimaryButton final : public PaintedButton {
    Q_OBJECT

public:
    using base = PaintedButton;

    static constexpr int HEIGHT = 40;
    static constexpr int PADDING = 24;
    static constexpr int ICON_SIZE = 20;
    static constexpr int GAP = 8;  // between icon and text
    static constexpr qreal FONT_SIZE = 14;
    static constexpr qreal HOVER_OPACITY = 0.9;

    PrimaryButton(const QString& iconName, const QString& label, QWidget* parent = nullptr);

    // Swaps the icon (play and pause share one button); an empty name shows the text alone.
    void setIcon(const QString& iconName);
    [[nodiscard]] QString iconName() const { return m_icon.name(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;
    // Filled: the ring stands off the fill.
    [[nodiscard]] bool isFocusRingGapped() const override { return true; }

private:
    Icon m_icon;
};

}  // namespace budtick::views
