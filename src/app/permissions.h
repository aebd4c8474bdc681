#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace budtick::app {

// Who may call a platform operation.
enum class Access {
    AnyWindow,  // both "main" and "mini-timer"
    MainWindowOnly,  // updates and process control
};

// Which window label may call which operation; fixed when the program is built (the shell's
// operation table says who may call what, see Shell::defaultGrants).
class GrantTable {
public:
    void grant(const std::string& label, std::string_view operation);
    [[nodiscard]] bool isGranted(std::string_view label, std::string_view operation) const;

private:
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_grants;
};

// Links that the opener hands to the system: http(s), mailto and tel only.
[[nodiscard]] bool isOpenableUrl(std::string_view url);

}  // namespace budtick::app
