#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace budtick::platform {

/// Asks the window manager to leave `window` out of taskbars and pagers
/// (_NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER), which Qt has no flag for. Call it
/// before the window is shown: Qt keeps these states when it writes its own at the map. Does
/// nothing outside X11.
void skipTaskbarAndPager(QWindow& window);

/// Keeps a top-level widget from painting while the X server reports its window fully covered by
/// others: its updates are off until any part of it can be seen again, when it is repainted whole
/// before the uncovered parts are drawn. A minimised window paints nothing anyway (it is not
/// mapped). Covering is told only where windows are drawn straight to the screen; under a
/// compositing manager, and outside X11, nothing changes. The widget's child; make it once the
/// widget's window exists.
class PaintsHeldWhileCovered final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit PaintsHeldWhileCovered(QWidget& window);
    ~PaintsHeldWhileCovered() override;
    PaintsHeldWhileCovered(const PaintsHeldWhileCovered&) = delete;
    PaintsHeldWhileCovered& operator=(const PaintsHeldWhileCovered&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> m_window;
    unsigned m_id = 0;  // the X window, 0 outside X11
};

}  // namespace budtick::platform
