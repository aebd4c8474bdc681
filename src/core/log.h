#pragma once

#include <functional>
#include <string_view>

namespace budtick::core::log {

enum class Level { Info = 0, Warning = 1, Error = 2 };

using Sink = std::function<void(Level, std::string_view)>;

// Lines go to stderr as "budtick: warning: ..." unless a sink is installed (tests capture them).
void info(std::string_view message);
void warning(std::string_view message);
void error(std::string_view message);

// Returns the sink that was installed before, so callers can restore it.
Sink setSink(Sink sink);

}  // namespace budtick::core::log
