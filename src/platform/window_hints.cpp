#include "window_hints.h"

#include <array>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace budtick::platform {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 is only_if_exists: an unknown name is created, so XCB_ATOM_NONE from this function
    // means that the request itself failed.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);  // NOLINT(cppcoreguidelines-no-malloc): xcb's replies are malloc'd
    return value;
}

}  // namespace

void skipTaskbarAndPager(QWindow& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> skip{atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                         atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE)
        return;
    // winId() creates the native window if there is none yet, so the property has a target even
    // before the first show.
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (!window.isVisible()) {
        // Read by the window manager at the map; Qt adds its own states to these.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, skip.size(), skip.data());
    } else {
        // A mapped window belongs to the window manager, which takes requests (EWMH).
        xcb_client_message_event_t event{};
        // The event starts zeroed, so the fifth data word, which is not set below, goes out as 0.
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = state;
        event.data.data32[0] = 1;  // _NET_WM_STATE_ADD
        event.data.data32[1] = skip[0];
        event.data.data32[2] = skip[1];
        event.data.data32[3] = 1;  // from a normal application
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // xcb only buffers requests; without the flush this one could wait until something else is
    // sent.
    xcb_flush(connection);
}

PaintsHeldWhileCovered::PaintsHeldWhileCovered(QWidget& window)
    : QObject(&window)
    , m_window(&window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    m_id = static_cast<xcb_window_t>(window.winId());
    // Qt chose the window's events; visibility changes are added to them, not put in their place.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_id), nullptr);
    if (!attributes) {
        m_id = 0;
        return;
    }
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attributes);  // NOLINT(cppcoreguidelines-no-malloc): xcb's replies are malloc'd
    xcb_change_window_attributes(connection, m_id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PaintsHeldWhileCovered::~PaintsHeldWhileCovered()
{
    if (m_id)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool PaintsHeldWhileCovered::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_window)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    if (visibility->window != m_id)
        return false;
    // The server tells this before the exposures of the parts uncovered, so that the picture they
    // show is painted anew first; turning updates on asks for that.
    const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    if (m_window->updatesEnabled() == covered)
        m_window->setUpdatesEnabled(!covered);
    return false;
}

}  // namespace budtick::platform
