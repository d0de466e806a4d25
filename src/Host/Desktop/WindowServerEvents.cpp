// The window server's event dispatch: every X event of its connection goes to its handler here, and
// the pointer (click to focus, Super+drag and client-started moves and resizes) is followed here.

#include "Host/Desktop/WindowServer.h"

#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/WindowServerInternal.h"

#include <xcb/randr.h>

#include <algorithm>

namespace host {

using namespace windowserver;

void WindowServer::drainEvents() {
    for (;;) {
        xcb_generic_event_t* event = nullptr;
        if (!backlog_.empty()) {
            event = backlog_.front();
            backlog_.pop_front();
        } else {
            event = xcb_poll_for_event(x_->raw());
        }
        if (!event) return;
        handleEvent(event);
        std::free(event);
    }
}

bool WindowServer::destroyQueued(xcb_window_t window) {
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(x_->raw()))
        backlog_.push_back(event);
    return std::any_of(backlog_.begin(), backlog_.end(), [&](const xcb_generic_event_t* event) {
        return (event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
               reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window;
    });
}

// ---- pointer: click to focus, drags ---------------------------------------------------------

void WindowServer::buttonPress(const xcb_button_press_event_t* e) {
    xcb_connection_t* c = x_->raw();
    if (e->event == x_->root()) {
        // Super+drag on the root's passive grab; the window under the pointer is the child.
        auto it = clients_.find(e->child);
        if (it == clients_.end() || it->second.iconic || it->second.fullScreen || drag_) return;
        std::optional<Rect> frame = frameOf(e->child);
        if (!frame) return;
        bool resize = e->detail == 3;
        int edgeX = resize ? (e->root_x < frame->x() + frame->width() / 2 ? -1 : 1) : 0;
        int edgeY = resize ? (e->root_y < frame->y() + frame->height() / 2 ? -1 : 1) : 0;
        if (it->second.focusable) focusClient(e->child);
        beginDrag(e->child, resize, edgeX, edgeY, e->root_x, e->root_y, false);
        return;
    }
    auto it = clients_.find(e->event);
    if (it != clients_.end() && it->second.focusable && !it->second.iconic) {
        if (active_ != e->event)
            focusClient(e->event);
        else
            raiseClient(e->event);
    }
    // Hand the click on to the window as if nothing had been in between.
    xcb_allow_events(c, XCB_ALLOW_REPLAY_POINTER, e->time);
}

void WindowServer::beginDrag(xcb_window_t window, bool resize, int edgeX, int edgeY, double rootX,
                             double rootY, bool grab) {
    std::optional<Rect> frame = frameOf(window);
    if (!frame) return;
    if (grab) {
        auto reply = XReply<xcb_grab_pointer_reply_t>(xcb_grab_pointer_reply(
            x_->raw(),
            xcb_grab_pointer(
                x_->raw(), 0, x_->root(), XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr));
        if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) return;
        // A release that came before the grab will never reach us: then there is no drag.
        auto pointer = XReply<xcb_query_pointer_reply_t>(
            xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
        if (!pointer || !(pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3))) {
            xcb_ungrab_pointer(x_->raw(), XCB_CURRENT_TIME);
            return;
        }
    }
    Drag d;
    d.window = window;
    d.resize = resize;
    d.edgeX = edgeX;
    d.edgeY = edgeY;
    d.startX = rootX;
    d.startY = rootY;
    d.startFrame = *frame;
    d.activeGrab = grab;
    drag_ = d;
    dragging_ = true;
}

void WindowServer::motion(double rootX, double rootY) {
    if (!drag_) return;
    const Drag& d = *drag_;
    double dx = rootX - d.startX, dy = rootY - d.startY;
    Rect f = d.startFrame;
    if (!d.resize) {
        f.origin.x += dx;
        f.origin.y += dy;
    } else {
        auto it = clients_.find(d.window);
        double minW = 1, minH = 1, maxW = 32767, maxH = 32767;
        if (it != clients_.end()) {
            const SizeHints& hints = it->second.sizeHints;
            if (hints.minimum) {
                minW = std::max(minW, hints.minimum->width);
                minH = std::max(minH, hints.minimum->height);
            }
            if (hints.maximum && hints.maximum->width > 0 && hints.maximum->height > 0) {
                maxW = std::max(minW, hints.maximum->width);
                maxH = std::max(minH, hints.maximum->height);
            }
        }
        double w = d.startFrame.width() + d.edgeX * dx;
        double h = d.startFrame.height() + d.edgeY * dy;
        w = std::clamp(w, minW, maxW);
        h = std::clamp(h, minH, maxH);
        if (d.edgeX < 0) f.origin.x = d.startFrame.maxX() - w;
        if (d.edgeY < 0) f.origin.y = d.startFrame.maxY() - h;
        if (d.edgeX != 0) f.size.width = w;
        if (d.edgeY != 0) f.size.height = h;
    }
    auto px = toXPosition(f.x()), py = toXPosition(f.y());
    auto w = toXSize(f.width()), h = toXSize(f.height());
    if (!px || !py || !w || !h) return;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(*px)),
                                    static_cast<std::uint32_t>(static_cast<std::int32_t>(*py)), *w, *h};
    xcb_configure_window(x_->raw(), d.window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (auto it = clients_.find(d.window); it != clients_.end()) {
        noteFrame(d.window, Rect(*px, *py, *w, *h));
        it->second.overParent = false; // the user placed it
    }
}

void WindowServer::endDrag() {
    if (!drag_) return;
    if (drag_->activeGrab) {
        xcb_ungrab_pointer(x_->raw(), XCB_CURRENT_TIME);
        x_->sync(); // the drag is over only once the pointer is free again
    }
    drag_.reset();
    dragging_ = false;
}

// ---- events ---------------------------------------------------------------------------------

void WindowServer::handleEvent(xcb_generic_event_t* event) {
    EventReaders::noteHandled();
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == 0) return; // errors from requests about windows that went away meanwhile
    const Atoms& a = x_->atoms();

    if (type == XCB_CLIENT_MESSAGE) {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (e->type == a._VARANDEL_SYNC) {
            // Taken whether or not the screen is ours. Only those sent to the check window: one
            // sent to the root reaches this connection too while it watches the root.
            if (e->window == check_)
                if (auto request = syncRequestOf(*e, a._VARANDEL_SYNC)) syncRequested(*request);
            return;
        }
    }

    if (type == XCB_SELECTION_CLEAR) {
        auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(event);
        if (granted_ && e->selection == a.wmSelection && e->owner == check_) releaseScreen(false);
        return;
    }
    if (type == XCB_DESTROY_NOTIFY) {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (e->window == watchedOwner_) {
            watchedOwner_ = XCB_WINDOW_NONE;
            if (!granted_) tryTakeScreen();
            return;
        }
        forgetPid(e->window);
        unmanage(e->window, true);
        return;
    }
    if (!granted_) return;

    if (x_->hasRandr() && type == x_->randrEventBase() + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        workareaDirty_ = true;
        for (auto& [id, client] : clients_)
            if (client.fullScreen) {
                client.fullScreen = false;
                Rect restore = client.restore;
                fullScreen(id, true);
                clients_[id].restore = restore;
            }
        return;
    }

    switch (type) {
    case XCB_MAP_REQUEST:
        mapRequest(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
        break;
    case XCB_CONFIGURE_REQUEST:
        configureRequest(reinterpret_cast<xcb_configure_request_event_t*>(event));
        break;
    case XCB_UNMAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        auto it = clients_.find(e->window);
        if (it == clients_.end()) break;
        bool synthetic = event->response_type & 0x80;
        if (!synthetic && it->second.expectedUnmaps > 0) {
            it->second.expectedUnmaps--;
            break;
        }
        // The client withdrew the window (a synthetic unmap does so for an iconic one).
        unmanage(e->window, false);
        break;
    }
    case XCB_MAP_NOTIFY:
        stackingDirty_ = true;
        break;
    case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        if (e->event != x_->root()) break;
        auto it = clients_.find(e->window);
        // Only clients are in the stacking list, and only a restack changes it: every restack we
        // make marks it already, and a report naming another window below than the last one did
        // marks it too. Moves and resizes (every frame the layout writes) do not make the list be
        // read and written again.
        if (it == clients_.end()) break;
        if (it->second.below != e->above_sibling) stackingDirty_ = true;
        it->second.below = e->above_sibling;
        noteFrame(e->window, Rect(e->x, e->y, e->width, e->height));
        followParent(e->window, Rect(e->x, e->y, e->width, e->height));
        break;
    }
    case XCB_CLIENT_MESSAGE:
        clientMessage(reinterpret_cast<xcb_client_message_event_t*>(event));
        break;
    case XCB_BUTTON_PRESS:
        buttonPress(reinterpret_cast<xcb_button_press_event_t*>(event));
        break;
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        motion(e->root_x, e->root_y);
        break;
    }
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
        if (drag_) {
            motion(e->root_x, e->root_y);
            endDrag();
        }
        break;
    }
    case XCB_FOCUS_IN: {
        auto* e = reinterpret_cast<xcb_focus_in_event_t*>(event);
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB) break;
        if (e->detail == XCB_NOTIFY_DETAIL_POINTER || e->detail == XCB_NOTIFY_DETAIL_INFERIOR) break;
        // Made before the server got to the focus change asked for last: that change has replaced
        // it. Followed, focus moved fast (a key held, shortcuts pressed in a row) would make the
        // active window flick back to one it left, and the manager act on the wrong window.
        if (focusAsked_ && static_cast<std::int32_t>(event->full_sequence - focusAsked_) < 0) break;
        // An app that focused its own window: the active window follows.
        if (clients_.count(e->event) && active_ != e->event) setActive(e->event);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        auto it = clients_.find(e->window);
        if (it == clients_.end()) break;
        // The client changed what it says of itself: a record of it handed out earlier is stale.
        // The properties this window manager keeps on it were written before the record was made.
        if (e->atom != a.WM_STATE && e->atom != a._NET_WM_DESKTOP && e->atom != a._NET_FRAME_EXTENTS)
            forgetFresh(e->window);
        if (e->atom == a._NET_WM_PID) {
            notePid(e->window, readWindow(*x_, e->window, readPid).pid.value_or(0));
        } else if (e->atom == a._NET_WM_STRUT || e->atom == a._NET_WM_STRUT_PARTIAL) {
            workareaDirty_ = true;
        } else if (e->atom == XCB_ATOM_WM_HINTS || e->atom == a.WM_PROTOCOLS ||
                   e->atom == XCB_ATOM_WM_NORMAL_HINTS) {
            WindowRecord r = readWindow(*x_, e->window, readHints | readProtocols | readSizeHints);
            it->second.acceptsInput = r.acceptsInput;
            it->second.takesFocus = r.takesFocus;
            it->second.deletable = r.deletable;
            it->second.sizeHints = r.sizeHints;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace host
