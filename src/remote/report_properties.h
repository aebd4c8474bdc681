#pragma once

#include <cstdint>
#include <string_view>

#include <QString>
#include <QVariantMap>

#include "core/timer_report.h"

namespace budtick::remote {

[[nodiscard]] inline QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Seconds as the bus carries them (uint32).
[[nodiscard]] uint busSeconds(std::int64_t seconds);

// The interface's properties, by name, for a report; and the report back from them (what is
// missing or of another type reads as in an empty report).
[[nodiscard]] QVariantMap propertiesOf(const core::TimerReport& report);
[[nodiscard]] core::TimerReport reportFrom(const QVariantMap& properties);

}  // namespace budtick::remote
