#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/model.h"

namespace budtick::face {

// What a face needs to know of a whole plan: how far its sessions are done and where each one
// starts on the plant's growth. A stored plan may hold a million sessions and a face is made anew
// with every opening of the timer page, so it is worked out once per plan and shared.
struct PlanMeasure {
    std::size_t firstOpen = 0;  // the first session not done; the plan's size when all are
    bool finished = false;  // it has sessions and every one is done
    // Session i starts at this share of the plan's whole length, and one more entry (1) ends the
    // last; empty for a plan with no usable length.
    std::vector<double> startShares;
};

// Works the measure out.
[[nodiscard]] PlanMeasure measurePlan(const std::vector<core::Session>& sessions);

// The measure of `plan`, worked out the first time one of the last few plans asked for is asked
// for and then shared: a plan list never changes, so the same list has the same measure. For the
// UI thread.
[[nodiscard]] std::shared_ptr<const PlanMeasure> measureOf(const core::SessionList& plan);

}  // namespace budtick::face
