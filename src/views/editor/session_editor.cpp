#include "session_editor.h"

namespace budtick::views {

SessionEditor::SessionEditor(const ViewContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName("SessionEditor");
}

SessionEditor::~SessionEditor() = default;

}  // namespace budtick::views
