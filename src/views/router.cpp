/*
 * Keeps the visited paths as a stack whose last entry is the current path. The constructor seeds
 * it with one entry and back() leaves the last one in place, so path() has an entry to return.
 */
#include "router.h"

#include <algorithm>
#include <cctype>

namespace budtick::views {
namespace {

std::string lower(const std::string& text)
{
    std::string result = text;
    // Taking unsigned char matters: std::tolower is undefined for negative char values.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

}  // namespace

Router::Router(std::string initialPath, QObject* parent)
    : QObject(parent)
    , m_history{std::move(initialPath)}
{
}

bool Router::samePath(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

bool Router::isAtOrBelow(const std::string& path, const std::string& prefix)
{
    const std::string p = lower(path);
    const std::string q = lower(prefix);
    // The slash test keeps "/settingsX" from counting as below "/settings".
    return p == q || (p.size() > q.size() && p.compare(0, q.size(), q) == 0 && p[q.size()] == '/');
}

void Router::navigate(const std::string& path)
{
    if (samePath(path, this->path())) {
        // Takes the new spelling, without a signal.
        m_history.back() = path;
        return;
    }
    m_history.push_back(path);
    Q_EMIT pathChanged(path);
}

void Router::back()
{
    if (m_history.size() < 2)
        return;
    m_history.pop_back();
    Q_EMIT pathChanged(path());
}

}  // namespace budtick::views
