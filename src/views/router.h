#pragma once

#include <string>
#include <vector>

#include <QObject>

namespace budtick::views {

// The settings page, entered to choose a plan: the preset picker has the focus and its list is
// open.
inline constexpr char CHOOSE_PLAN_PATH[] = "/settings/plan";

// The main window's navigation: a current path with a history of entries. Navigating to the
// path already shown replaces the entry instead of pushing one, and does not enter the page
// again.
class Router final : public QObject {
    Q_OBJECT

public:
    explicit Router(std::string initialPath = "/", QObject* parent = nullptr);

    [[nodiscard]] const std::string& path() const { return m_history.back(); }
    [[nodiscard]] std::size_t historySize() const { return m_history.size(); }

    void navigate(const std::string& path);
    void back();

    // Paths are compared whole and without regard to letter case.
    [[nodiscard]] static bool samePath(const std::string& a, const std::string& b);
    // "/settings" and every path below it.
    [[nodiscard]] static bool isAtOrBelow(const std::string& path, const std::string& prefix);

Q_SIGNALS:
    // Emitted when another page must be shown (not for a replace of the same path).
    void pathChanged(const std::string& path);

private:
    std::vector<std::string> m_history;
};

}  // namespace budtick::views
