#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "core/signal.h"
#include "kit/painted_button.h"

class QLabel;

namespace budtick::core {
class UsageEvents;
}
namespace budtick::style {
class ThemeProvider;
struct ThemeDefinition;
}  // namespace budtick::style

namespace budtick::kit {
class Switch;
}

namespace budtick::views {

// One theme to pick: a 28 px circle, its lower part the theme's --background and its upper half
// its --primary, in the palette of the current mode; a 2 px ring in the text colour marks the
// current theme. The widget leaves room for the ring around the circle.
class ThemeSwatch final : public kit::PaintedButton {
    Q_OBJECT

public:
    using base = kit::PaintedButton;

    static constexpr int CIRCLE = 28;
    static constexpr int RING = 2;
    static constexpr int SIZE = CIRCLE + 2 * RING;

    ThemeSwatch(const style::ThemeDefinition& theme, QWidget* parent = nullptr);

    void setState(bool dark, bool current);
    [[nodiscard]] const style::ThemeDefinition& theme() const { return m_theme; }
    [[nodiscard]] bool isCurrent() const { return m_current; }
    // The two colours the circle shows for the current mode.
    [[nodiscard]] QColor backgroundColor() const;
    [[nodiscard]] QColor primaryColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override { return CIRCLE / 2.0; }
    [[nodiscard]] int outlineInset() const override { return RING; }
    [[nodiscard]] bool isFocusRingGapped() const override { return true; }

private:
    const style::ThemeDefinition& m_theme;
    bool m_dark = false;
    bool m_current = false;
};

// The light/dark switch with its label, and a swatch per theme. Both write through the theme
// provider at once; the switch also records "themeMode-changed".
class ThemePicker final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int ROW_GAP = 24;
    static constexpr int MODE_GAP = 8;
    static constexpr int SWATCH_GAP = 16;

    ThemePicker(style::ThemeProvider& theme, core::UsageEvents& events, QWidget* parent = nullptr);
    ~ThemePicker() override;

    [[nodiscard]] const std::vector<ThemeSwatch*>& swatches() const { return m_swatches; }

    // Shows the provider's mode and theme.
    void refresh();

private:
    void toggleMode();

    style::ThemeProvider& m_theme;
    core::UsageEvents& m_events;
    kit::Switch* m_switch;
    QLabel* m_label;
    std::vector<ThemeSwatch*> m_swatches;
    core::Signal<const std::string&>::ScopedConnection m_paletteChanged;
};

}  // namespace budtick::views
