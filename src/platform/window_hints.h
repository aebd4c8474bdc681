#pragma once

class QWindow;

namespace budtick::platform {

/// Asks the window manager to leave `window` out of taskbars and pagers
/// (_NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER), which Qt has no flag for. Call it
/// before the window is shown: Qt keeps these states when it writes its own at the map. Does
/// nothing outside X11.
void skipTaskbarAndPager(QWindow& window);

}  // namespace budtick::platform
