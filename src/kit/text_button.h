#pragma once

#include "icon.h"
#include "painted_button.h"

namespace budtick::kit {

// The everyday button: 36 px high (32 px small, 40 px large), 14 px medium text with an optional
// icon before it, in one of five looks. Its width follows its content unless the layout
// stretches it (full-width rows).
class TextButton : public PaintedButton {
    Q_OBJECT

public:
    using base = PaintedButton;

    enum class Variant {
        Primary = 0,  // --primary fill, --primary-foreground text; 90 % under the pointer
        Secondary = 1,  // --secondary fill, --secondary-foreground text; 80 % under the pointer
        Outline = 2,  // --background with a 1 px --border edge; --accent under the pointer
        Ghost = 3,  // no fill until the pointer is over it (--accent)
        Destructive = 4,  // --destructive fill, white text; 90 % under the pointer
    };
    enum class Size {
        Default = 0,  // 36 px high, 16 px either side, 16 px icon
        Small = 1,  // 32 px high, 12 px either side, 16 px icon
        Large = 2,  // 40 px high, 24 px either side, 20 px icon
    };
    struct Metrics {
        int height;
        int padding;
        int iconSize;
    };
    [[nodiscard]] static Metrics metrics(Size size);

    static constexpr int GAP = 8;  // between icon and text
    static constexpr qreal FONT_SIZE = 14;

    TextButton(const QString& text, Variant variant = Variant::Primary, QWidget* parent = nullptr);

    // The icon before the text; an empty name shows the text alone.
    void setIcon(const QString& iconName);
    [[nodiscard]] QString iconName() const { return m_icon.name(); }
    // Changes the text and the accessible name together.
    void setText(const QString& text);

    [[nodiscard]] Variant variant() const { return m_variant; }
    void setSize(Size size);
    // A 1 px --border edge on any variant (marks the current choice in a row of ghost buttons).
    void setBordered(bool bordered);
    [[nodiscard]] bool isBordered() const { return m_bordered; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;
    [[nodiscard]] bool isFocusRingGapped() const override;
    void focusVisibleChanged() override { update(); }

private:
    Icon m_icon;
    Variant m_variant;
    Size m_size = Size::Default;
    bool m_bordered = false;
};

}  // namespace budtick::kit
