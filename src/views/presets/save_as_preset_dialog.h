#pragma once

#include <string>
#include <vector>

#include "core/model.h"
#include "core/signal.h"
#include "kit/dialog.h"
#include "views/view_context.h"

class QVBoxLayout;

namespace budtick::kit {
class TextButton;
}

namespace budtick::views {

class TextField;

// "Save as Preset": creates custom presets and writes the given sessions into the ticked ones.
class SaveAsPresetDialog final : public kit::Dialog {
    Q_OBJECT

public:
    static constexpr int ROW_GAP = 6;
    static constexpr int TOAST_MS = 1500;

    SaveAsPresetDialog(const ViewContext& context, std::vector<core::Session> sessionsToSave, QWidget* window);

    [[nodiscard]] const std::vector<std::string>& tickedIds() const { return m_ticked; }

private:
    void createPreset();
    void toggle(const std::string& presetId);
    void save();
    void rebuildList();

    ViewContext m_context;
    std::vector<core::Session> m_sessionsToSave;
    std::vector<std::string> m_ticked;  // in the order they were ticked
    TextField* m_name;
    kit::TextButton* m_create;
    QLabel* m_maximum;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    kit::TextButton* m_save;
    core::Signal<>::ScopedConnection m_storeChanged;
};

// Opens the dialog over `window`, modal; it deletes itself once closed.
SaveAsPresetDialog* openSaveAsPresetDialog(const ViewContext& context, QWidget* window,
                                           std::vector<core::Session> sessionsToSave);

}  // namespace budtick::views
