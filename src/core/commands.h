#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace budtick::core {

// The outcome of a platform operation called by a window: a JSON value, or an error.
struct CommandError {
    enum class Kind {
        NotFound,  // no operation of that name exists
        NotAllowed,  // the operation is not granted to the calling window
        Failed,  // the operation ran and failed
    };
    Kind kind;
    std::string message;
};

class CommandResult {
public:
    CommandResult(nlohmann::ordered_json value = nullptr)  // NOLINT: implicit on purpose
        : m_value(std::move(value))
    {
    }
    CommandResult(CommandError error)  // NOLINT: implicit on purpose
        : m_error(std::move(error))
    {
    }

    [[nodiscard]] bool ok() const { return !m_error.has_value(); }
    [[nodiscard]] const nlohmann::ordered_json& value() const { return m_value; }
    [[nodiscard]] const CommandError& error() const { return *m_error; }

private:
    nlohmann::ordered_json m_value;
    std::optional<CommandError> m_error;
};

// The result of an operation that ran and failed.
[[nodiscard]] inline CommandResult commandFailed(std::string message)
{
    return CommandError{CommandError::Kind::Failed, std::move(message)};
}

// Platform operations as the views call them: always as their window (its label), checked
// against that window's grants. A refused call changes nothing.
class Commands {
public:
    using EventHandler = std::function<void(const std::string& payloadText)>;

    virtual ~Commands() = default;
    [[nodiscard]] virtual CommandResult invoke(std::string_view label, std::string_view operation,
                                               const nlohmann::ordered_json& args = nullptr) = 0;
    // "event:listen": the result holds the listener's id for "event:unlisten".
    [[nodiscard]] virtual CommandResult listen(std::string_view label, std::string_view event,
                                               EventHandler handler) = 0;

    // For operations that wait on the network or the disk (the updater's): the answer comes
    // through `reply`, from the event loop and never inside the call; the operation's messages
    // (download progress) come through `progress` before it, in the order sent. Any operation
    // may be called this way. Here every operation answers at once, as doubles that have no
    // event loop need; the shell answers later.
    using Reply = std::function<void(CommandResult result)>;
    using Progress = std::function<void(const nlohmann::ordered_json& message)>;
    virtual void invokeLater(std::string_view label, std::string_view operation, const nlohmann::ordered_json& args,
                             Reply reply, Progress progress = {})
    {
        (void)progress;
        reply(invoke(label, operation, args));
    }
};

}  // namespace budtick::core
