#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/timer_report.h"
#include "remote/command_line.h"
#include "storage/instance_lock.h"

namespace budtick::remote {
class TimerService;
}

namespace budtick::app {

// Another copy holds the data folder, and the command could not be handed to it (no session bus,
// or it never answered there).
inline constexpr int ALREADY_RUNNING_EXIT_CODE = 3;
inline constexpr const char* ALREADY_RUNNING_MESSAGE = "Budtick is already running with this data folder";
// Set by a program that starts itself again (after an update) for the copy it starts: that copy
// waits for the folder's lock instead of handing its start to the copy about to end.
inline constexpr const char* RESTART_VARIABLE = "BUDTICK_RESTARTED";

// The data folder this start works on and the bus name of the copy that runs on it.
struct Instance {
    std::filesystem::path dataFolder;
    std::string busName;
};

// The data folder of this user's environment ($XDG_DATA_HOME) and its copy's bus name.
[[nodiscard]] Instance currentInstance();

// What a start does first: either it is to run the program, holding the data folder's lock (none
// when the lock could not be made: the program then runs as it did before there was one), or it
// has handed its command to the copy that runs, printed what it was asked to, and ends with
// `exitCode`. `argv` is kept for starting over, when the running copy ends in the meantime.
struct Start {
    std::optional<int> exitCode;
    std::optional<storage::InstanceLock> lock;
};
[[nodiscard]] Start beginStart(const remote::Invocation& invocation, const Instance& instance, int argc, char** argv);

// The actions this start was asked for, once the program runs: through the same methods the bus
// calls; then the status when it was asked for too.
void performStartActions(const remote::Invocation& invocation, remote::TimerService& service);

// Where the plan stands as the data folder stores it, read without changing it: for the status
// options when no copy runs.
[[nodiscard]] core::TimerReport storedReport(const std::filesystem::path& dataFolder);

// Prints `report` in the form the invocation asks for, one line on standard output. False when
// the output is gone (a status bar that stopped reading).
bool printReport(const remote::Invocation& invocation, const core::TimerReport& report);

}  // namespace budtick::app
