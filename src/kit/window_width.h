#pragma once

#include <functional>

class QWidget;

namespace budtick::kit {

// The window widths at which the views change their layout.
inline constexpr int NARROW_WINDOW_WIDTH = 480;  // below: stacked full-width buttons, a wider picker
inline constexpr int WIDE_WINDOW_WIDTH = 640;  // from here: two-column grids, dialogs in a row

// Calls `apply` with the width of `widget`'s window now, and again whenever that window changes
// width or the widget moves to another window. The watch ends with the widget.
void followWindowWidth(QWidget* widget, std::function<void(int windowWidth)> apply);

}  // namespace budtick::kit
