#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace budtick::app {

// Every platform operation the shell answers, by name.
[[nodiscard]] const std::vector<std::string_view>& knownOperations();
[[nodiscard]] bool isKnownOperation(std::string_view operation);

// Which window label may call which operation; fixed when the program is built.
class GrantTable {
public:
    void grant(const std::string& label, std::string_view operation);
    [[nodiscard]] bool isGranted(std::string_view label, std::string_view operation) const;

private:
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_grants;
};

// The compiled-in grants: the shared operations to "main" and "mini-timer", updates and
// process control to "main" only. Throws if the table names an operation that does not exist.
[[nodiscard]] GrantTable defaultGrants();

// Links that the opener hands to the system: http(s), mailto and tel only.
[[nodiscard]] bool isOpenableUrl(std::string_view url);

}  // namespace budtick::app
