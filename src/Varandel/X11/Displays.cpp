/*
 * Turns the desktop's monitor records into the engine's displays and flips rectangles and points
 * between top-left and bottom-left coordinates. The flip height comes from the first display in
 * the list, so its order matters.
 */
#include "Varandel/X11/Displays.h"

#include "Host/Desktop/Desktop.h"

namespace varandel {

namespace {
Rect toRect(const host::Rect& r) {
    return Rect(r.x(), r.y(), r.width(), r.height());
}
} // namespace

Display Displays::make(const host::DisplayInfo& info) {
    Display d;
    d.id = info.number;
    d.uuid = info.identifier.empty() ? "display-" + std::to_string(info.number) : info.identifier;
    d.name = info.name;
    d.frame = toRect(info.frame);
    d.visible = toRect(info.visible);
    return d;
}

std::vector<Display> Displays::all(const host::Desktop& desktop) {
    std::vector<Display> list;
    for (const host::DisplayInfo& info : desktop.displays())
        list.push_back(make(info));
    return list;
}

std::vector<Display> Displays::all() {
    auto desktop = host::Desktop::shared();
    return desktop ? all(*desktop) : std::vector<Display>{};
}

double Coords::flipHeight(const std::vector<Display>& displays) {
    return displays.empty() ? 0 : displays.front().frame.maxY();
}

Rect Coords::flipped(const Rect& rect, double height) {
    // A flipped rectangle's origin is its opposite edge, so the height counts too: with flip
    // height 1080, y 100 and height 200 give 780, and flipping again gives 100.
    return Rect(rect.x(), height - (rect.y() + rect.height()), rect.width(), rect.height());
}

Point Coords::flipped(Point point, double height) {
    return Point{point.x, height - point.y};
}

Rect Coords::toAX(const Rect& bottomLeft) {
    // Lists the displays on every call; for many rectangles, take flipHeight once and call
    // flipped.
    return flipped(bottomLeft, flipHeight(Displays::all()));
}
Rect Coords::toAppKit(const Rect& topLeft) {
    return flipped(topLeft, flipHeight(Displays::all()));
}

Point Coords::mouse() {
    // The X pointer is already in top-left coordinates.
    auto desktop = host::Desktop::shared();
    if (!desktop) return {};
    host::Point p = desktop->pointerLocation();
    return Point{p.x, p.y};
}

} // namespace varandel
