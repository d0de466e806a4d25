/*
 * Answers questions about the pointer by asking the desktop at the moment of the call, and stores
 * the handler and options it is given without calling the handler.
 */
#include "Varandel/PointerInput.h"

#include <cmath>

namespace varandel {

PointerInput::PointerInput(std::shared_ptr<host::Desktop> desktop) : desktop_(std::move(desktop)) {}

void PointerInput::start(Handler handler) { handler_ = std::move(handler); }

void PointerInput::stop() {
    handler_ = nullptr;
    options_ = {};
}

void PointerInput::configure(const InputOptions& options) { options_ = options; }

void PointerInput::watchKeys(bool) {}

Point PointerInput::pointer() const {
    return desktop_ ? desktop_->pointerLocation() : Point{};
}

int PointerInput::pressedButtons() const { return desktop_ ? desktop_->pressedButtons() : 0; }

void PointerInput::warpPointer(Point to) {
    // A NaN or infinite coordinate ends here, so the desktop is handed finite positions only.
    if (!desktop_ || !std::isfinite(to.x) || !std::isfinite(to.y)) return;
    desktop_->warpPointer(to);
}

} // namespace varandel
