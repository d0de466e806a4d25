#pragma once

#include "Host/Desktop/Monitors.h"
#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <vector>

namespace host {
class Desktop;
}

namespace varandel {

// The connected displays as the engine's records, in top-left coordinates: one per monitor, the
// primary first. Read afresh on every call.
namespace Displays {
// Of host::Desktop::shared(); empty without one.
std::vector<Display> all();
std::vector<Display> all(const host::Desktop& desktop);
// One record: the identifier is the monitor's stable one, or "display-" and its number when it has
// none; the visible frame leaves out what docks reserve.
Display make(const host::DisplayInfo& info);
} // namespace Displays

// Conversion between the top-left coordinates everything here uses (origin at the top left of the
// primary display, y down) and bottom-left ones (origin at its bottom left, y up), for code that
// places things in those. The flip height is the primary display's maximum y, read afresh each time
// (0 without displays); the conversion is its own inverse.
namespace Coords {
double flipHeight(const std::vector<Display>& displays);
Rect flipped(const Rect& rect, double height);
Point flipped(Point point, double height);
Rect toAX(const Rect& bottomLeft);
Rect toAppKit(const Rect& topLeft);
// The pointer now, in top-left coordinates.
Point mouse();
} // namespace Coords

} // namespace varandel
