/*
 * Lets sync code run its window commands against a real event bus without real windows. `invoke`
 * routes event operations to the bus and answers the window list from a set the test can edit,
 * while other operations are only recorded. Payloads cross the bus as JSON text, so listeners
 * receive them serialised.
 */
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/json_text.h"
#include "sync/event_bus.h"

namespace budtick::testing {

// The window operations the sync pieces use, over a real event bus: the open windows by label,
// broadcasts and sends to one window, listening and stopping; every other call is recorded.
class BusCommands final : public core::Commands {
public:
    struct Call {
        std::string label;
        std::string operation;
        core::Json args;
    };

    core::CommandResult invoke(std::string_view label, std::string_view operation,
                               const nlohmann::ordered_json& args = nullptr) override
    {
        if (operation == "window:list")
            return core::Json(std::vector<std::string>(windows.begin(), windows.end()));
        if (operation == "event:emit") {
            // `args` is const, so `[]` cannot add a missing key: callers must supply both fields.
            bus.emitToAll(args["event"], core::toJsonText(args["payload"]));
            return core::Json(nullptr);
        }
        if (operation == "event:emit-to") {
            bus.emitTo(args["target"], args["event"], core::toJsonText(args["payload"]));
            return core::Json(nullptr);
        }
        if (operation == "event:unlisten") {
            // The id is the one `listen` returned, and it must come with the same label.
            bus.unlisten(std::string(label), args["id"].get<std::uint64_t>());
            return core::Json(nullptr);
        }
        calls.push_back({std::string(label), std::string(operation), args});
        return core::Json(nullptr);
    }
    core::CommandResult listen(std::string_view label, std::string_view event, EventHandler handler) override
    {
        return core::Json(bus.listen(std::string(label), std::string(event), std::move(handler)));
    }

    [[nodiscard]] std::vector<std::string> operations() const
    {
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.label + " " + call.operation);
        return names;
    }

    sync::EventBus bus;
    // An ordered set, so "window:list" answers in alphabetical order whatever the order of
    // opening.
    std::set<std::string> windows{"main"};
    std::vector<Call> calls;
};

}  // namespace budtick::testing
