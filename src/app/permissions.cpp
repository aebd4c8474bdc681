/*
 * Keeps the table of granted operations, where a label or operation never entered is refused, and
 * tests links by prefix.
 */
#include "permissions.h"

namespace budtick::app {

void GrantTable::grant(const std::string& label, std::string_view operation) { m_grants[label].emplace(operation); }

bool GrantTable::isGranted(std::string_view label, std::string_view operation) const
{
    const auto it = m_grants.find(label);
    return it != m_grants.end() && it->second.contains(operation);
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
