#pragma once

#include <vector>

#include <QWidget>

#include "core/model.h"
#include "views/view_context.h"

namespace budtick::views {

// "Save as Preset": creates custom presets and writes the given sessions into the ticked ones.
class SaveAsPresetDialog final : public QWidget {
    Q_OBJECT

public:
    SaveAsPresetDialog(const ViewContext& context, std::vector<core::Session> sessionsToSave, QWidget* window);

private:
    ViewContext m_context;
    std::vector<core::Session> m_sessionsToSave;
};

// Opens the dialog over `window`, modal; it deletes itself once closed.
SaveAsPresetDialog* openSaveAsPresetDialog(const ViewContext& context, QWidget* window,
                                           std::vector<core::Session> sessionsToSave);

}  // namespace budtick::views
