#include "shell.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "app/identity.h"
#include "core/json_text.h"
#include "core/model.h"
#include "core/result.h"
#include "platform/window_hints.h"

namespace budtick::app {

using Json = nlohmann::ordered_json;
using core::CommandError;
using core::CommandResult;

namespace {

// A missing argument, a value of another type and an explicit "" all come back empty, so callers
// cannot tell them apart.
std::string stringArg(const Json& args, const char* name)
{
    if (args.is_object()) {
        const auto it = args.find(name);
        if (it != args.end() && it->is_string())
            return it->get<std::string>();
    }
    return {};
}

// A whole-number argument, `fallback` when it is absent. A value that is not a whole number
// within the given range is refused before it is converted (a double outside int's range does
// not convert).
core::Result<int> intArg(const Json& args, const char* name, int fallback, int min, int max)
{
    if (!args.is_object())
        return fallback;
    const auto it = args.find(name);
    // Null counts as absent. The fallback is returned without a range check, which createWindow()
    // relies on: its width falls back to 0 although the least width it accepts is 1.
    if (it == args.end() || it->is_null())
        return fallback;
    const auto refused = [&] {
        return core::Error{"argument \"" + std::string(name) + "\" must be a whole number from " + std::to_string(min)
                           + " to " + std::to_string(max)};
    };
    if (!it->is_number())
        return refused();
    // Compared as a double, which holds every int exactly: 800 and 800.0 both give 800, while
    // 800.5 and 3000000000 are refused. NaN and infinity are refused as well.
    const double value = it->get<double>();
    if (!std::isfinite(value) || value != std::floor(value) || value < min || value > max)
        return refused();
    return static_cast<int>(value);
}

// Unlike intArg(), this refuses nothing: 1 or "true" in place of a boolean silently gives the
// fallback.
bool boolArg(const Json& args, const char* name, bool fallback)
{
    if (args.is_object()) {
        const auto it = args.find(name);
        if (it != args.end() && it->is_boolean())
            return it->get<bool>();
    }
    return fallback;
}

// Each number is scaled and rounded by itself: at a scale of 1.5, a width of 1280 becomes 1920 and
// one of 853 (1279.5) becomes 1280.
Json rectJson(const QRect& rect, qreal scale)
{
    return Json{{"position", {{"x", qRound(rect.x() * scale)}, {"y", qRound(rect.y() * scale)}}},
                {"size", {{"width", qRound(rect.width() * scale)}, {"height", qRound(rect.height() * scale)}}}};
}

Json monitorJson(const QWidget& window)
{
    QScreen* screen = window.screen();
    if (!screen)
        return nullptr;
    // Physical pixels, with the factor that turns logical ones into them.
    const qreal scale = screen->devicePixelRatio();
    // The geometry is the whole screen; the work area below leaves out what panels and docks
    // reserve.
    Json monitor = rectJson(screen->geometry(), scale);
    monitor["name"] = screen->name().toStdString();
    monitor["workArea"] = rectJson(screen->availableGeometry(), scale);
    monitor["scaleFactor"] = scale;
    return monitor;
}

// The synchronous call of an operation that answers only later.
CommandResult answersLater(Shell&, std::string_view, const Json&)
{
    return core::commandFailed("this operation answers later: call it with invokeLater");
}

// Window sizes and positions, in logical pixels.
constexpr int MAX_WINDOW_EXTENT = 100'000;

}  // namespace

struct Shell::Operation {
    std::string_view name;
    Access access;
    // A plain function pointer, so a handler can keep nothing of its own: the shell and the
    // calling window's label come in as arguments.
    CommandResult (*handler)(Shell& shell, std::string_view label, const Json& args);
    // Set for the operations that only answer later (invokeLater), through the updater.
    bool byUpdater = false;
};

const std::vector<Shell::Operation>& Shell::operations()
{
    using A = Access;
    // Captureless lambdas: each row holds its own handler.
    static const std::vector<Operation> table = {
        // application and operating system
        {"app:version", A::AnyWindow,
         [](Shell& s, std::string_view, const Json&) -> CommandResult { return Json(s.m_config.version); }},
        {"app:name", A::AnyWindow,
         [](Shell& s, std::string_view, const Json&) -> CommandResult { return Json(s.m_config.productName); }},
        {"os:platform", A::AnyWindow,
         [](Shell&, std::string_view, const Json&) -> CommandResult { return Json(PLATFORM); }},
        {"os:arch", A::AnyWindow,
         [](Shell&, std::string_view, const Json&) -> CommandResult { return Json(ARCHITECTURE); }},
        // events between windows
        {"event:listen", A::AnyWindow,
         [](Shell&, std::string_view, const Json&) -> CommandResult {
             return core::commandFailed("event:listen takes a handler: call listen()");
         }},
        {"event:unlisten", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) { return s.unlisten(label, args); }},
        {"event:emit", A::AnyWindow,
         [](Shell& s, std::string_view, const Json& args) { return s.emitEvent("event:emit", args); }},
        {"event:emit-to", A::AnyWindow,
         [](Shell& s, std::string_view, const Json& args) { return s.emitEvent("event:emit-to", args); }},
        // windows
        {"window:list", A::AnyWindow, [](Shell& s, std::string_view, const Json&) { return s.windowList(); }},
        {"window:create", A::AnyWindow,
         [](Shell& s, std::string_view, const Json& args) { return s.createWindow(args); }},
        {"window:current-monitor", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult { return monitorJson(w); });
         }},
        {"window:close", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [&s](QWidget& w) -> CommandResult {
                 // Posted like the system's own close request; the window counts as closed from
                 // now on, so a quick open again makes a new one instead of finding this one.
                 s.m_windows.markClosing(&w);
                 QMetaObject::invokeMethod(
                     &w,
                     [window = QPointer<QWidget>(&w)] {
                         if (window)
                             window->close();
                     },
                     Qt::QueuedConnection);
                 return Json(nullptr);
             });
         }},
        {"window:restore", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult {
                 w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
                 w.show();
                 return Json(nullptr);
             });
         }},
        {"window:focus", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult {
                 w.raise();
                 w.activateWindow();
                 return Json(nullptr);
             });
         }},
        {"window:show", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult {
                 w.show();
                 return Json(nullptr);
             });
         }},
        {"window:hide", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult {
                 w.hide();
                 return Json(nullptr);
             });
         }},
        {"window:minimize", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult {
                 w.showMinimized();
                 return Json(nullptr);
             });
         }},
        {"window:is-minimized", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult { return Json(w.isMinimized()); });
         }},
        {"window:scale-factor", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult { return Json(w.devicePixelRatioF()); });
         }},
        {"window:start-dragging", A::AnyWindow,
         [](Shell& s, std::string_view label, const Json& args) {
             return s.withWindow(label, args, [](QWidget& w) -> CommandResult {
                 QWindow* handle = w.windowHandle();
                 if (!handle || !handle->startSystemMove())
                     return core::commandFailed("the window system cannot move this window");
                 return Json(nullptr);
             });
         }},
        // opener
        {"opener:open-url", A::AnyWindow, [](Shell& s, std::string_view, const Json& args) { return s.openUrl(args); }},
        // updater
        {"updater:check", A::MainWindowOnly, answersLater, true},
        {"updater:download", A::MainWindowOnly, answersLater, true},
        {"updater:install", A::MainWindowOnly, answersLater, true},
        {"updater:download-and-install", A::MainWindowOnly, answersLater, true},
        // process
        {"process:restart", A::MainWindowOnly,
         [](Shell& s, std::string_view, const Json&) -> CommandResult {
             s.m_components.process.restart();
             return Json(nullptr);
         }},
        {"process:exit", A::MainWindowOnly,
         [](Shell& s, std::string_view, const Json& args) -> CommandResult {
             const core::Result<int> code = intArg(args, "code", 0, INT_MIN, INT_MAX);
             if (!code)
                 return core::commandFailed("process:exit: " + code.error().message);
             s.m_components.process.exit(*code);
             return Json(nullptr);
         }},
    };
    return table;
}

// Names must match exactly. Null means that there is no such operation, which invoke() reports as
// NotFound.
const Shell::Operation* Shell::findOperation(std::string_view name)
{
    const auto& table = operations();
    const auto it = std::find_if(table.begin(), table.end(), [name](const Operation& op) { return op.name == name; });
    return it == table.end() ? nullptr : &*it;
}

bool Shell::isKnownOperation(std::string_view operation) { return findOperation(operation) != nullptr; }

// The main window may call everything, the mini timer only the rows marked AnyWindow: it may call
// window:close, but process:exit is answered with NotAllowed. Other labels get no grants here.
GrantTable Shell::defaultGrants()
{
    GrantTable grants;
    const std::string main(core::MAIN_WINDOW_LABEL);
    const std::string mini(core::WINDOW_LABELS.MINI_TIMER);
    for (const Operation& operation : operations()) {
        grants.grant(main, operation.name);
        if (operation.access == Access::AnyWindow)
            grants.grant(mini, operation.name);
    }
    return grants;
}

Shell::Shell(const AppConfig& config, Components components, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_components(components)
{
}

Shell::~Shell() = default;

// Needed for every window that operations are to reach by label, whether createWindow() built it
// or not. The label is copied into the destroyed handler, since by then the object is no longer a
// full QWidget.
void Shell::registerWindow(const std::string& label, QWidget* window)
{
    m_windows.add(label, window);
    window->installEventFilter(this);
    // A window that went while a new one took its label leaves the new one's listeners alone.
    QObject::connect(window, &QObject::destroyed, this, [this, label] {
        if (!m_windows.find(label))
            m_events.unlistenAll(label);
    });
}

// A second factory for the same label takes the place of the first; windows already open are not
// touched.
void Shell::registerView(const std::string& label, ViewFactory factory) { m_views[label] = std::move(factory); }

bool Shell::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the window handles its own close event, which is passed on by
    // reference here. The base class returns false, so the event then goes on to the window.
    if (event->type() == QEvent::Close)
        closeMiniTimerWithMain(m_windows, m_windows.labelOf(watched), *event);
    return QObject::eventFilter(watched, event);
}

// The name is looked up before the grant, so an unknown operation is NotFound for any window, and
// NotAllowed means that the operation exists.
CommandResult Shell::invoke(std::string_view label, std::string_view operation, const Json& args)
{
    const Operation* found = findOperation(operation);
    if (!found)
        return CommandError{CommandError::Kind::NotFound, "command " + std::string(operation) + " not found"};
    if (!m_config.grants.isGranted(label, operation))
        return CommandError{CommandError::Kind::NotAllowed,
                            std::string(operation) + " not allowed on window \"" + std::string(label) + "\""};
    // The handlers do not check grants themselves; they count on the test above having passed.
    return found->handler(*this, label, args);
}

void Shell::invokeLater(std::string_view label, std::string_view operation, const Json& args, Reply reply,
                        Progress progress)
{
    const Operation* found = findOperation(operation);
    // All three conditions must hold. An unknown or ungranted operation falls through to invoke(),
    // which words the error, so both ways of calling refuse alike.
    if (found && found->byUpdater && m_config.grants.isGranted(label, operation)) {
        m_components.updater.call(operation, args, std::move(reply), std::move(progress));
        return;
    }
    replyLater(std::move(reply), invoke(label, operation, args));
}

// Apart from the table's handlers because it takes a C++ callable, and therefore with a grant
// check of its own. The answer is the listener's id, which event:unlisten expects back.
CommandResult Shell::listen(std::string_view label, std::string_view event, EventHandler handler)
{
    if (!m_config.grants.isGranted(label, "event:listen"))
        return CommandError{CommandError::Kind::NotAllowed,
                            "event:listen not allowed on window \"" + std::string(label) + "\""};
    return Json(m_events.listen(std::string(label), std::string(event), std::move(handler)));
}

CommandResult Shell::unlisten(std::string_view label, const Json& args)
{
    if (!args.is_object() || !args.contains("id") || !args["id"].is_number_unsigned())
        return core::commandFailed("event:unlisten needs the listener's id");
    // A window stops only its own listeners.
    if (!m_events.unlisten(std::string(label), args["id"].get<std::uint64_t>()))
        return core::commandFailed("event:unlisten: window \"" + std::string(label)
                                   + "\" has no listener with that id");
    return Json(nullptr);
}

CommandResult Shell::emitEvent(std::string_view operation, const Json& args)
{
    const std::string event = stringArg(args, "event");
    if (event.empty())
        return core::commandFailed(std::string(operation) + " needs an event name");
    const bool toAll = operation == "event:emit";
    const std::string target = toAll ? std::string() : stringArg(args, "target");
    // Sent all the same; only the writing out is saved when nobody would receive it (the main
    // window's own copy of every timer update, while no other window is open).
    if (!m_events.hasListener(event, toAll ? nullptr : &target))
        return Json(nullptr);
    const std::string payload =
        core::toJsonText(args.is_object() && args.contains("payload") ? args["payload"] : Json(nullptr));
    if (toAll)
        m_events.emitToAll(event, payload);
    else
        m_events.emitTo(target, event, payload);
    return Json(nullptr);
}

CommandResult Shell::openUrl(const Json& args)
{
    const std::string url = stringArg(args, "url");
    if (!isOpenableUrl(url))
        return CommandError{CommandError::Kind::NotAllowed, "opening \"" + url + "\" is not allowed"};
    if (!m_components.opener.open(url))
        return core::commandFailed("the system could not open \"" + url + "\"");
    return Json(nullptr);
}

CommandResult Shell::windowList() const
{
    Json labels = Json::array();
    for (const std::string& open : m_windows.labels())
        labels.push_back(open);
    return labels;
}

CommandResult Shell::withWindow(std::string_view label, const Json& args,
                                const std::function<CommandResult(QWidget&)>& act) const
{
    std::string target = stringArg(args, "label");
    if (target.empty())
        target = std::string(label);
    QWidget* window = m_windows.find(target);
    if (!window)
        return core::commandFailed("no window labelled \"" + target + "\"");
    return act(*window);
}

CommandResult Shell::createWindow(const Json& args)
{
    const std::string label = stringArg(args, "label");
    if (label.empty())
        return core::commandFailed("window:create needs a label");
    if (m_windows.find(label))
        return core::commandFailed("a window labelled \"" + label + "\" already exists");
    const auto factory = m_views.find(label);
    if (factory == m_views.end())
        return core::commandFailed("there is no view for a window labelled \"" + label + "\"");

    // Every number is checked before anything is built.
    struct Extent {
        const char* name;
        int fallback;
        int min;
    };
    std::map<std::string, int> numbers;
    for (const Extent& extent :
         {Extent{"width", 0, 1}, Extent{"height", 0, 1}, Extent{"minWidth", 0, 0}, Extent{"minHeight", 0, 0},
          Extent{"x", 0, -MAX_WINDOW_EXTENT}, Extent{"y", 0, -MAX_WINDOW_EXTENT}}) {
        const core::Result<int> value = intArg(args, extent.name, extent.fallback, extent.min, MAX_WINDOW_EXTENT);
        if (!value)
            return core::commandFailed("window:create: " + value.error().message);
        numbers[extent.name] = *value;
    }

    QWidget* window = factory->second(args);
    if (!window)
        return core::commandFailed("the view for \"" + label + "\" could not be created");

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
    window->setMinimumSize(numbers["minWidth"], numbers["minHeight"]);
    window->resize(numbers["width"] > 0 ? numbers["width"] : window->width(),
                   numbers["height"] > 0 ? numbers["height"] : window->height());
    if (args.is_object() && args.contains("x") && args.contains("y"))
        window->move(numbers["x"], numbers["y"]);
    registerWindow(label, window);
    if (boolArg(args, "skipTaskbar", false)) {
        // Qt::Tool alone leaves the window in panels' task lists on X11.
        window->winId();
        platform::skipTaskbarAndPager(*window->windowHandle());
    }
    window->show();
    return Json(nullptr);
}

}  // namespace budtick::app
