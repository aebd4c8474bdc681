#pragma once

#include <cstdint>

#include "core/model.h"

namespace budtick::face {

// rlottie only renders whole frames. Loading it with a copy of the document whose timeline is
// stretched by this factor turns every 0.01 of an original frame into a whole frame, and whole
// original frames land on the same key times, so they draw exactly as before.
inline constexpr double TIME_STRETCH = 100;

/// The document with every frame time multiplied by TIME_STRETCH: the frame rate, in and out
/// points, layer `ip`/`op`/`st` (also in precompositions), key times `t` inside animated `k`
/// lists and marker times. Values that are not frame times stay as they are: time-remap values
/// (seconds), `sr`, easing handles, tangents and the gradient type `t`. Anything that is not
/// shaped like a Lottie document is copied unchanged; this never throws for lack of structure.
[[nodiscard]] core::Json timeStretched(const core::Json& document);
/// The same, in place.
void stretchTime(core::Json& document);

/// The stretched frame that shows `frame` (counted from the document's in point):
/// round(frame × TIME_STRETCH), rounded after multiplying so that 49.3 gives 4930.
[[nodiscard]] std::int64_t stretchedFrame(double frame);

}  // namespace budtick::face
