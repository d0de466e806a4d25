/*
 * Works out which display, space and strip are meant, moves windows into and out of strips, and
 * reports on both to the overlays. A strip key joins a display, a space and a level; the space and
 * the level on view are looked up for each display, and keyOn() combines them into the key that
 * the other lookups build on. Insertions change a copy of the strip and store it back, which also
 * creates a strip for its first window. Inserting and removing do not lay anything out, so that is
 * left to the caller.
 */
#include "VarandelEngine/ChordController.h"
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/ScrollController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>

namespace varandel {

// ---- Displays ---------------------------------------------------------------------------------

std::optional<Display> WindowManager::display(const std::string& uuid) const {
    for (const auto& d : displays)
        if (d.uuid == uuid) return d;
    return std::nullopt;
}

std::optional<Display> WindowManager::displayAt(Point point) const {
    for (const auto& d : displays)
        if (d.frame.contains(point)) return d;
    return std::nullopt;
}

std::optional<Display> WindowManager::displayFor(const Rect& rect) const {
    // No displays is the only case without an answer. Disabled displays take part as well.
    if (displays.empty()) return std::nullopt;
    const Display* best = nullptr;
    double bestArea = 0;
    for (const auto& d : displays) {
        Rect common = d.frame.intersection(rect);
        double area = common.width() * common.height();
        // Strictly greater from zero: an overlap without area does not count, and on a tie the
        // earlier display stays.
        if (area > bestArea) {
            bestArea = area;
            best = &d;
        }
    }
    if (best) return *best;
    // Touching none: the display nearest to the rectangle's centre; ties go to the earlier one.
    const Point c = rect.center();
    // Stays the answer if no distance is below infinity, as with a centre at infinity.
    best = &displays.front();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& d : displays) {
        // Zero on an axis where the centre is within the display's extent. For a display from 0 to
        // 1440 and a centre at 1500, dx is 60.
        double dx = std::max({d.frame.minX() - c.x, 0.0, c.x - d.frame.maxX()});
        double dy = std::max({d.frame.minY() - c.y, 0.0, c.y - d.frame.maxY()});
        double distance = std::hypot(dx, dy);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &d;
        }
    }
    return *best;
}

bool WindowManager::isDisabled(const Display& d) const {
    return std::find(config.disabledDisplays.begin(), config.disabledDisplays.end(), d.uuid) !=
           config.disabledDisplays.end();
}

SpaceID WindowManager::spaceOf(const std::string& displayUUID) const {
    auto it = currentSpace.find(displayUUID);
    // 0 stands for a display whose space is not recorded.
    return it == currentSpace.end() ? 0 : it->second;
}

int WindowManager::shownLevel(const StripKey& key) const {
    auto it = shownLevels.find(key.place());
    return it == shownLevels.end() ? 0 : it->second;
}

// ---- Strip keys -------------------------------------------------------------------------------

StripKey WindowManager::keyOn(const Display& d) const {
    // Built with level 0 first, because shownLevel() looks the level up by the key's place.
    StripKey key{d.uuid, spaceOf(d.uuid), 0};
    key.level = shownLevel(key);
    return key;
}

std::vector<StripKey> WindowManager::activeKeys() const {
    std::vector<StripKey> keys;
    keys.reserve(displays.size());
    for (const auto& d : displays)
        if (!isDisabled(d)) keys.push_back(keyOn(d));
    return keys;
}

bool WindowManager::isOnShownSpace(const StripKey& key) const {
    // The level is left out on purpose of this test; isActive() adds it. A key can therefore be on
    // a shown space while another level of that space is on view.
    auto d = display(key.display);
    return d && !isDisabled(*d) && key.space == spaceOf(key.display);
}

bool WindowManager::isActive(const StripKey& key) const {
    return isOnShownSpace(key) && key.level == shownLevel(key);
}

bool WindowManager::isShown(SpaceID space) const {
    // Counts disabled displays too, unlike isOnShownSpace().
    for (const auto& d : displays)
        if (spaceOf(d.uuid) == space) return true;
    return false;
}

std::optional<StripKey> WindowManager::currentKey() const {
    auto holdsWindows = [this](const StripKey& key) {
        auto it = strips.find(key);
        return it != strips.end() && !it->second.isEmpty();
    };
    // Each candidate must hold windows: first the remembered strip, then the one under the
    // pointer, then the displays in order. An empty strip is passed over even when it is the
    // active one.
    if (activeKey && isActive(*activeKey) && holdsWindows(*activeKey)) return activeKey;
    if (auto d = displayAt(input->pointer())) {
        StripKey key = keyOn(*d);
        if (holdsWindows(key)) return key;
    }
    for (const auto& key : activeKeys())
        if (holdsWindows(key)) return key;
    return std::nullopt;
}

std::optional<StripKey> WindowManager::workingKey() const {
    // Unlike currentKey(), this accepts an empty strip, so there is a key to work on before the
    // first window is there. It gives none only when no display is enabled.
    if (activeKey && isActive(*activeKey)) return activeKey;
    if (auto d = displayAt(input->pointer()); d && !isDisabled(*d)) return keyOn(*d);
    auto keys = activeKeys();
    if (!keys.empty()) return keys.front();
    return std::nullopt;
}

// ---- Windows entering and leaving strips ------------------------------------------------------

void WindowManager::insertNew(ManagedWindow& window, bool focus, std::optional<WindowID> after) {
    if (!window.key) return;
    const AppRule* rule = config.rule(window.bundleID, window.title);
    std::optional<int> position;
    std::optional<std::string> note;
    if (rule && rule->strip) {
        auto target = stripKeyNamed(*rule->strip, *window.key, true);
        if (target && *target != *window.key) {
            EngineLog::layout()(
                [&] { return window.logName() + " opens on the strip named " + *rule->strip; });
            // Changed before the position is worked out, so that placement at the end counts the
            // columns of the named strip and not those of the one the window came from.
            window.key = *target;
            auto named = strips.find(*target);
            note = named != strips.end() && named->second.name ? *named->second.name : *rule->strip;
        }
    }
    if (rule) {
        switch (rule->placement) {
        case AppRule::Placement::besideFocus:
            break;
        case AppRule::Placement::start:
            position = 0;
            break;
        case AppRule::Placement::end: {
            auto it = strips.find(*window.key);
            position = it == strips.end() ? 0 : it->second.count();
            break;
        }
        }
    }
    const StripKey key = *window.key;
    // A window that lands on a strip out of view, for example by a rule, does not take the focus.
    const bool takeFocus = focus && isActive(key);
    Strip strip;
    if (auto it = strips.find(key); it != strips.end()) strip = it->second;
    // A placement by rule goes first. Otherwise a window in column 2 puts the new one at 3; if it
    // is not in this strip, the position stays open.
    if (!position && after)
        if (auto placed = strip.locate(*after)) position = placed->column + 1;
    if (!strip.contains(window.id)) {
        strip.insertWindow(window.id, openingWidth(window), position, takeFocus);
        strips[key] = std::move(strip);
        if (takeFocus) activeKey = key;
    }
    if (note) {
        // Compared by place, not by level, so the note also appears when another level of the same
        // space is on view.
        for (const auto& shown : activeKeys())
            if (shown.place() == key.place()) {
                overlays->showLevels(shown, window.appName + " opened on " + *note);
                break;
            }
    }
}

// Call this before removeFromStrip(): afterwards the window can no longer be located, and the slot
// keeps whatever it held.
void WindowManager::rememberSlot(ManagedWindow& window) {
    if (!window.key) return;
    auto it = strips.find(*window.key);
    if (it == strips.end()) return;
    auto location = it->second.locate(window.id);
    if (!location) return;
    window.slot = ManagedWindow::Slot{location->column, it->second.columns[location->column].width};
}

void WindowManager::insertAtSlot(ManagedWindow& window, bool focus) {
    const std::optional<ManagedWindow::Slot> slot = window.slot;
    // Cleared ahead of every return, so a slot serves one insertion at most and an old one cannot
    // steer a later one.
    window.slot.reset();
    if (!window.key) return;
    const StripKey key = *window.key;
    Strip strip;
    if (auto it = strips.find(key); it != strips.end()) strip = it->second;
    if (strip.contains(window.id)) return;
    const double width = slot ? slot->width : openingWidth(window);
    std::optional<int> at;
    if (slot) at = slot->column;
    strip.insertWindow(window.id, width, at, focus);
    strips[key] = std::move(strip);
    if (focus) activeKey = key;
}

std::optional<StripKey> WindowManager::removeFromStrip(const ManagedWindow& window) {
    if (!window.key) return std::nullopt;
    auto it = strips.find(*window.key);
    if (it == strips.end()) return std::nullopt;
    // A key is returned only if the window was really taken out, which tells the caller which
    // strip changed. The strip's entry stays in the map.
    if (!it->second.remove(window.id)) return std::nullopt;
    return *window.key;
}

// ---- For the overlays and the app -------------------------------------------------------------

std::vector<WindowManager::TabBar> WindowManager::tabBars() const {
    std::vector<TabBar> bars;
    if (!running) return bars;
    for (const auto& key : activeKeys()) {
        auto it = strips.find(key);
        if (it == strips.end()) continue;
        const Strip& strip = it->second;
        for (int c = 0; c < strip.count(); ++c) {
            const Column& column = strip.columns[c];
            if (!column.tabbed) continue;
            TabBar bar{key, c, column.windows, {}, column.active};
            for (WindowID id : column.windows) {
                auto w = windows.find(id);
                // A window without a record still gets an empty title, so titles and windows keep
                // matching by index.
                if (w == windows.end())
                    bar.titles.emplace_back();
                else
                    bar.titles.push_back(w->second->title.empty() ? w->second->appName : w->second->title);
            }
            bars.push_back(std::move(bar));
        }
    }
    return bars;
}

int WindowManager::tiledCount() const {
    int count = 0;
    for (const auto& [id, window] : windows)
        if (window->state == ManagedWindow::State::tiled) ++count;
    return count;
}

std::optional<WindowID> WindowManager::focusedTiledWindow() const {
    if (!running || !focusedID_) return std::nullopt;
    auto it = windows.find(*focusedID_);
    if (it == windows.end()) return std::nullopt;
    const ManagedWindow& window = *it->second;
    // A focused window that floats, or whose strip is not on view, counts as none.
    if (window.state != ManagedWindow::State::tiled || !window.key || !isActive(*window.key))
        return std::nullopt;
    return focusedID_;
}

std::optional<WindowID> WindowManager::dragging() const {
    if (!drag_ || !drag_->drag) return std::nullopt;
    return drag_->drag->id;
}

bool WindowManager::stripIsMoving() const {
    // A controller that does not exist counts as no movement.
    if (drag_ && (drag_->drag || (drag_->contentScrolled && drag_->scrolledForContent))) return true;
    return scroll_ && (scroll_->key || scroll_->stepping);
}

void WindowManager::resetChord() {
    chord().start.reset();
    input->watchKeys(false);
}

} // namespace varandel
