#include "history.h"

#include <array>
#include <utility>

namespace budtick::core {
namespace {

constexpr std::array<std::pair<SessionOutcome, std::string_view>, 4> OUTCOME_NAMES{{
    {SessionOutcome::Completed, "completed"},
    {SessionOutcome::Skipped, "skipped"},
    {SessionOutcome::Restarted, "restarted"},
    {SessionOutcome::Replaced, "replaced"},
}};

constexpr std::int64_t MS_PER_DAY = 86'400'000;

}  // namespace

std::string_view toString(SessionOutcome outcome)
{
    for (const auto& [value, name] : OUTCOME_NAMES) {
        if (value == outcome)
            return name;
    }
    return "completed";
}

std::optional<SessionOutcome> sessionOutcomeFromString(std::string_view text)
{
    for (const auto& [value, name] : OUTCOME_NAMES) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

LocalDay localDayOf(std::int64_t utcMs, int utcOffsetSeconds)
{
    const std::int64_t local = utcMs + static_cast<std::int64_t>(utcOffsetSeconds) * 1000;
    // Rounded down, also before 1970.
    return local >= 0 ? local / MS_PER_DAY : -((-local + MS_PER_DAY - 1) / MS_PER_DAY);
}

}  // namespace budtick::core
