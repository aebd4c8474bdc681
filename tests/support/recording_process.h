#pragma once

#include <vector>

#include "app/components.h"

namespace budtick::testing {

// Records the restarts and exits the program asks for, instead of doing them.
struct RecordingProcess final : app::ProcessControl {
    void restart() override { ++restarts; }
    void exit(int code) override { exits.push_back(code); }
    int restarts = 0;
    std::vector<int> exits;
};

}  // namespace budtick::testing
