#pragma once

#include <QWidget>

#include "core/model.h"
#include "views/view_context.h"

namespace budtick::views {

// The edit and delete buttons of the selected custom preset, with their dialogs. Renaming is
// stored here; deleting is confirmed here and then left to the editor (deleteConfirmed).
class PresetActions final : public QWidget {
    Q_OBJECT

public:
    explicit PresetActions(const ViewContext& context, QWidget* parent = nullptr);

    // The selected custom preset the buttons act on.
    void setPreset(const core::Preset& preset);
    [[nodiscard]] const core::Preset& preset() const { return m_preset; }

Q_SIGNALS:
    // "Continue" was pressed in the delete confirmation.
    void deleteConfirmed();

private:
    ViewContext m_context;
    core::Preset m_preset;
};

}  // namespace budtick::views
