#pragma once

#include "VarandelCore/Geometry.h"

#include <span>

namespace varandel {

// Windows out of view are neither minimized nor hidden: they keep their size and move almost
// wholly off their display, one point of them left on it at its left, right or bottom edge, and
// never onto a neighbouring display. All rectangles are global, top-left, y growing downwards.
struct Parking {
    Parking() = delete;

    enum class Side { left, right };

    // The parked frame: the chosen side at the window's own y, the other side, then both at the
    // bottom edge; the first that overlaps no other display, else the chosen side at the bottom.
    static Rect park(const Rect& frame, Side side, const Rect& display, std::span<const Rect> others);
    // The frame unchanged, or parked when at most one point of it is on the display, or when it
    // sticks out of the display onto another one.
    static Rect resolve(const Rect& frame, const Rect& display, std::span<const Rect> others);
    // The frame moved, and shrunk if need be, into the bounds.
    static Rect fit(const Rect& frame, const Rect& bounds);
};

} // namespace varandel
