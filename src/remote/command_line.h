#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

namespace budtick::remote {

// What one start of the program was asked for on its command line.
struct Invocation {
    enum class Action { Toggle, Start, Pause, Skip, Restart, Mute, Unmute, Show, MiniTimer, Quit };
    enum class Output { None, Status, Json };

    std::vector<Action> actions;  // in the order given
    Output output = Output::None;  // printed after the actions
    std::optional<std::string> format;  // the status line's template (Output::Status)
    bool follow = false;  // a line at every change until the program quits
    std::optional<std::string> exportHistory;  // a file for the focus history ("-": standard output)

    // Nothing asked: a plain start, or showing the copy that runs.
    [[nodiscard]] bool plainStart() const { return actions.empty() && output == Output::None && !exportHistory; }
    // Only output asked, which never starts the program.
    [[nodiscard]] bool onlyOutput() const
    {
        return actions.empty() && (output != Output::None || exportHistory.has_value());
    }

    bool operator==(const Invocation&) const = default;
};

// The parsed command line: what to do, or what to print (help, the version, a mistake with the
// usage) and the exit code to end with.
struct CommandLine {
    std::optional<Invocation> invocation;
    QString text;  // for standard output when the code is 0, for standard error otherwise
    int exitCode = 0;
};

inline constexpr int USAGE_EXIT_CODE = 2;

// `arguments` as main() receives them, the program's name first.
[[nodiscard]] CommandLine parseCommandLine(const QStringList& arguments, const QString& version);

// The method of the program's bus interface that performs `action`, and its argument, if any.
struct BusCall {
    QString method;
    std::optional<bool> argument;
};
[[nodiscard]] BusCall busCallFor(Invocation::Action action);

}  // namespace budtick::remote
