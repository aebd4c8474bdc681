#include "timer_report.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "model.h"
#include "stores.h"
#include "time_text.h"

namespace budtick::core {
namespace {

constexpr std::array<std::pair<TimerReport::Status, std::string_view>, 5> STATUS_NAMES{{
    {TimerReport::Status::Running, "running"},
    {TimerReport::Status::Paused, "paused"},
    {TimerReport::Status::Idle, "idle"},
    {TimerReport::Status::Complete, "complete"},
    {TimerReport::Status::Empty, "empty"},
}};

}  // namespace

TimerReport reportOf(const Stores& stores)
{
    TimerReport report;
    const SessionList& plan = stores.sessions.sessions();
    report.sessions = static_cast<int>(plan->size());
    report.muted = stores.settings.muted();
    report.plant = stores.settings.plant().name;
    const std::optional<int> active = stores.sessions.activeSessionIndex();
    if (!active) {
        report.status = plan->empty() ? TimerReport::Status::Empty : TimerReport::Status::Complete;
        return report;
    }
    report.session = *active + 1;
    report.type = stores.timer.type();
    report.timeLeft = shownSeconds(stores.timer.timeLeft());
    report.sessionLength = shownSeconds(stores.timer.sessionLength());
    switch (stores.timer.status()) {
    case TimerStatus::Running:
        report.status = TimerReport::Status::Running;
        break;
    case TimerStatus::Paused:
        report.status = TimerReport::Status::Paused;
        break;
    case TimerStatus::Idle:
    case TimerStatus::Completed:  // only inside a completion, which loads the next session
        report.status = TimerReport::Status::Idle;
        break;
    }
    return report;
}

std::string_view toString(TimerReport::Status status)
{
    for (const auto& [value, name] : STATUS_NAMES) {
        if (value == status)
            return name;
    }
    return "empty";
}

std::optional<TimerReport::Status> reportStatusFromString(std::string_view text)
{
    for (const auto& [value, name] : STATUS_NAMES) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

std::string statusLine(const TimerReport& report)
{
    switch (report.status) {
    case TimerReport::Status::Empty:
        return "No plan";
    case TimerReport::Status::Complete:
        return "Plan complete";
    case TimerReport::Status::Running:
    case TimerReport::Status::Paused:
    case TimerReport::Status::Idle:
        break;
    }
    std::string line = capitalizeFirst(report.type) + ' ' + formatTimeLeft(static_cast<double>(report.timeLeft));
    if (report.status == TimerReport::Status::Paused)
        line += " (paused)";
    return line;
}

std::string formatReport(std::string_view format, const TimerReport& report)
{
    const auto field = [&report](std::string_view name) -> std::optional<std::string> {
        if (name == "type")
            return report.type;
        if (name == "status")
            return std::string(toString(report.status));
        if (name == "time")
            return formatTimeLeft(static_cast<double>(report.timeLeft));
        if (name == "seconds")
            return std::to_string(report.timeLeft);
        if (name == "session")
            return std::to_string(report.session);
        if (name == "sessions")
            return std::to_string(report.sessions);
        if (name == "plant")
            return report.plant;
        return std::nullopt;
    };
    std::string text;
    text.reserve(format.size() + 16);
    std::size_t at = 0;
    while (at < format.size()) {
        const std::size_t open = format.find('{', at);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = format.find('}', open + 1);
        if (close == std::string_view::npos)
            break;
        text += format.substr(at, open - at);
        if (const std::optional<std::string> value = field(format.substr(open + 1, close - open - 1))) {
            text += *value;
            at = close + 1;
        } else {
            text += '{';  // not a field: kept, and what follows is read again
            at = open + 1;
        }
    }
    text += format.substr(at);
    return text;
}

std::string reportJson(const TimerReport& report)
{
    const nlohmann::ordered_json object{
        {"type", report.type},         {"status", toString(report.status)},
        {"timeLeft", report.timeLeft}, {"sessionLength", report.sessionLength},
        {"session", report.session},   {"sessions", report.sessions},
        {"muted", report.muted},
    };
    // Text that is not UTF-8 (a plant name from a damaged file) is replaced rather than thrown.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace budtick::core
