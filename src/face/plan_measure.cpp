#include "plan_measure.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace budtick::face {
namespace {

// The main window's plan and the mini window's copy of it, with room for the one before each.
constexpr std::size_t KEPT_MEASURES = 4;

struct KeptMeasure {
    std::weak_ptr<const std::vector<core::Session>> plan;  // expired once the list is gone
    std::shared_ptr<const PlanMeasure> measure;
};

}  // namespace

PlanMeasure measurePlan(const std::vector<core::Session>& sessions)
{
    PlanMeasure measure;
    const auto open = std::find_if(sessions.begin(), sessions.end(), [](const core::Session& session) {
        return session.status != core::session_status::Done;
    });
    measure.firstOpen = static_cast<std::size_t>(open - sessions.begin());
    measure.finished = !sessions.empty() && open == sessions.end();

    // Shares of the plan's length, from durations scaled by the longest one so that no sum of
    // huge durations (1e300 minutes) overflows; a plan with no usable length has no shares.
    double longest = 0;
    for (const core::Session& session : sessions) {
        if (std::isfinite(session.duration))
            longest = std::max(longest, session.duration);
    }
    if (!(longest > 0))
        return measure;
    std::vector<double> scaled;
    scaled.reserve(sessions.size());
    double total = 0;
    for (const core::Session& session : sessions) {
        const double part = std::isfinite(session.duration) && session.duration > 0 ? session.duration / longest : 0;
        scaled.push_back(part);
        total += part;
    }
    measure.startShares.reserve(sessions.size() + 1);
    double before = 0;
    for (const double part : scaled) {
        measure.startShares.push_back(before / total);
        before += part;
    }
    measure.startShares.push_back(1);
    return measure;
}

std::shared_ptr<const PlanMeasure> measureOf(const core::SessionList& plan)
{
    static const auto EMPTY = std::make_shared<const PlanMeasure>();
    if (!plan)
        return EMPTY;
    static std::array<KeptMeasure, KEPT_MEASURES> kept;
    static std::size_t next = 0;  // the slot to fill next, the oldest
    for (KeptMeasure& entry : kept) {
        if (entry.plan.expired())
            entry = {};  // a list that is gone frees its measure
        else if (entry.plan.lock() == plan)
            return entry.measure;
    }
    auto measure = std::make_shared<const PlanMeasure>(measurePlan(*plan));
    kept[next] = {plan, measure};
    next = (next + 1) % KEPT_MEASURES;
    return measure;
}

}  // namespace budtick::face
