/*
 * Shows an edit and a delete button for one custom preset and opens a dialog for each. The edit
 * dialog is filled from the session store, looked up by the id last given to setPreset, while the
 * delete dialog's confirmation is only passed on as deleteConfirmed. Both dialogs are held by
 * guarded pointers that turn null once the dialog is destroyed, so a click while one still exists
 * opens no second one.
 */
#include "preset_actions.h"

#include <QHBoxLayout>

#include "core/session_store.h"
#include "core/stores.h"
#include "kit/icon_button.h"
#include "preset_buttons.h"
#include "preset_dialogs.h"

namespace budtick::views {

PresetActions::PresetActions(const ViewContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_edit(new kit::IconButton(QStringLiteral("pencil-line"), tr("Edit preset"), kit::IconButton::Variant::Outline))
    , m_delete(new BinButton(tr("Delete preset"), BinButton::Look::Filled))
{
    setObjectName("PresetActions");
    m_edit->setObjectName(QStringLiteral("editPreset"));
    m_edit->setIconRole(style::ColorRole::Foreground);
    m_delete->setObjectName(QStringLiteral("deletePreset"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(GAP);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(m_edit, &QAbstractButton::clicked, this, &PresetActions::openEditDialog);
    connect(m_delete, &QAbstractButton::clicked, this, &PresetActions::openDeleteDialog);
}

void PresetActions::setPreset(const core::Preset& preset) { m_preset = preset; }

void PresetActions::openEditDialog()
{
    if (m_editDialog)
        return;
    // Built afresh each time, so it starts from the stored values, not from an earlier visit.
    core::Preset current = m_preset;
    // If the store has no preset with this id, the copy from setPreset is used.
    for (const core::Preset& stored : m_context.stores.sessions.customPresets()) {
        if (stored.id == m_preset.id)
            current = stored;
    }
    // The dialog belongs to the whole window, not to this small widget.
    m_editDialog = new EditPresetDialog(m_context, current, window());
    m_editDialog->open();
}

void PresetActions::openDeleteDialog()
{
    if (m_deleteDialog)
        return;
    m_deleteDialog = new DeletePresetDialog(window());
    connect(m_deleteDialog, &DeletePresetDialog::confirmed, this, &PresetActions::deleteConfirmed);
    m_deleteDialog->open();
}

}  // namespace budtick::views
