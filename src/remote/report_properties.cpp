#include "report_properties.h"

#include <algorithm>
#include <limits>

namespace budtick::remote {

uint busSeconds(std::int64_t seconds)
{
    return static_cast<uint>(std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<uint>::max()));
}

QVariantMap propertiesOf(const core::TimerReport& report)
{
    return {
        {QStringLiteral("Type"), QString::fromStdString(report.type)},
        {QStringLiteral("Status"), text(core::toString(report.status))},
        {QStringLiteral("TimeLeft"), busSeconds(report.timeLeft)},
        {QStringLiteral("SessionLength"), busSeconds(report.sessionLength)},
        {QStringLiteral("SessionIndex"), report.session - 1},
        {QStringLiteral("SessionCount"), report.sessions},
        {QStringLiteral("Muted"), report.muted},
        {QStringLiteral("Plant"), QString::fromStdString(report.plant)},
    };
}

core::TimerReport reportFrom(const QVariantMap& properties)
{
    core::TimerReport report;
    const auto value = [&properties](const char* name) { return properties.value(QLatin1String(name)); };
    report.type = value("Type").toString().toStdString();
    report.status = core::reportStatusFromString(value("Status").toString().toStdString())
                        .value_or(core::TimerReport::Status::Empty);
    report.timeLeft = value("TimeLeft").toUInt();
    report.sessionLength = value("SessionLength").toUInt();
    if (properties.contains(QStringLiteral("SessionIndex")))
        report.session = std::max(0, value("SessionIndex").toInt() + 1);
    report.sessions = value("SessionCount").toInt();
    report.muted = value("Muted").toBool();
    report.plant = value("Plant").toString().toStdString();
    return report;
}

}  // namespace budtick::remote
