#include "save_as_preset_dialog.h"

namespace budtick::views {

SaveAsPresetDialog::SaveAsPresetDialog(const ViewContext& context, std::vector<core::Session> sessionsToSave,
                                       QWidget* window)
    : QWidget(window)
    , m_context(context)
    , m_sessionsToSave(std::move(sessionsToSave))
{
    setObjectName("SaveAsPresetDialog");
}

SaveAsPresetDialog* openSaveAsPresetDialog(const ViewContext& context, QWidget* window,
                                           std::vector<core::Session> sessionsToSave)
{
    auto* dialog = new SaveAsPresetDialog(context, std::move(sessionsToSave), window);
    dialog->show();
    return dialog;
}

}  // namespace budtick::views
