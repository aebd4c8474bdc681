#include "shell.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "core/json_text.h"
#include "identity.h"

namespace budtick::app {

using Json = nlohmann::ordered_json;
using core::CommandError;
using core::CommandResult;

namespace {

CommandResult failed(std::string message) { return CommandError{CommandError::Kind::Failed, std::move(message)}; }

std::string stringArg(const Json& args, const char* name)
{
    if (args.is_object()) {
        const auto it = args.find(name);
        if (it != args.end() && it->is_string())
            return it->get<std::string>();
    }
    return {};
}

int intArg(const Json& args, const char* name, int fallback)
{
    if (args.is_object()) {
        const auto it = args.find(name);
        if (it != args.end() && it->is_number())
            return static_cast<int>(it->get<double>());
    }
    return fallback;
}

bool boolArg(const Json& args, const char* name, bool fallback)
{
    if (args.is_object()) {
        const auto it = args.find(name);
        if (it != args.end() && it->is_boolean())
            return it->get<bool>();
    }
    return fallback;
}

Json rectJson(const QRect& rect, qreal scale)
{
    return Json{{"position", {{"x", qRound(rect.x() * scale)}, {"y", qRound(rect.y() * scale)}}},
                {"size", {{"width", qRound(rect.width() * scale)}, {"height", qRound(rect.height() * scale)}}}};
}

}  // namespace

Shell::Shell(const AppConfig& config, Components components, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_components(components)
{
}

Shell::~Shell() = default;

void Shell::registerWindow(const std::string& label, QWidget* window)
{
    m_windows.add(label, window);
    window->installEventFilter(this);
    QObject::connect(window, &QObject::destroyed, this, [this, label] { m_events.unlistenAll(label); });
}

void Shell::registerView(const std::string& label, ViewFactory factory) { m_views[label] = std::move(factory); }

bool Shell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close)
        closeMiniTimerWithMain(m_windows, m_windows.labelOf(watched), *event);
    return QObject::eventFilter(watched, event);
}

CommandResult Shell::invoke(std::string_view label, std::string_view operation, const Json& args)
{
    if (!isKnownOperation(operation))
        return CommandError{CommandError::Kind::NotFound, "command " + std::string(operation) + " not found"};
    if (!m_config.grants.isGranted(label, operation))
        return CommandError{CommandError::Kind::NotAllowed,
                            std::string(operation) + " not allowed on window \"" + std::string(label) + "\""};
    if (operation == "event:listen")
        return failed("event:listen takes a handler: call listen()");
    return dispatch(label, operation, args);
}

CommandResult Shell::listen(std::string_view label, std::string_view event, EventHandler handler)
{
    if (!m_config.grants.isGranted(label, "event:listen"))
        return CommandError{CommandError::Kind::NotAllowed,
                            "event:listen not allowed on window \"" + std::string(label) + "\""};
    return Json(m_events.listen(std::string(label), std::string(event), std::move(handler)));
}

CommandResult Shell::dispatch(std::string_view label, std::string_view operation, const Json& args)
{
    if (operation == "app:version")
        return Json(m_config.version);
    if (operation == "app:name")
        return Json(m_config.productName);
    if (operation == "os:platform")
        return Json(PLATFORM);
    if (operation == "os:arch")
        return Json(ARCHITECTURE);

    if (operation == "event:unlisten") {
        if (!args.is_object() || !args.contains("id") || !args["id"].is_number_unsigned())
            return failed("event:unlisten needs the listener's id");
        m_events.unlisten(args["id"].get<std::uint64_t>());
        return Json(nullptr);
    }
    if (operation == "event:emit" || operation == "event:emit-to") {
        const std::string event = stringArg(args, "event");
        if (event.empty())
            return failed(std::string(operation) + " needs an event name");
        const std::string payload = core::toJsonText(args.is_object() && args.contains("payload") ? args["payload"] : Json(nullptr));
        if (operation == "event:emit")
            m_events.emitToAll(event, payload);
        else
            m_events.emitTo(stringArg(args, "target"), event, payload);
        return Json(nullptr);
    }

    if (operation.starts_with("window:"))
        return windowOperation(label, operation, args);

    if (operation == "opener:open-url") {
        const std::string url = stringArg(args, "url");
        if (!isOpenableUrl(url))
            return CommandError{CommandError::Kind::NotAllowed, "opening \"" + url + "\" is not allowed"};
        if (!m_components.opener.open(url))
            return failed("the system could not open \"" + url + "\"");
        return Json(nullptr);
    }

    if (operation.starts_with("updater:"))
        return m_components.updater.call(operation, args);

    if (operation == "process:restart") {
        m_components.process.restart();
        return Json(nullptr);
    }
    if (operation == "process:exit") {
        m_components.process.exit(intArg(args, "code", 0));
        return Json(nullptr);
    }
    return CommandError{CommandError::Kind::NotFound, "command " + std::string(operation) + " not found"};
}

CommandResult Shell::windowOperation(std::string_view label, std::string_view operation, const Json& args)
{
    if (operation == "window:list") {
        Json labels = Json::array();
        for (const std::string& open : m_windows.labels())
            labels.push_back(open);
        return labels;
    }
    if (operation == "window:create")
        return createWindow(args);

    // The other operations act on the window named by "label", or on the caller.
    std::string target = stringArg(args, "label");
    if (target.empty())
        target = std::string(label);
    QWidget* window = m_windows.find(target);
    if (!window)
        return failed("no window labelled \"" + target + "\"");

    if (operation == "window:close") {
        // Posted like the system's own close request.
        QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
        return Json(nullptr);
    }
    if (operation == "window:restore") {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        return Json(nullptr);
    }
    if (operation == "window:focus") {
        window->raise();
        window->activateWindow();
        return Json(nullptr);
    }
    if (operation == "window:show") {
        window->show();
        return Json(nullptr);
    }
    if (operation == "window:hide") {
        window->hide();
        return Json(nullptr);
    }
    if (operation == "window:minimize") {
        window->showMinimized();
        return Json(nullptr);
    }
    if (operation == "window:is-minimized")
        return Json(window->isMinimized());
    if (operation == "window:scale-factor")
        return Json(window->devicePixelRatioF());
    if (operation == "window:start-dragging") {
        QWindow* handle = window->windowHandle();
        if (!handle || !handle->startSystemMove())
            return failed("the window system cannot move this window");
        return Json(nullptr);
    }
    if (operation == "window:current-monitor") {
        QScreen* screen = window->screen();
        if (!screen)
            return Json(nullptr);
        // Physical pixels, with the factor that turns logical ones into them.
        const qreal scale = screen->devicePixelRatio();
        Json monitor = rectJson(screen->geometry(), scale);
        monitor["name"] = screen->name().toStdString();
        monitor["workArea"] = rectJson(screen->availableGeometry(), scale);
        monitor["scaleFactor"] = scale;
        return monitor;
    }
    return CommandError{CommandError::Kind::NotFound, "command " + std::string(operation) + " not found"};
}

CommandResult Shell::createWindow(const Json& args)
{
    const std::string label = stringArg(args, "label");
    if (label.empty())
        return failed("window:create needs a label");
    if (m_windows.find(label))
        return failed("a window labelled \"" + label + "\" already exists");
    const auto factory = m_views.find(label);
    if (factory == m_views.end())
        return failed("there is no view for a window labelled \"" + label + "\"");
    QWidget* window = factory->second(args);
    if (!window)
        return failed("the view for \"" + label + "\" could not be created");

    window->setAttribute(Qt::WA_DeleteOnClose);
    Qt::WindowFlags flags = window->windowFlags() | Qt::Window;
    if (boolArg(args, "alwaysOnTop", false))
        flags |= Qt::WindowStaysOnTopHint;
    if (boolArg(args, "skipTaskbar", false))
        flags |= Qt::Tool;
    if (!boolArg(args, "decorations", true))
        flags |= Qt::FramelessWindowHint;
    window->setWindowFlags(flags);
    if (const std::string title = stringArg(args, "title"); !title.empty())
        window->setWindowTitle(QString::fromStdString(title));
    window->setMinimumSize(intArg(args, "minWidth", 0), intArg(args, "minHeight", 0));
    window->resize(intArg(args, "width", window->width()), intArg(args, "height", window->height()));
    if (args.is_object() && args.contains("x") && args.contains("y"))
        window->move(intArg(args, "x", 0), intArg(args, "y", 0));
    registerWindow(label, window);
    window->show();
    return Json(nullptr);
}

}  // namespace budtick::app
