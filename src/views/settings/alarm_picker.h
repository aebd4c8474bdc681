#pragma once

#include <vector>

#include <QWidget>

#include "core/signal.h"

namespace budtick::core {
class SettingsStore;
}

namespace budtick::kit {
class TextButton;
}

namespace budtick::views {

// A borderless button per alarm sound, the current one edged in --border. Choosing another stores
// it; choosing the current one changes nothing. Nothing plays.
class AlarmPicker final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int GAP = 16;

    explicit AlarmPicker(core::SettingsStore& settings, QWidget* parent = nullptr);
    ~AlarmPicker() override;

    [[nodiscard]] const std::vector<kit::TextButton*>& buttons() const { return m_buttons; }
    void refresh();

private:
    core::SettingsStore& m_settings;
    std::vector<kit::TextButton*> m_buttons;
    core::Signal<>::ScopedConnection m_settingsChanged;
};

}  // namespace budtick::views
