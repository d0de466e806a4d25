/*
 * Asks the app for a sign of life over X: a client message carries the test's own window and a
 * serial number, and the answer must bring both back. request() sends the message and marks the
 * answer as outstanding, readAnswers() empties the event queue and notes a match, and sync()
 * repeats the two steps under one deadline. If the constructor could not connect, the public calls
 * report failure instead of touching the connection.
 */
#include "Host/Desktop/support/AppSync.h"

#include "Host/Desktop/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>

namespace desktoptest {

AppSync::AppSync(const std::string& display) {
    x_ = host::XConnection::open(display);
    if (!x_) {
        ADD_FAILURE() << "cannot connect to " << display;
        return;
    }
    xcb_connection_t* c = x_->raw();
    window_ = xcb_generate_id(c);
    // The value for override-redirect: a window manager leaves such a window alone. It is never
    // mapped either, as it only has to receive messages.
    const std::uint32_t values[] = {1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    // The root's properties tell where requests go; a change wakes a wait for the app to be up.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_->root(), XCB_CW_EVENT_MASK, &mask);
    x_->sync();
}

AppSync::~AppSync() {
    if (!x_) return;
    xcb_destroy_window(x_->raw(), window_);
    x_->flush();
}

std::optional<xcb_window_t> AppSync::findTarget() const {
    if (!x_) return std::nullopt;
    const host::Atoms& a = x_->atoms();
    const auto supported = host::propertyWords(*x_, x_->root(), a._NET_SUPPORTED, XCB_ATOM_ATOM);
    if (std::find(supported.begin(), supported.end(), a._VARANDEL_SYNC) != supported.end())
        if (auto check = host::propertyWord(*x_, x_->root(), a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
            check && *check != XCB_WINDOW_NONE)
            return *check;
    if (auto own = host::propertyWord(*x_, x_->root(), a._VARANDEL_SYNC, XCB_ATOM_WINDOW);
        own && *own != XCB_WINDOW_NONE)
        return *own;
    return std::nullopt;
}

bool AppSync::request() {
    if (!x_) return false;
    auto target = findTarget();
    if (!target) return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = *target;
    event.type = x_->atoms()._VARANDEL_SYNC;
    event.data.data32[0] = window_;
    // Raised before sending, so the first request carries 1. If the answer to request 1 comes
    // late, after request 2 has gone out, its 1 no longer equals serial_ and it is ignored.
    event.data.data32[1] = ++serial_;
    xcb_connection_t* c = x_->raw();
    // To the client that made the window only, whatever anyone selects on it.
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_send_event_checked(c, 0, *target, 0, reinterpret_cast<const char*>(&event)));
    if (error) {
        // A window named by an app that has gone.
        std::free(error);
        return false;
    }
    target_ = *target;
    // The check above waits for the server, so the answer may already be queued here. Clearing the
    // flag cannot lose it, because only readAnswers() takes events off the queue.
    answered_ = false;
    return true;
}

bool AppSync::readAnswers() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x_->raw())) {
        // The top bit marks events made by SendEvent, as answers from another client are: 161 &
        // 0x7f gives 33, the client message type.
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (m->type == x_->atoms()._VARANDEL_SYNC && m->data.data32[0] == window_ &&
                m->data.data32[1] == serial_)
                answered_ = true;
        }
        std::free(e);
    }
    return answered_;
}

bool AppSync::answered() {
    return x_ && readAnswers();
}

bool AppSync::sync(double guard) {
    if (!x_) return false;
    const double deadline = host::monotonicSeconds() + guard;
    auto wait = [&] {
        const double left = deadline - host::monotonicSeconds();
        if (left <= 0) return false;
        pollfd p{x_->fd(), POLLIN, 0};
        // The cast rounds down, so one millisecond is added: with 0.0004 s left, poll gets 1 and
        // not 0, which would spin.
        poll(&p, 1, static_cast<int>(left * 1000) + 1);
        return true;
    };
    // Until the app has published where requests go, each change of the root's properties is a
    // reason to look again.
    while (!request()) {
        readAnswers();
        if (!wait()) {
            ADD_FAILURE() << "the app published no window for sync requests in " << guard << " s";
            return false;
        }
    }
    // The queue is read before each wait, since xcb may have taken the answer off the socket
    // during request(), and poll would not see it there.
    while (!readAnswers()) {
        if (!wait()) {
            ADD_FAILURE() << "the app did not answer a sync request in " << guard << " s";
            return false;
        }
    }
    return true;
}

} // namespace desktoptest
