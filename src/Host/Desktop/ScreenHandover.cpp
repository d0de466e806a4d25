#include "Host/Desktop/WindowServer.h"
#include "Host/Desktop/XConnection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <poll.h>

namespace host {

bool requestScreenHandover(const std::string& displayName, double timeout) {
    const auto x = XConnection::open(displayName);
    if (!x) return false;
    xcb_connection_t* c = x->raw();
    const xcb_atom_t selection = x->atoms().wmSelection;
    if (selection == XCB_ATOM_NONE) return false;
    XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner) return false;
    const xcb_window_t holder = owner->owner;
    if (holder == XCB_WINDOW_NONE) return true; // nobody to ask

    // The holder's selection window going away is the signal that it has left.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, holder, XCB_CW_EVENT_MASK, &structure);

    // A fresh server timestamp, from a property change on a window of ours: the handover asks for
    // one, so a stale request cannot take the selection back later.
    const xcb_window_t ours = xcb_generate_id(c);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, ours, x->root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, ours, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    bool asked = false;
    bool left = false;
    while (!left && std::chrono::steady_clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) return false;
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{x->fd(), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::max<long long>(1, remaining.count())));
            continue;
        }
        const auto type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY && !asked) {
            const xcb_timestamp_t time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            xcb_set_selection_owner(c, ours, selection, time);
            xcb_flush(c);
            asked = true;
        } else if (type == XCB_DESTROY_NOTIFY &&
                   reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == holder) {
            left = true;
        }
        std::free(event);
    }
    // Our window goes with the connection, and the selection with it, so the window-manager role
    // finds the screen free on its next look.
    return left;
}

} // namespace host
