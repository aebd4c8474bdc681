#include "view_context.h"

#include "kit/toast_area.h"

namespace budtick::views {

core::CommandResult ViewContext::invoke(std::string_view operation, const nlohmann::ordered_json& args) const
{
    return commands.invoke(windowLabel, operation, args);
}

void ViewContext::toast(const QString& text, int lifetimeMs) const
{
    if (toasts)
        toasts->show(text, kit::ToastKind::Plain, lifetimeMs);
}

QDate ViewContext::currentDate() const { return today ? today() : QDate::currentDate(); }

}  // namespace budtick::views
