#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "app_config.h"
#include "components.h"
#include "core/commands.h"
#include "sync/event_bus.h"
#include "window_registry.h"

class QWidget;

namespace budtick::app {

// The native shell: the windows by label, the per-window grants, and the dispatch of platform
// operations to their components. It wires; the program's behaviour lives in the views.
class Shell final : public QObject, public core::Commands {
    Q_OBJECT

public:
    struct Components {
        ProcessControl& process;
        UrlOpener& opener;
        Updater& updater;
    };
    // Builds a window's view for "window:create"; the options are the call's arguments.
    using ViewFactory = std::function<QWidget*(const nlohmann::ordered_json& options)>;

    Shell(const AppConfig& config, Components components, QObject* parent = nullptr);
    ~Shell() override;

    // Registers a top-level window under its label and routes its events through the close hook.
    void registerWindow(const std::string& label, QWidget* window);
    void registerView(const std::string& label, ViewFactory factory);
    [[nodiscard]] const WindowRegistry& windows() const { return m_windows; }
    [[nodiscard]] sync::EventBus& events() { return m_events; }

    [[nodiscard]] core::CommandResult invoke(std::string_view label, std::string_view operation,
                                             const nlohmann::ordered_json& args = nullptr) override;
    [[nodiscard]] core::CommandResult listen(std::string_view label, std::string_view event,
                                             EventHandler handler) override;
    void invokeLater(std::string_view label, std::string_view operation, const nlohmann::ordered_json& args,
                     Reply reply, Progress progress = {}) override;

    // The compiled-in grants, taken from the operation table: every operation to "main", and
    // those open to any window to "mini-timer" as well.
    [[nodiscard]] static GrantTable defaultGrants();
    [[nodiscard]] static bool isKnownOperation(std::string_view operation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Operation;
    // The one table of platform operations: name, who may call it, and its handler.
    [[nodiscard]] static const std::vector<Operation>& operations();
    [[nodiscard]] static const Operation* findOperation(std::string_view name);

    [[nodiscard]] core::CommandResult emitEvent(std::string_view operation, const nlohmann::ordered_json& args);
    [[nodiscard]] core::CommandResult unlisten(std::string_view label, const nlohmann::ordered_json& args);
    [[nodiscard]] core::CommandResult openUrl(const nlohmann::ordered_json& args);
    [[nodiscard]] core::CommandResult createWindow(const nlohmann::ordered_json& args);
    [[nodiscard]] core::CommandResult windowList() const;
    // Runs `act` on the window named by the "label" argument, or on the caller's own.
    [[nodiscard]] core::CommandResult withWindow(std::string_view label, const nlohmann::ordered_json& args,
                                                 const std::function<core::CommandResult(QWidget&)>& act) const;

    const AppConfig& m_config;
    Components m_components;
    WindowRegistry m_windows;
    std::map<std::string, ViewFactory, std::less<>> m_views;
    sync::EventBus m_events;
};

}  // namespace budtick::app
