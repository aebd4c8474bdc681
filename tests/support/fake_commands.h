#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"

namespace budtick::testing {

// Records every platform operation a view calls, with the label it called as; answers with a
// result set per operation (null by default).
class FakeCommands final : public core::Commands {
public:
    struct Call {
        std::string label;
        std::string operation;
        nlohmann::ordered_json args;
    };

    core::CommandResult invoke(std::string_view label, std::string_view operation,
                               const nlohmann::ordered_json& args = nullptr) override
    {
        m_calls.push_back({std::string(label), std::string(operation), args});
        const auto answer = m_answers.find(std::string(operation));
        return answer == m_answers.end() ? core::CommandResult() : answer->second;
    }

    core::CommandResult listen(std::string_view label, std::string_view event, EventHandler /*handler*/) override
    {
        m_calls.push_back({std::string(label), "event:listen", std::string(event)});
        return nlohmann::ordered_json(static_cast<int>(m_calls.size()));
    }

    // Answers at once, after the progress messages set for the operation.
    void invokeLater(std::string_view label, std::string_view operation, const nlohmann::ordered_json& args,
                     Reply reply, Progress progress = {}) override
    {
        const core::CommandResult result = invoke(label, operation, args);
        if (progress) {
            for (const nlohmann::ordered_json& message : m_progress[std::string(operation)])
                progress(message);
        }
        reply(result);
    }

    void answerWithProgress(const std::string& operation, std::vector<nlohmann::ordered_json> messages)
    {
        m_progress[operation] = std::move(messages);
    }

    void answer(const std::string& operation, core::CommandResult result)
    {
        m_answers.insert_or_assign(operation, std::move(result));
    }
    [[nodiscard]] const std::vector<Call>& calls() const { return m_calls; }

private:
    std::vector<Call> m_calls;
    std::map<std::string, core::CommandResult> m_answers;
    std::map<std::string, std::vector<nlohmann::ordered_json>> m_progress;
};

}  // namespace budtick::testing
