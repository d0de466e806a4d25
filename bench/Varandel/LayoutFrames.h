#pragma once

#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "VarandelEngine/WindowManager.h"

#include <cmath>
#include <map>

namespace varandel::benchsupport {

// Where the engine's layout puts each tiled window of the shown strips: what a watcher of the X
// server should see once the app has settled.
inline std::map<WindowID, Rect> layoutFrames(const WindowManager& m) {
    std::map<WindowID, Rect> frames;
    for (const auto& [key, strip] : m.strips) {
        if (!m.isActive(key)) continue;
        auto d = m.display(key.display);
        if (!d) continue;
        for (const auto& p : Layout::placements(strip, m.viewport(*d, strip.count()), m.layoutConfig(),
                                                m.minWidths, m.ownHeights))
            frames[p.id] = p.hiddenTab ? Parking::park(p.frame, Parking::Side::right, d->frame, {})
                                       : Parking::resolve(p.frame, d->frame, {});
    }
    return frames;
}

// Frames equal to within half a point, as X rounds them.
inline bool nearFrame(const Rect& a, const Rect& b) {
    return std::fabs(a.x() - b.x()) <= 0.5 && std::fabs(a.y() - b.y()) <= 0.5 &&
           std::fabs(a.width() - b.width()) <= 0.5 && std::fabs(a.height() - b.height()) <= 0.5;
}

} // namespace varandel::benchsupport
