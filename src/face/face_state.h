#pragma once

#include "core/model.h"
#include "core/timer_mirror.h"

namespace budtick::face {

// The seven values a face is drawn from; both windows hand in the same ones (the main window
// from its stores, the mini window from its copy of the main window's updates).
using FaceState = core::TimerState;

}  // namespace budtick::face
