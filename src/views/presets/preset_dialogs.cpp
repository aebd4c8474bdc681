#include "preset_dialogs.h"

#include <QAbstractButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/session_store.h"
#include "core/stores.h"
#include "kit/text_button.h"
#include "kit/themed_label.h"
#include "text_field.h"

namespace budtick::views {
namespace {

// "Name" over its field, 8 px apart.
QVBoxLayout* labelled(const QString& label, QWidget* field)
{
    // Has no parent yet: addLayout takes it over, and label and field then become children of the
    // dialog's widget.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(EditPresetDialog::LABEL_GAP);
    auto* text = new kit::ThemedLabel(label, 14, QFont::Medium);
    text->setBuddy(field);
    column->addWidget(text);
    column->addWidget(field);
    return column;
}

}  // namespace

DeletePresetDialog::DeletePresetDialog(QWidget* window)
    : kit::ConfirmDialog(window, tr("Are you absolutely sure?"), tr("This action cannot be undone."), tr("Continue"),
                         false)
{
    setObjectName(QStringLiteral("DeletePresetDialog"));
}

// The preset itself is not kept: only its id stays, and later changes to the stored preset do not
// reach the fields.
EditPresetDialog::EditPresetDialog(const ViewContext& context, const core::Preset& preset, QWidget* window)
    : kit::Dialog(window, tr("Edit Preset"), tr("Update the name and description of your custom preset."))
    , m_context(context)
    , m_presetId(preset.id)
    , m_name(new TextField(tr("Name of your preset")))
    , m_description(new TextArea(tr("Describe your setup (e.g. 25/5 cycles — balanced pace for steady work)")))
    , m_cancel(new kit::TextButton(tr("Cancel"), kit::TextButton::Variant::Outline))
    , m_save(new kit::TextButton(tr("Save"), kit::TextButton::Variant::Primary))
{
    setObjectName(QStringLiteral("EditPresetDialog"));
    m_name->setObjectName(QStringLiteral("presetName"));
    m_description->setObjectName(QStringLiteral("presetDescription"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_save->setObjectName(QStringLiteral("save"));
    m_name->setText(QString::fromStdString(preset.label));
    m_name->setAccessibleName(tr("Name"));
    m_description->setText(QString::fromStdString(preset.description));
    // Set on the inner editor, as that is the widget the text is typed into.
    m_description->editor()->setAccessibleName(tr("Description"));

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(FIELD_GAP);
    fields->addLayout(labelled(tr("Name"), m_name));
    fields->addLayout(labelled(tr("Description"), m_description));
    contentLayout()->addLayout(fields);

    addButton(m_cancel);
    addButton(m_save);
    setInitialFocus(m_name);
    // Nothing is written before save(), so closing here simply drops the typed text.
    connect(m_cancel, &QAbstractButton::clicked, this, &kit::Dialog::dismiss);
    connect(m_save, &QAbstractButton::clicked, this, &EditPresetDialog::save);
}

void EditPresetDialog::save()
{
    if (isClosing())
        return;
    const QString name = m_name->text();
    // Stored as typed, blanks around the name included; an all-blank name gets a stand-in.
    const QString label = hasNonBlank(name) ? name : tr("Untitled Preset");
    m_context.stores.sessions.renameCustomPreset(m_presetId, label.toStdString(), m_description->text().toStdString());
    dismiss();
    m_context.toast(tr("Preset updated"), TOAST_MS);
}

}  // namespace budtick::views
