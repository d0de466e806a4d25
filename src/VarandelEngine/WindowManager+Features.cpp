/*
 * Gives a window the focus by its ID and keeps a list of focused windows, latest first. A tiled
 * window whose strip is on a shown space goes through that strip, so it can be brought into view;
 * the other managed windows get a plain focus request.
 */
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/WindowTracker.h"

#include <algorithm>

namespace varandel {

void WindowManager::focusWindow(WindowID id) {
    if (!running) return;
    auto it = windows.find(id);
    if (it == windows.end()) return;
    const ManagedWindow& window = *it->second;
    if (window.state == ManagedWindow::State::tiled && window.key) {
        const StripKey key = *window.key;
        auto strip = strips.find(key);
        if (strip != strips.end() && strip->second.contains(id)) {
            if (isOnShownSpace(key)) {
                focusWindowIn(id, key);
            } else {
                // This space is not on view, so the strip only records its focused window and
                // nothing is laid out.
                strip->second.focusWindow(id);
                focus().request(id, false);
            }
            return;
        }
    }
    focus().request(id, false);
}

void WindowManager::focusWindowIn(WindowID id, const StripKey& which) {
    if (!running) return;
    // A copy of our own, as in focusColumnIn: the layout re-wires the overlay that called.
    const StripKey key = which;
    auto it = strips.find(key);
    if (it == strips.end() || !it->second.contains(id)) return;
    it->second.focusWindow(id);
    // Only a strip on a shown space but at another level than the shown one goes through show().
    if (isActive(key) || !isOnShownSpace(key)) {
        activeKey = key;
        relayout({key}, true, ScrollPolicy::reveal, true, false);
        focus().request(id, false);
    } else {
        show(key.level, key, true);
    }
}

void WindowManager::noteFocused(WindowID id) {
    if (auto it = windows.find(id);
        it != windows.end() && it->second->state == ManagedWindow::State::floating)
        tracker().recheckFloating(*it->second);
    // During a walk the order stays frozen, so stepping through it does not reshuffle it.
    if (historyWalk) return;
    focusHistory.erase(std::remove(focusHistory.begin(), focusHistory.end(), id), focusHistory.end());
    focusHistory.insert(focusHistory.begin(), id);
    if (focusHistory.size() > 64) focusHistory.pop_back();
}

} // namespace varandel
