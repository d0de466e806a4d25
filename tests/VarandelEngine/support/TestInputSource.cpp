/*
 * Turns a test's calls into input events and passes them to the handler given to `start`. The
 * driving methods first update the pointer or button state where the event affects it, then go
 * through `send`, which asks `allowed` and either records and delivers the event or counts it as
 * dropped.
 */
#include "VarandelEngine/support/TestInputSource.h"

namespace varandel {

void TestInputSource::start(Handler handler) {
    handler_ = std::move(handler);
    ++startCount_;
}

void TestInputSource::stop() {
    handler_ = nullptr;
    // Settings don't carry over to the next `start()`, while pointer, buttons and records do.
    options_ = InputOptions{};
    watchingKeys_ = false;
    ++stopCount_;
}

void TestInputSource::configure(const InputOptions& options) {
    options_ = options;
    configurations_.push_back(options);
}

void TestInputSource::watchKeys(bool on) {
    watchingKeys_ = on;
    watchKeysCalls_.push_back(on);
}

void TestInputSource::warpPointer(Point to) {
    warps_.push_back(to);
    pointer_ = to;
}

bool TestInputSource::allowed(const InputEvent& event) const {
    if (!handler_) return false;
    if (event.is<InputEvent::PointerMoved>()) return options_.pointerMoves;
    if (event.is<InputEvent::KeyDown>()) return watchingKeys_;
    if (event.is<InputEvent::SwipeBegan>() || event.is<InputEvent::SwipeMoved>() ||
        event.is<InputEvent::SwipeEnded>())
        return options_.swipeFingers.has_value();
    if (event.is<InputEvent::ScrollBegan>() || event.is<InputEvent::ScrollMoved>() ||
        event.is<InputEvent::ScrollEnded>() || event.is<InputEvent::ScrollStepped>() ||
        event.is<InputEvent::StripStepped>())
        return options_.chordScroll;
    return true; // buttons and modifiers always flow
}

bool TestInputSource::send(const InputEvent& event) {
    if (!allowed(event)) {
        ++dropped_;
        return false;
    }
    delivered_.push_back(event);
    // Calling through the copy keeps the running function alive when `stop()` clears `handler_`
    // from inside it.
    Handler handler = handler_; // the handler may stop the source
    handler(event);
    return true;
}

bool TestInputSource::mouseDown(Point at) {
    pointer_ = at;
    // Bit 1 is the left button and bit 2 the right. The state changes even if the event is
    // dropped, as a real button would.
    buttons_ |= 1;
    return send(InputEvent::MouseDown{at});
}

bool TestInputSource::rightMouseDown(Point at) {
    pointer_ = at;
    buttons_ |= 2;
    return send(InputEvent::MouseDown{at});
}

bool TestInputSource::mouseUp() {
    // Clears the left bit only: a mask of 3 becomes 2.
    buttons_ &= ~1;
    draggingContent_ = false;
    return send(InputEvent::MouseUp{});
}

bool TestInputSource::movePointer(Point to) {
    // The event carries no position, so `pointer_` must be set before sending for a handler that
    // reads `pointer()`.
    pointer_ = to;
    return send(InputEvent::PointerMoved{});
}

bool TestInputSource::holdModifiers(Modifiers held) {
    return send(InputEvent::ModifiersChanged{held});
}

bool TestInputSource::pressKey() {
    return send(InputEvent::KeyDown{});
}

bool TestInputSource::swipe(const std::vector<double>& deltas, double velocity) {
    bool ok = send(InputEvent::SwipeBegan{});
    // `send` stands before `&&`, so one drop doesn't cut the gesture short: two deltas with swipes
    // off count four drops.
    for (double d : deltas)
        ok = send(InputEvent::SwipeMoved{d}) && ok;
    return send(InputEvent::SwipeEnded{velocity}) && ok;
}

// Like `swipe`, true only if every event was delivered; a handler that turns chord scrolling off
// midway makes it false.
bool TestInputSource::scroll(const std::vector<double>& points, double velocity) {
    bool ok = send(InputEvent::ScrollBegan{});
    for (double p : points)
        ok = send(InputEvent::ScrollMoved{p}) && ok;
    return send(InputEvent::ScrollEnded{velocity}) && ok;
}

} // namespace varandel
