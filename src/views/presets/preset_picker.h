#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "core/model.h"

namespace budtick::views {

// The preset drop-down at the top of the session editor: "Customize", the "Prebuilt" presets and
// "My Presets" (the custom ones), with the selected entry shown and checked.
class PresetPicker final : public QWidget {
    Q_OBJECT

public:
    explicit PresetPicker(QWidget* parent = nullptr);

    // The entries offered and the one shown; called again whenever either changes.
    void setPresets(const std::string& selectedPresetId, const std::vector<core::Preset>& customPresets);
    [[nodiscard]] const std::string& selectedPresetId() const { return m_selected; }

Q_SIGNALS:
    // The user chose an entry other than the selected one (the picker does not select it itself).
    void presetChosen(const QString& presetId);

private:
    std::string m_selected;
};

}  // namespace budtick::views
