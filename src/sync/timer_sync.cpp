#include "timer_sync.h"

#include "core/json_reader.h"
#include "core/json_text.h"
#include "core/stores.h"
#include "listeners.h"
#include "style/theme.h"

namespace budtick::sync {
namespace {

constexpr std::string_view TIMER_UPDATE = "timer:update";
constexpr std::string_view TIMER_REQUEST = "timer:request";
constexpr std::string_view THEME_UPDATE = "theme:update";
constexpr std::string_view THEME_REQUEST = "theme:request";

// Sends are not awaited and a failed one is not reported: the receiver keeps its last copy
// until the next change.
void sendEvent(core::Commands& commands, const std::string& from, const std::string& target, std::string_view event,
               const core::Json& payload)
{
    (void)commands.invoke(from, "event:emit-to",
                          core::Json{{"target", target}, {"event", event}, {"payload", payload}});
}

}  // namespace

std::vector<std::string> openWindows(core::Commands& commands, const std::string& label)
{
    std::vector<std::string> labels;
    const core::CommandResult listed = commands.invoke(label, "window:list");
    if (!listed.ok() || !listed.value().is_array())
        return labels;
    // Entries that are not strings are skipped rather than failing the whole list.
    for (const core::Json& entry : listed.value()) {
        if (entry.is_string())
            labels.push_back(entry.get<std::string>());
    }
    return labels;
}

std::optional<std::string> requestingWindow(const std::string& payloadText)
{
    // The payload arrives as text from another window, so each step is checked: {"windowLabel":
    // "a"} gives "a", while broken JSON, an array or {"windowLabel": 3} gives none and the request
    // goes unanswered.
    const core::Result<core::Json> payload = core::readJsonText(payloadText);
    if (!payload || !payload->is_object())
        return std::nullopt;
    const auto label = payload->find("windowLabel");
    if (label == payload->end() || !label->is_string())
        return std::nullopt;
    return label->get<std::string>();
}

TimerSync::TimerSync(core::Stores& stores, core::Commands& commands, std::string windowLabel, QObject* parent)
    : QObject(parent)
    , m_stores(stores)
    , m_commands(commands)
    , m_label(std::move(windowLabel))
{
    m_publishing.setSingleShot(true);
    m_publishing.setInterval(0);
    connect(&m_publishing, &QTimer::timeout, this, &TimerSync::publish);
    for (core::Signal<>* changed : {&stores.timer.changed, &stores.sessions.changed, &stores.settings.changed})
        m_connections.push_back(changed->connect([this] { schedulePublish(); }));
}

// The request handler captures `this`, so it has to be stopped while the members it uses still
// exist.
TimerSync::~TimerSync() { stopListening(m_commands, m_listener); }

void TimerSync::start()
{
    if (m_started)
        return;
    m_started = true;
    // Publishing before listening fills m_latest and m_message, so the first request already finds
    // a full message to send.
    publish();
    m_listener = listenAs(m_commands, m_label, TIMER_REQUEST, [this](const std::string& payloadText) {
        if (const std::optional<std::string> target = requestingWindow(payloadText))
            sendTo(*target);
    });
}

void TimerSync::schedulePublish()
{
    if (m_started && !m_publishing.isActive())
        m_publishing.start();
}

void TimerSync::publish()
{
    core::TimerState now = core::timerStateOf(m_stores);
    if (m_latest && !core::timerStateChanged(*m_latest, now))
        return;
    // Both comparisons need the previous state, so they come before `now` is moved into m_latest.
    // On the first publish both are true, which builds both messages in full.
    const bool plantChanged = !m_latest || !core::samePlant(m_latest->plant, now.plant);
    const bool planChanged = !m_latest || m_latest->sessions != now.sessions;
    m_latest = std::move(now);
    // One payload for every window: the plant's document and the plan are written out only when
    // they change.
    if (plantChanged) {
        // The target stays empty here; send() fills it in for each window.
        m_message =
            core::Json{{"target", ""},
                       {"event", TIMER_UPDATE},
                       {"payload", core::timerUpdatePayload(*m_latest, core::preWrittenPlan(m_latest->sessions))}};
        // The plant is converted once, in place, and the result is copied into m_withoutPlan
        // below.
        core::Json& plant = m_message["payload"]["plant"];
        plant = core::preWrittenJson(plant);
        m_withoutPlan = core::Json{
            {"target", ""}, {"event", TIMER_UPDATE}, {"payload", core::timerUpdatePayload(*m_latest, core::Json())}};
        m_withoutPlan["payload"]["plant"] = plant;
        // The key is removed, not left null: receivers keep their plan only when the update leaves
        // it out.
        m_withoutPlan["payload"].erase("sessions");
    } else {
        // Both messages are refreshed although one of them is sent, because m_message also answers
        // later requests and must not fall behind. They exist by now, as the first publish takes
        // the other branch.
        core::refreshTimerUpdatePayload(m_message["payload"], *m_latest);
        core::refreshTimerUpdatePayload(m_withoutPlan["payload"], *m_latest);
        if (planChanged)
            m_message["payload"]["sessions"] = core::preWrittenPlan(m_latest->sessions);
    }
    // On a tick that leaves the plan alone, the open windows get m_withoutPlan; a window that asks
    // afterwards gets m_message with the plan, since it may have no copy yet.
    for (const std::string& window : openWindows(m_commands, m_label))
        send(planChanged ? m_message : m_withoutPlan, window);
}

void TimerSync::sendTo(const std::string& target)
{
    // Requests are answered only after start(), which has published (and kept) a state.
    if (m_latest)
        send(m_message, target);
}

void TimerSync::send(core::Json& message, const std::string& target)
{
    // The message is reused from window to window and only its target is overwritten, which is why
    // it is taken by non-const reference.
    message["target"] = target;
    (void)m_commands.invoke(m_label, "event:emit-to", message);
}

ThemeSync::ThemeSync(style::ThemeProvider& theme, core::Commands& commands, std::string windowLabel, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_commands(commands)
    , m_label(std::move(windowLabel))
{
}

ThemeSync::~ThemeSync() { stopListening(m_commands, m_listener); }

void ThemeSync::start()
{
    // The listener's id doubles as the "started" mark. When listening was refused it stays empty,
    // so a later start() tries again.
    if (m_listener.id)
        return;
    // The name the signal carries is ignored, because sendTo() reads the current one from the
    // provider.
    m_connection = m_theme.paletteChanged.connect([this](const std::string&) { publish(); });
    publish();
    m_listener = listenAs(m_commands, m_label, THEME_REQUEST, [this](const std::string& payloadText) {
        if (const std::optional<std::string> target = requestingWindow(payloadText))
            sendTo(*target);
    });
}

void ThemeSync::publish()
{
    for (const std::string& window : openWindows(m_commands, m_label))
        sendTo(window);
}

void ThemeSync::sendTo(const std::string& target) const
{
    sendEvent(m_commands, m_label, target, THEME_UPDATE, core::Json{{"theme", m_theme.paletteName()}});
}

}  // namespace budtick::sync
