/*
 * Computes where windows go when they are out of view and corrects frames that would show on the
 * wrong display. resolve decides whether a frame must be parked and leaves the placing to park,
 * which tests its candidates against the other displays. fit is independent of both and keeps a
 * frame inside given bounds.
 */
#include "VarandelCore/Parking.h"

#include <algorithm>
#include <array>

namespace varandel {

namespace {

// x that leaves exactly one point of the window on the display at that side.
double parkedX(const Rect& frame, Parking::Side side, const Rect& display) {
    // On a display from 0 to 1000, a window 400 wide is parked at -399 on the left or at 999 on
    // the right.
    return side == Parking::Side::left ? display.minX() - frame.width() + 1 : display.maxX() - 1;
}

bool overlapsAny(const Rect& frame, std::span<const Rect> others) {
    return std::any_of(others.begin(), others.end(), [&](const Rect& o) { return frame.intersects(o); });
}

Parking::Side sideFor(const Rect& frame, const Rect& display) {
    return frame.midX() < display.midX() ? Parking::Side::left : Parking::Side::right;
}

} // namespace

Rect Parking::park(const Rect& frame, Side side, const Rect& display, std::span<const Rect> others) {
    const Side other = side == Side::left ? Side::right : Side::left;
    const double bottom = display.maxY() - 1;
    const std::array<Rect, 4> candidates{
        Rect(parkedX(frame, side, display), frame.minY(), frame.width(), frame.height()),
        Rect(parkedX(frame, other, display), frame.minY(), frame.width(), frame.height()),
        Rect(parkedX(frame, side, display), bottom, frame.width(), frame.height()),
        Rect(parkedX(frame, other, display), bottom, frame.width(), frame.height()),
    };
    for (const auto& candidate : candidates)
        if (!overlapsAny(candidate, others)) return candidate;
    return candidates[2];
}

Rect Parking::resolve(const Rect& frame, const Rect& display, std::span<const Rect> others) {
    // A parked frame meets this test too, so resolving it again checks it against the displays as
    // they are now.
    const bool sliver = frame.maxX() <= display.minX() + 1 || frame.minX() >= display.maxX() - 1;
    if (sliver) return park(frame, sideFor(frame, display), display, others);
    if (frame.minX() >= display.minX() && frame.maxX() <= display.maxX()) return frame;
    // Cut by the display's edge is fine; showing on the neighbouring display is not.
    if (overlapsAny(frame, others)) return park(frame, sideFor(frame, display), display, others);
    return frame;
}

Rect Parking::fit(const Rect& frame, const Rect& bounds) {
    const double width = std::min(frame.width(), bounds.width());
    const double height = std::min(frame.height(), bounds.height());
    // Shrinking first guarantees that the upper limit is not left of the bounds. In bounds from 0
    // to 1000, a frame at 800 with width 400 moves to 600.
    const double x = std::min(std::max(frame.minX(), bounds.minX()), bounds.maxX() - width);
    const double y = std::min(std::max(frame.minY(), bounds.minY()), bounds.maxY() - height);
    return {x, y, width, height};
}

} // namespace varandel
