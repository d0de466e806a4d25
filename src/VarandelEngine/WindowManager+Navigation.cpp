/*
 * Moves the focus back through recently used windows and across displays. Stepping back walks
 * focusHistory, newest first, with historyWalk holding the position between steps while a chord is
 * held. The display moves look up the strip keyOn gives for a display, take its focused window and
 * pass it to focusWindowIn before showing the strip.
 */
#include "VarandelEngine/ChordController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace varandel {

namespace {

// Only tiled and floating windows can be gone back to; the others are out of sight.
bool reachable(const std::map<WindowID, std::shared_ptr<ManagedWindow>>& windows, WindowID id) {
    auto it = windows.find(id);
    if (it == windows.end()) return false;
    const auto state = it->second->state;
    return state == ManagedWindow::State::tiled || state == ManagedWindow::State::floating;
}

} // namespace

void WindowManager::focusPrevious() {
    // Pruned before counting, so a step cannot land on a window that is gone, minimized or hidden.
    std::erase_if(focusHistory, [this](WindowID id) { return !reachable(windows, id); });

    // Index 0 has to be the window in focus, or the first step back would skip one. During a walk
    // this is left alone, since reordering the list would upset the position.
    if (!historyWalk && focusedID_ && (focusHistory.empty() || focusHistory.front() != *focusedID_))
        noteFocused(*focusedID_);

    // Too little history (just after a start, say): the window server's stacking order fills in.
    if (!historyWalk && focusHistory.size() < 2) {
        for (WindowID id : system->stackingOrder()) {
            if (!reachable(windows, id)) continue;
            if (std::find(focusHistory.begin(), focusHistory.end(), id) != focusHistory.end()) continue;
            focusHistory.push_back(id);
        }
    }
    if (focusHistory.size() < 2) return;

    const int count = static_cast<int>(focusHistory.size());
    // With three windows, successive steps in one walk give 1, 2, then 0, the starting window.
    // Taking the remainder by the current count keeps the index in range even if the list shrank
    // mid-walk.
    const int index = (historyWalk.value_or(0) + 1) % count;
    historyWalk = index;
    const WindowID chosen = focusHistory[static_cast<std::size_t>(index)];
    EngineLog::focus()("back to window #" + std::to_string(chosen) + ", " + std::to_string(index) + " back");
    focusWindow(chosen);

    // Without the chord held the walk is a single step: the window reached becomes the most recent.
    if (!chord().start) {
        historyWalk.reset();
        if (focusedID_) noteFocused(*focusedID_);
    }
}

void WindowManager::focusNextDisplay() {
    std::vector<Display> enabled;
    for (const auto& d : displays)
        if (!isDisabled(d)) enabled.push_back(d);
    std::stable_sort(enabled.begin(), enabled.end(),
                     [](const Display& a, const Display& b) { return a.frame.minX() < b.frame.minX(); });
    const int count = static_cast<int>(enabled.size());
    if (count < 2) return;

    // Stays 0, the leftmost display, when there is no current strip or its display is disabled.
    int start = 0;
    if (auto key = currentKey()) {
        for (int i = 0; i < count; ++i)
            if (enabled[static_cast<std::size_t>(i)].uuid == key->display) start = i;
    }
    // From the last of three displays this tries 0, then 1. Displays with no window to focus are
    // passed over, and the starting one is not tried again.
    for (int i = 1; i < count; ++i) {
        const Display& candidate = enabled[static_cast<std::size_t>((start + i) % count)];
        const StripKey key = keyOn(candidate);
        auto it = strips.find(key);
        if (it == strips.end()) continue;
        const std::optional<WindowID> window = it->second.focusedWindow();
        if (!window) continue;
        EngineLog::focus()("over to " + candidate.name);
        focusWindowIn(*window, key);
        overlays->showStrip(key, false);
        return;
    }
}

// Compares horizontal centres only: from 960, displays centred at 2880 and 4800 are both to the
// right, and 2880 wins at distance 1920. One with the same centre is on neither side, and on a tie
// the first listed stays.
std::optional<Display> WindowManager::displayBeside(const Display& of, Side side) const {
    const double centre = of.frame.midX();
    std::optional<Display> best;
    double bestDistance = 0;
    for (const auto& d : displays) {
        if (d.uuid == of.uuid || isDisabled(d)) continue;
        const double x = d.frame.midX();
        if (side == Side::left ? !(x < centre) : !(x > centre)) continue;
        const double distance = std::abs(x - centre);
        if (!best || distance < bestDistance) {
            best = d;
            bestDistance = distance;
        }
    }
    return best;
}

// False means nothing to focus there, and nothing has been changed.
bool WindowManager::focusDisplay(const Display& d) {
    const StripKey key = keyOn(d);
    auto it = strips.find(key);
    if (it == strips.end()) return false;
    const std::optional<WindowID> window = it->second.focusedWindow();
    if (!window) return false;
    EngineLog::focus()("over to " + d.name);
    focusWindowIn(*window, key);
    overlays->showStrip(key, false);
    return true;
}

// True says only that the focus was requested, not that it arrived.
bool WindowManager::returnFocus() {
    if (!running || !focusedID_ || !windows.contains(*focusedID_)) return false;
    focus().request(*focusedID_, false);
    return true;
}

} // namespace varandel
