#pragma once

#include <memory>

#include "core/model.h"
#include "core/result.h"

namespace rlottie {
class Animation;
}

namespace budtick::face {

/// The frame rate and length of a document as it is written (before the time stretch).
struct Timeline {
    double frameRate = 0;
    double totalFrames = 0;  // op − ip
};

/// A document as rlottie holds it, with the timeline of the original.
struct LoadedAnimation {
    Timeline timeline;
    std::unique_ptr<rlottie::Animation> animation;  // never null; loaded with the stretched document

    LoadedAnimation();
    LoadedAnimation(Timeline timeline, std::unique_ptr<rlottie::Animation> animation);
    LoadedAnimation(LoadedAnimation&&) noexcept;
    LoadedAnimation& operator=(LoadedAnimation&&) noexcept;
    ~LoadedAnimation();
};

/// Everything that stands between a document from the stored settings and rlottie, then rlottie
/// itself: a positive frame rate, length and size with every stretched frame within rlottie's
/// int, the time stretch (time_stretch.h), the pictures kept embedded (embedded_images.h), and
/// rlottie's load, from memory, with no model cache and no folder to read files from. The error
/// says which step refused the document, as a line for the log. Never throws.
[[nodiscard]] core::Result<LoadedAnimation> loadAnimation(const core::Json& document);
/// The same for a document kept as text: read, stretched in place and let go once rlottie has it.
[[nodiscard]] core::Result<LoadedAnimation> loadAnimation(const core::AnimationText& document);

}  // namespace budtick::face
