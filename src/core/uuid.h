#pragma once

#include <string>

namespace budtick::core {

// A random version-4 UUID in its 36-character lower-case form, from the system's
// cryptographically strong generator.
[[nodiscard]] std::string randomUuid();

}  // namespace budtick::core
