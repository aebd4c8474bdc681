/*
 * Marks a window so that the window manager leaves it out of taskbars and pagers, talking to the X
 * server over Qt's own xcb connection. The state names are first turned into atoms; then a hidden
 * window gets them written into its property, while a visible one has them requested through a
 * message to the root window.
 */
#include "window_hints.h"

#include <array>

#include <QGuiApplication>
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

}  // namespace budtick::platform
