#pragma once

#include "core/model.h"
#include "kit/confirm_dialog.h"
#include "views/view_context.h"

namespace budtick::kit {
class TextButton;
}

namespace budtick::views {

class TextArea;
class TextField;

// "Are you absolutely sure?": the confirmation before a custom preset is deleted. "Cancel" has
// the focus; Escape and "Cancel" close it with nothing done, a click outside does not close it.
class DeletePresetDialog final : public kit::ConfirmDialog {
    Q_OBJECT

public:
    explicit DeletePresetDialog(QWidget* window);
};

// "Edit Preset": renames a custom preset and changes its description. It starts from the
// preset's values as they are when it opens.
class EditPresetDialog final : public kit::Dialog {
    Q_OBJECT

public:
    static constexpr int FIELD_GAP = 20;
    static constexpr int LABEL_GAP = 8;
    static constexpr int TOAST_MS = 1500;

    EditPresetDialog(const ViewContext& context, const core::Preset& preset, QWidget* window);

private:
    void save();

    ViewContext m_context;
    std::string m_presetId;
    TextField* m_name;
    TextArea* m_description;
    kit::TextButton* m_cancel;
    kit::TextButton* m_save;
};

}  // namespace budtick::views
