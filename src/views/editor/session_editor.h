#pragma once

#include <QWidget>

#include "views/view_context.h"

namespace budtick::views {

// The plan editor of the settings page: the preset picker and actions, the staged session list
// (read-only or editable), "Save as Preset" and "Apply Sessions". Nothing reaches the stores
// until the plan is applied.
class SessionEditor final : public QWidget {
    Q_OBJECT

public:
    explicit SessionEditor(const ViewContext& context, QWidget* parent = nullptr);
    ~SessionEditor() override;

private:
    ViewContext m_context;
};

}  // namespace budtick::views
