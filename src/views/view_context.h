#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QDate>
#include <QString>

#include "core/commands.h"
#include "face/animation_player.h"

namespace budtick::core {
class HistoryReader;
struct Stores;
class UsageEvents;
}  // namespace budtick::core
namespace budtick::style {
class ThemeProvider;
}

namespace budtick::kit {
class ToastArea;
}

namespace budtick::views {

class PlantStills;
class UpdateChecker;

// What the main window's views read and call: the stores, the theme, the plant player, the
// window's platform operations (always called as the window's label), its toasts and the
// usage events. A page reaches nothing else of its window.
struct ViewContext {
    core::Stores& stores;
    style::ThemeProvider& theme;
    face::AnimationPlayerFactory playerFactory;
    core::Commands& commands;
    std::string windowLabel;
    core::UsageEvents& usageEvents;
    kit::ToastArea* toasts = nullptr;  // set by the frame that hosts the pages
    std::function<void(const std::string& path)> navigate;  // a new history entry; set by the frame
    UpdateChecker* updates = nullptr;  // the main window's update checker; set by the frame
    core::HistoryReader* history = nullptr;  // the focus history; null where none is kept
    std::function<QDate()> today = nullptr;  // the local date now; null reads the system's
    PlantStills* plantStills = nullptr;  // the plants' small pictures, kept by the frame; set by the frame
    // The timer face's player, which may keep its picture for the next start; playerFactory's
    // when null.
    face::AnimationPlayerFactory facePlayerFactory = nullptr;

    // A platform operation, as this window.
    [[nodiscard]] core::CommandResult invoke(std::string_view operation,
                                             const nlohmann::ordered_json& args = nullptr) const;
    // A plain toast; nothing happens without a toast area (a page shown on its own).
    void toast(const QString& text, int lifetimeMs) const;
    [[nodiscard]] QDate currentDate() const;
};

}  // namespace budtick::views
