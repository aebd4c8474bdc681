#include "preset_picker.h"

namespace budtick::views {

PresetPicker::PresetPicker(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("PresetPicker");
}

void PresetPicker::setPresets(const std::string& selectedPresetId, const std::vector<core::Preset>& /*customPresets*/)
{
    m_selected = selectedPresetId;
}

}  // namespace budtick::views
