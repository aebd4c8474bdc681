#pragma once

#include <QWidget>

#include "core/signal.h"
#include "core/staged_plan.h"
#include "views/view_context.h"

class QBoxLayout;

namespace budtick::kit {
class TextButton;
}

namespace budtick::views {

class EditableSessionList;
class PresetActions;
class PresetPicker;
class SessionList;

// The plan editor of the settings page: the preset picker and actions, the staged session list
// (read-only or editable), "Save as Preset" and "Apply Sessions". Nothing reaches the stores
// until the plan is applied.
class SessionEditor final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int ROW_GAP = 16;

    explicit SessionEditor(const ViewContext& context, QWidget* parent = nullptr);
    ~SessionEditor() override;

    [[nodiscard]] const core::StagedPlan& plan() const { return m_plan; }
    // Brings the preset picker into view with the focus and its list open.
    void choosePlan();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs an operation of the staged plan against the current custom presets, then shows the
    // result.
    template <typename Operation> void change(Operation&& operation);
    void refresh();
    void arrangeButtons(bool narrow);
    void apply();

    ViewContext m_context;
    core::StagedPlan m_plan;
    PresetPicker* m_picker;
    kit::TextButton* m_editToggle;
    PresetActions* m_actions;
    SessionList* m_list;
    EditableSessionList* m_editable;
    QBoxLayout* m_buttonRow;
    kit::TextButton* m_save;
    kit::TextButton* m_apply;
    core::Signal<>::ScopedConnection m_storeConnection;  // ends with the editor
};

}  // namespace budtick::views
