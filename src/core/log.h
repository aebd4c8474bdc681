#pragma once

#include <functional>
#include <string_view>

namespace budtick::core::log {

enum class Level { Info = 0, Warning = 1, Error = 2 };

/// Where a line comes from: the logging category of its module, "budtick.<module>" (or
/// "budtick.<module>.<part>"). The program hands each line to the Qt logging category of that
/// name, so that QT_LOGGING_RULES can filter it:
///
///     constexpr core::log::Category LOG{"budtick.storage"};
///     core::log::warning(LOG, "cannot open state.sqlite3: disk I/O error");
struct Category {
    std::string_view name;
};

inline constexpr Category CORE{"budtick.core"};

using Sink = std::function<void(Level, std::string_view category, std::string_view message)>;

// Lines go to stderr as "budtick: warning: ..." unless a sink is installed (tests capture them).
void info(Category category, std::string_view message);
void warning(Category category, std::string_view message);
void error(Category category, std::string_view message);

// Returns the sink that was installed before, so callers can restore it.
Sink setSink(Sink sink);

}  // namespace budtick::core::log
