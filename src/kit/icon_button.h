#pragma once

#include "icon.h"
#include "painted_button.h"
#include "style/palette.h"

namespace budtick::kit {

// A square button that shows one icon: borderless ("ghost", 28 px) or outlined (32 px, with a
// 1 px --border edge). It fills with --accent under the pointer. The label is not drawn; it names
// the button for assistive technology.
class IconButton final : public PaintedButton {
    Q_OBJECT

public:
    using base = PaintedButton;

    enum class Variant { Ghost = 0, Outline = 1 };

    static constexpr int GHOST_SIZE = 28;
    static constexpr int OUTLINE_SIZE = 32;
    static constexpr int ICON_SIZE = 18;

    IconButton(const QString& iconName, const QString& label, Variant variant = Variant::Ghost,
               QWidget* parent = nullptr);

    // Swaps the icon (mute and unmute share one button). Hides QAbstractButton's QIcon setter:
    // the kit draws its own icons.
    void setIcon(const QString& iconName);
    [[nodiscard]] QString iconName() const { return m_icon.name(); }

    // The icon's colour at rest (default --muted-foreground, opaque); under the pointer it turns
    // to --accent-foreground.
    void setIconRole(style::ColorRole role, qreal opacity = 1.0);
    [[nodiscard]] style::ColorRole iconRole() const { return m_iconRole; }
    [[nodiscard]] qreal iconOpacity() const { return m_iconOpacity; }
    // Keeps the rest colour under the pointer too (a destructive icon stays red).
    void setIconKeptOnHover(bool kept);

    [[nodiscard]] Variant variant() const { return m_variant; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;

private:
    Icon m_icon;
    Variant m_variant;
    style::ColorRole m_iconRole = style::ColorRole::MutedForeground;
    qreal m_iconOpacity = 1.0;
    bool m_iconKeptOnHover = false;
};

}  // namespace budtick::kit
