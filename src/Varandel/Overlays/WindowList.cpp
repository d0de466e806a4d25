/*
 * Answers stacking questions from window-list entries: two functions walk front to back and stop
 * at the first deciding entry, one reads a single entry.
 */
#include "Varandel/Overlays/WindowList.h"

namespace varandel::stacking {

bool ownWindowInFront(const std::vector<ListedWindow>& frontToBack, std::uint32_t id,
                      const std::set<std::uint32_t>& own) {
    if (own.empty()) return false;
    for (const ListedWindow& w : frontToBack) {
        // Tested before the numbers, so a desktop element decides nothing even when its number
        // matches.
        if (w.desktopElement) continue;
        if (w.number == id) return false;
        if (own.count(w.number)) return true;
    }
    return false;
}

std::optional<Rect> drawnFrame(const std::optional<ListedWindow>& entry) {
    if (!entry || !entry->onScreen) return std::nullopt;
    return entry->bounds;
}

std::optional<std::uint32_t> justBelow(const std::vector<ListedWindow>& frontToBack, std::uint32_t number) {
    bool below = false;
    for (const ListedWindow& w : frontToBack) {
        if (below) {
            // With 7, then 9 at layer 3, then 4 on screen at layer 0, asking below 7 gives 4.
            if (w.onScreen && w.layer == 0) return w.number;
        } else if (w.number == number) {
            below = true;
        }
    }
    return std::nullopt;
}

} // namespace varandel::stacking
