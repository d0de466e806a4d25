#include "Varandel/PointerInput.h"

#include "Host/Desktop/Geometry.h"

namespace varandel {

PointerInput::PointerInput(std::shared_ptr<host::XConnection> connection) : x_(std::move(connection)) {}

void PointerInput::start(Handler handler) { handler_ = std::move(handler); }

void PointerInput::stop() {
    handler_ = nullptr;
    options_ = {};
}

void PointerInput::configure(const InputOptions& options) { options_ = options; }

void PointerInput::watchKeys(bool) {}

Point PointerInput::pointer() const {
    if (!x_) return {};
    host::XReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
    if (!reply) return {};
    return {static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
}

int PointerInput::pressedButtons() const {
    if (!x_) return 0;
    host::XReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
    if (!reply) return 0;
    // Bit 0 is the left button, bit 1 the right one, as the engine counts them.
    int buttons = 0;
    if (reply->mask & XCB_BUTTON_MASK_1) buttons |= 1;
    if (reply->mask & XCB_BUTTON_MASK_3) buttons |= 2;
    if (reply->mask & XCB_BUTTON_MASK_2) buttons |= 4;
    return buttons;
}

void PointerInput::warpPointer(Point to) {
    if (!x_) return;
    auto x = host::toXPosition(to.x);
    auto y = host::toXPosition(to.y);
    if (!x || !y) return;
    xcb_warp_pointer(x_->raw(), XCB_WINDOW_NONE, x_->root(), 0, 0, 0, 0, *x, *y);
    x_->flush();
}

} // namespace varandel
