#pragma once

#include <cstddef>
#include <string>

namespace budtick::testing {

// `[[[…]]]` nested `depth` levels, with `inner` at the bottom: documents deep enough to exhaust
// the stack of anything that recurses over them.
inline std::string nestedArrays(int depth, const std::string& inner = "")
{
    return std::string(static_cast<std::size_t>(depth), '[') + inner
        + std::string(static_cast<std::size_t>(depth), ']');
}

}  // namespace budtick::testing
