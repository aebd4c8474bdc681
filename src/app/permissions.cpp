#include "permissions.h"

#include <algorithm>
#include <stdexcept>

#include "core/model.h"

namespace budtick::app {

const std::vector<std::string_view>& knownOperations()
{
    static const std::vector<std::string_view> operations = {
        // application and operating system
        "app:version", "app:name", "os:platform", "os:arch",
        // events between windows
        "event:listen", "event:unlisten", "event:emit", "event:emit-to",
        // windows
        "window:list", "window:current-monitor", "window:create", "window:close", "window:restore",
        "window:focus", "window:show", "window:hide", "window:minimize", "window:is-minimized",
        "window:scale-factor", "window:start-dragging",
        // opener
        "opener:open-url",
        // updater
        "updater:check", "updater:download", "updater:install", "updater:download-and-install",
        // process
        "process:restart", "process:exit",
    };
    return operations;
}

bool isKnownOperation(std::string_view operation)
{
    const auto& operations = knownOperations();
    return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

void GrantTable::grant(const std::string& label, std::string_view operation)
{
    if (!isKnownOperation(operation))
        throw std::invalid_argument("the grant table names an unknown operation: " + std::string(operation));
    m_grants[label].emplace(operation);
}

bool GrantTable::isGranted(std::string_view label, std::string_view operation) const
{
    const auto it = m_grants.find(label);
    return it != m_grants.end() && it->second.contains(operation);
}

GrantTable defaultGrants()
{
    GrantTable grants;
    const std::string main(core::MAIN_WINDOW_LABEL);
    const std::string mini(core::WINDOW_LABELS.MINI_TIMER);
    for (const std::string_view operation : knownOperations()) {
        const bool mainOnly = operation.starts_with("updater:") || operation.starts_with("process:");
        grants.grant(main, operation);
        if (!mainOnly)
            grants.grant(mini, operation);
    }
    return grants;
}

bool isOpenableUrl(std::string_view url)
{
    for (const std::string_view prefix : {"http://", "https://", "mailto:", "tel:"}) {
        if (url.starts_with(prefix))
            return true;
    }
    return false;
}

}  // namespace budtick::app
