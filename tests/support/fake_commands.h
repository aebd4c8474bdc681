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

    // Answers at once, after the progress messages set for the operation; a held operation
    // answers only when the test says (`sendProgress`, `release`).
    void invokeLater(std::string_view label, std::string_view operation, const nlohmann::ordered_json& args,
                     Reply reply, Progress progress = {}) override
    {
        const core::CommandResult result = invoke(label, operation, args);
        if (const auto held = m_held.find(std::string(operation)); held != m_held.end()) {
            held->second.push_back({std::move(reply), std::move(progress)});
            return;
        }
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

    // Calls of `operation` wait for the test from now on, as a slow download does.
    void hold(const std::string& operation) { m_held[operation]; }
    // A progress message to the oldest waiting call of `operation`.
    void sendProgress(const std::string& operation, const nlohmann::ordered_json& message)
    {
        auto& waiting = m_held.at(operation);
        if (!waiting.empty() && waiting.front().progress)
            waiting.front().progress(message);
    }
    // Answers the oldest waiting call of `operation`.
    void release(const std::string& operation, const core::CommandResult& result)
    {
        auto& waiting = m_held.at(operation);
        if (waiting.empty())
            return;
        const Reply reply = std::move(waiting.front().reply);
        waiting.erase(waiting.begin());
        reply(result);
    }

private:
    struct Waiting {
        Reply reply;
        Progress progress;
    };
    std::map<std::string, std::vector<Waiting>> m_held;
    std::vector<Call> m_calls;
    std::map<std::string, core::CommandResult> m_answers;
    std::map<std::string, std::vector<nlohmann::ordered_json>> m_progress;
};

}  // namespace budtick::testing
