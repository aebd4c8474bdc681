#pragma once

#include <cstddef>
#include <string>

namespace budtick::testing {

// The fake helper's bodies: bytes that do not repeat every 256, so a part lost, doubled or
// swapped shows.
inline std::string fetchPattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
    return bytes;
}

// Parts from one byte to more than a pipe holds, so frames straddle the reader's short reads.
inline constexpr std::size_t FETCH_PART_SIZES[] = {1, 16384, 7, 70000, 4093, 65536};

}  // namespace budtick::testing
