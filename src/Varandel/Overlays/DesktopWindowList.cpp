/*
 * Turns the desktop's window records into list entries, both for the whole on-screen list and for
 * a single window. Each record passes through one conversion, which replaces the reported layer
 * when the window number has a recorded panel level. Those levels live in one process-wide map
 * guarded by a mutex.
 */
#include "Varandel/Overlays/DesktopWindowList.h"

#include <map>
#include <mutex>

namespace varandel {

namespace {
std::mutex levelsMutex;
// The reference is used only while levelsMutex is held; the map is built on first use.
std::map<std::uint32_t, PanelLevel>& levels() {
    static std::map<std::uint32_t, PanelLevel> all;
    return all;
}

ListedWindow listed(const host::WindowInfo& info) {
    ListedWindow w;
    w.number = info.number;
    w.layer = info.layer;
    if (auto level = PanelLevels::of(info.number)) w.layer = PanelLevels::layer(*level);
    w.bounds = {info.bounds.x(), info.bounds.y(), info.bounds.width(), info.bounds.height()};
    w.onScreen = info.onScreen;
    // Tests the reported layer, not w.layer, so a recorded panel level can't change the answer.
    w.desktopElement = info.layer == host::layers::desktop;
    return w;
}
} // namespace

void PanelLevels::set(std::uint32_t window, PanelLevel level) {
    std::lock_guard lock(levelsMutex);
    levels()[window] = level;
}
void PanelLevels::forget(std::uint32_t window) {
    std::lock_guard lock(levelsMutex);
    levels().erase(window);
}
// Returns a copy, which stays valid if the entry is forgotten once the lock is released.
std::optional<PanelLevel> PanelLevels::of(std::uint32_t window) {
    std::lock_guard lock(levelsMutex);
    auto it = levels().find(window);
    if (it == levels().end()) return std::nullopt;
    return it->second;
}
int PanelLevels::layer(PanelLevel level) {
    switch (level) {
    case PanelLevel::normal:
        return host::layers::normal;
    case PanelLevel::floating:
        return host::layers::floating;
    case PanelLevel::aboveDocks:
        return host::layers::dock + 1;
    }
    // Reached only by a value outside the cases above.
    return host::layers::normal;
}

std::vector<ListedWindow> DesktopWindowList::onScreen() const {
    std::vector<ListedWindow> list;
    for (const host::WindowInfo& info : desktop_->windowList(host::WindowListOption::onScreenOnly))
        list.push_back(listed(info));
    return list;
}

std::optional<ListedWindow> DesktopWindowList::window(std::uint32_t number) const {
    auto info = desktop_->windowInfo(number);
    if (!info) return std::nullopt;
    return listed(*info);
}

} // namespace varandel
