#include "preset_actions.h"

namespace budtick::views {

PresetActions::PresetActions(const ViewContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName("PresetActions");
}

void PresetActions::setPreset(const core::Preset& preset) { m_preset = preset; }

}  // namespace budtick::views
