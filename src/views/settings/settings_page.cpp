#include "settings_page.h"

#include <QVBoxLayout>

#include "views/editor/session_editor.h"

namespace budtick::views {

SettingsPage::SettingsPage(const ViewContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName("SettingsPage");
    auto* column = new QVBoxLayout(this);
    column->addWidget(new SessionEditor(m_context, this));
    column->addStretch(1);
}

SettingsPage::~SettingsPage() = default;

}  // namespace budtick::views
