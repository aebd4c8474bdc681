/*
 * Connects a window to bus events through the command interface and hands back a handle for
 * stopping them. The theme and timer listeners share listenAndAsk(), which registers the handler
 * and then emits a request carrying the window's label, so that the current state can be sent back
 * as an ordinary update.
 */
#include "listeners.h"

#include <memory>

#include "core/json_reader.h"

namespace budtick::sync {
namespace {

// The order matters: listening first means an answer to the request cannot arrive before its
// handler exists. For a window "a", the theme request carries the payload {"windowLabel": "a"}.
ListenerHandle listenAndAsk(core::Commands& commands, const std::string& label, std::string_view update,
                            std::string_view request, core::Commands::EventHandler handler)
{
    ListenerHandle handle = listenAs(commands, label, update, std::move(handler));
    (void)commands.invoke(label, "event:emit", core::Json{{"event", request}, {"payload", {{"windowLabel", label}}}});
    return handle;
}

}  // namespace

ListenerHandle listenAs(core::Commands& commands, const std::string& label, std::string_view event,
                        core::Commands::EventHandler handler)
{
    // The id stays empty unless the command succeeds with an unsigned number, and stopListening()
    // then sends nothing.
    ListenerHandle handle{label, std::nullopt};
    const core::CommandResult id = commands.listen(label, event, std::move(handler));
    if (id.ok() && id.value().is_number_unsigned())
        handle.id = id.value().get<std::uint64_t>();
    return handle;
}

void stopListening(core::Commands& commands, ListenerHandle& handle)
{
    if (handle.id)
        (void)commands.invoke(handle.label, "event:unlisten", core::Json{{"id", *handle.id}});
    // Cleared whatever the command returned, so a second call does nothing.
    handle.id.reset();
}

ListenerHandle themeUpdateListener(core::Commands& commands, const std::string& label,
                                   std::function<void(const std::string& palette)> applyTheme)
{
    return listenAndAsk(commands, label, "theme:update", "theme:request",
                        [apply = std::move(applyTheme)](const std::string& payloadText) {
                            // Text that is not a JSON object, or has no string under "theme", is
                            // ignored and the window keeps its palette.
                            const core::Result<core::Json> payload = core::readJsonText(payloadText);
                            if (!payload || !payload->is_object())
                                return;
                            const auto theme = payload->find("theme");
                            // Taken as it comes: an unknown name leaves the window without a palette.
                            if (theme != payload->end() && theme->is_string())
                                apply(theme->get<std::string>());
                        });
}

// The handler holds `copy` by reference, so the caller must keep that state alive until the
// listener is stopped and no delivery is running. The reader updates it in place before `changed`
// is called, and an update that replaces no field makes no call.
ListenerHandle timerEventListener(core::Commands& commands, const std::string& label, core::TimerState& copy,
                                  std::function<void(const core::TimerFields& replaced)> changed)
{
    // Shared: the bus copies its handlers, and the reader keeps the last update's text.
    auto reader = std::make_shared<core::TimerUpdateReader>();
    return listenAndAsk(commands, label, "timer:update", "timer:request",
                        [&copy, reader, changed = std::move(changed)](const std::string& payloadText) {
                            const core::TimerFields replaced = reader->apply(copy, payloadText);
                            if (replaced.any())
                                changed(replaced);
                        });
}

}  // namespace budtick::sync
