#pragma once

#include <QPointer>
#include <QWidget>

#include "core/model.h"
#include "views/view_context.h"

namespace budtick::kit {
class IconButton;
}

namespace budtick::views {

class BinButton;
class DeletePresetDialog;
class EditPresetDialog;

// The edit and delete buttons of the selected custom preset, with their dialogs. Renaming is
// stored here; deleting is confirmed here and then left to the editor (deleteConfirmed).
class PresetActions final : public QWidget {
    Q_OBJECT

public:
    static constexpr int GAP = 10;

    explicit PresetActions(const ViewContext& context, QWidget* parent = nullptr);

    // The selected custom preset the buttons act on.
    void setPreset(const core::Preset& preset);
    [[nodiscard]] const core::Preset& preset() const { return m_preset; }

Q_SIGNALS:
    // "Continue" was pressed in the delete confirmation.
    void deleteConfirmed();

private:
    void openEditDialog();
    void openDeleteDialog();

    ViewContext m_context;
    core::Preset m_preset;
    kit::IconButton* m_edit;
    BinButton* m_delete;
    QPointer<EditPresetDialog> m_editDialog;
    QPointer<DeletePresetDialog> m_deleteDialog;
};

}  // namespace budtick::views
