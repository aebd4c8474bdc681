#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace budtick::testing {

// Whether a file of this name is mapped into this process: a library or module it has loaded.
inline bool mappedIntoThisProcess(std::string_view fileName)
{
    std::ifstream maps("/proc/self/maps");
    const std::string ending = "/" + std::string(fileName);
    for (std::string line; std::getline(maps, line);) {
        if (line.ends_with(ending))
            return true;
    }
    return false;
}

}  // namespace budtick::testing
