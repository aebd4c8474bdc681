#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "core/timer_mirror.h"

namespace budtick::sync {

// A window's listener, stopped with stopListening().
struct ListenerHandle {
    std::string label;
    std::optional<std::uint64_t> id;  // none when listening was refused
};
// Listens to `event` as window `label`.
[[nodiscard]] ListenerHandle listenAs(core::Commands& commands, const std::string& label, std::string_view event,
                                      core::Commands::EventHandler handler);
void stopListening(core::Commands& commands, ListenerHandle& handle);

// Listens to "theme:update" as window `label` and hands each palette name to `applyTheme`
// unchanged; then asks the main window for the current theme ("theme:request"). Listening comes
// first, so the answer cannot arrive before the listener.
[[nodiscard]] ListenerHandle themeUpdateListener(core::Commands& commands, const std::string& label,
                                                 std::function<void(const std::string& palette)> applyTheme);

// Listens to "timer:update" as window `label`, applying each update to `copy` (which must outlive
// the listener) and calling `changed` with the fields it replaced, when there are any; then asks
// for a full copy ("timer:request").
[[nodiscard]] ListenerHandle timerEventListener(core::Commands& commands, const std::string& label,
                                                core::TimerState& copy,
                                                std::function<void(const core::TimerFields& replaced)> changed);

}  // namespace budtick::sync
