#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/WindowTracker.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace varandel {

namespace {

std::set<std::string> uuidsOf(const std::vector<Display>& displays) {
    std::set<std::string> uuids;
    for (const auto& d : displays)
        uuids.insert(d.uuid);
    return uuids;
}

} // namespace

void WindowManager::refreshSpaces() {
    for (const auto& d : displays)
        currentSpace[d.uuid] = system->currentSpace(d.uuid);
}

void WindowManager::spaceChanged() {
    ++placeChanges;
    refreshSpaces();
    EngineLog::spaces()("Space changed");
    overlays->spaceChanged();
    reconcileSpaces();

    // Windows back from full screen rejoin their strips; the list is taken first because returning
    // changes the window table's records.
    std::vector<std::shared_ptr<ManagedWindow>> full;
    for (const auto& [id, window] : windows)
        if (window->state == ManagedWindow::State::fullscreen) full.push_back(window);
    for (const auto& window : full)
        if (tracks(*window)) tracker().returnFromFullScreen(*window);

    relayout(everyKey(), false, ScrollPolicy::reveal, true, false);
    if (auto front = system->frontmostApp()) focus().focusChanged(*front, true, true);

    // Windows of the Space now shown that were never seen are looked for again.
    std::vector<ProcessID> pids;
    for (const auto& app : system->runningApps())
        if (system->isConnected(app.pid)) pids.push_back(app.pid);
    std::weak_ptr<WindowManager> weak = weak_from_this();
    const std::uint64_t run = generation;
    tracker().discover(pids, [weak, run](const WindowTracker::Found& found) {
        auto self = weak.lock();
        // The windows found are tracked already, so they are placed even when the desktop changed
        // again meanwhile; only a finished run of tiling has no use for them.
        if (!self || !self->isCurrentRun(run) || found.empty()) return;
        // A window keyed to a display that went away meanwhile would sit in a strip nobody sees.
        if (!self->displays.empty())
            for (const auto& window : found)
                if (window->key && !self->display(window->key->display))
                    window->key = self->keyOn(self->displays.front());
        self->tracker().adopt(found);
        self->relayout(self->everyKey(), false, ScrollPolicy::reveal, true, false);
    });
}

void WindowManager::reconcileSpaces() {
    if (!system->supportsSpaces()) return;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    const std::uint64_t run = generation;
    const std::uint64_t change = placeChanges;
    for (const auto& [id, window] : windows) {
        if (window->state != ManagedWindow::State::tiled || !window->key) continue;
        const std::vector<SpaceID> spaces = system->spaces(id);
        if (spaces.empty() || spaces.front() == window->key->space) continue;
        const StripKey was = *window->key;
        const SpaceID now = spaces.front();
        std::weak_ptr<ManagedWindow> record = window;
        system->isFullScreen(window->handle, window->pid, [weak, run, change, record, was, now](bool full) {
            auto self = weak.lock();
            auto moved = record.lock();
            // An answer about a desktop that changed again, or from an earlier run, is stale.
            if (!self || !moved || !self->isCurrentRun(run) || self->placeChanges != change) return;
            if (!self->tracks(*moved) || moved->state != ManagedWindow::State::tiled || moved->key != was)
                return;
            if (full) {
                self->tracker().fullScreenChanged(*moved, true);
                return;
            }
            // A Space belongs to one display where each display has Spaces of its own; where every
            // display shows the same desktop, the window's own display is the one it stays on.
            std::optional<Display> target;
            if (auto own = self->display(was.display); own && self->spaceOf(own->uuid) == now) target = own;
            for (const auto& d : self->displays)
                if (!target && self->spaceOf(d.uuid) == now) target = d;
            if (!target) target = self->display(was.display);
            if (!target) return;

            EngineLog::spaces()([&] { return moved->logName() + " moved to another Space"; });
            std::optional<double> width;
            if (auto it = self->strips.find(was); it != self->strips.end())
                if (auto at = it->second.locate(moved->id))
                    width = it->second.columns[static_cast<std::size_t>(at->column)].width;
            self->removeFromStrip(*moved);
            const StripKey place{target->uuid, now, 0};
            const StripKey key = place.at(self->shownLevel(place));
            moved->key = key;
            self->animator->invalidate(moved->id);
            Strip strip;
            if (auto it = self->strips.find(key); it != self->strips.end()) strip = it->second;
            if (!strip.contains(moved->id))
                strip.insertWindow(moved->id, width ? *width : self->openingWidth(*moved), std::nullopt,
                                   false);
            self->strips[key] = std::move(strip);
            self->relayout(self->everyKey(), false, ScrollPolicy::reveal, true, false);
        });
    }
}

void WindowManager::displaysChanged() {
    ++placeChanges;
    const std::vector<Display> oldDisplays = displays;
    const std::map<std::string, SpaceID> oldSpaces = currentSpace;
    displays = system->displays();
    refreshSpaces();
    EngineLog::spaces()([&] {
        std::string names;
        for (const auto& d : displays)
            names += (names.empty() ? "" : ", ") + d.name;
        return "displays changed: " + names;
    });
    const bool otherSet = uuidsOf(oldDisplays) != uuidsOf(displays);
    if (otherSet) session().rememberSetup(oldDisplays, oldSpaces);
    if (!displays.empty()) takeInLostDisplays();
    if (otherSet) {
        session().restoreSetup(displays);
        // Levels the restored windows left empty behind them go, as any empty level does.
        std::set<StripKey> places;
        for (const auto& [key, strip] : strips)
            if (display(key.display)) places.insert(key.place());
        for (const auto& place : places)
            closeUpLevels(place);
    }
    relayout(everyKey(), false, ScrollPolicy::reveal, true, false);
    // Strips taken in from a display that went, or put back as they were with these displays, can
    // leave the focused window on a level that is not shown: the focus goes to the level shown, as
    // when a window is sent away, unless an open overlay settles it as it closes.
    if (!overlays->overviewOpen() && !overlays->timelinePinned()) settleFocus();
    if (onChange) onChange();
}

void WindowManager::takeInLostDisplays() {
    // Strips sent to a display the user leaves alone would never be laid out: the first display
    // that is tiled takes them, the first one at all when every display is left alone.
    Display first = displays.front();
    for (const auto& d : displays)
        if (!isDisabled(d)) {
            first = d;
            break;
        }
    const StripKey receiving = keyOn(first);
    int nextFree = levels(receiving).back().level + 1;

    // The key order is display, Space, level: the order lost strips are taken in.
    std::vector<StripKey> lost;
    for (const auto& [key, strip] : strips)
        if (!display(key.display)) lost.push_back(key);
    // A lost display without strips still had windows kept apart on it, which are moved below.
    std::map<StripKey, StripKey> movedTo;
    for (const auto& key : lost) {
        Strip strip = std::move(strips.at(key));
        strips.erase(key);
        auto undo = undoStack.extract(key);
        auto redo = redoStack.extract(key);
        if (strip.isEmpty()) continue;
        auto oldShown = shownLevels.find(key.place());
        const int shown = oldShown == shownLevels.end() ? 0 : oldShown->second;
        const StripKey target = key.level == shown ? receiving : receiving.at(nextFree++);
        movedTo[key] = target;
        if (target == receiving) {
            // The strip in view joins the one in view on the first display; its own past and name
            // belong to a strip that no longer exists on its own.
            Strip& joined = strips[target];
            for (const auto& column : strip.columns)
                joined.insertColumn(column, joined.count(), false);
        } else {
            // A hidden level becomes a level of its own, after the receiving place's last one. What
            // stands under that number is empty but may be a level the user named: the columns are
            // added to it, and it keeps its name and its past. Only where there was nothing does
            // the moved strip bring its own.
            auto existing = strips.find(target);
            if (existing == strips.end()) {
                existing = strips.emplace(target, Strip{}).first;
                existing->second.name = strip.name;
                undoStack.erase(target);
                redoStack.erase(target);
                if (undo) undoStack[target] = std::move(undo.mapped());
                if (redo) redoStack[target] = std::move(redo.mapped());
            } else if (!existing->second.name) {
                existing->second.name = strip.name;
            }
            Strip& joined = existing->second;
            for (const auto& column : strip.columns)
                joined.insertColumn(column, joined.count(), false);
        }
        for (WindowID id : strip.windows()) {
            if (auto w = windows.find(id); w != windows.end()) w->second->key = target;
            animator->invalidate(id);
        }
        session().seen.insert(target);
    }
    // Windows kept apart from the strips (floating, minimized, full screen, hidden) follow their
    // level, or come to the first display's shown strip: a key on a missing display would bring
    // them back where nothing is ever laid out.
    for (const auto& [id, window] : windows) {
        if (!window->key || display(window->key->display)) continue;
        auto moved = movedTo.find(*window->key);
        window->key = moved != movedTo.end() ? moved->second : receiving;
    }
    std::erase_if(shownLevels, [this](const auto& entry) { return !display(entry.first.display); });
}

void WindowManager::closeUpLevels(const StripKey& placeKey) {
    const StripKey place = placeKey.place();
    const int shown = shownLevel(place);
    bool gaps = false;
    int expected = 0;
    for (auto it = strips.lower_bound(place.at(std::numeric_limits<int>::min()));
         it != strips.end() && it->first.display == place.display && it->first.space == place.space; ++it) {
        if (it->first.level != expected || (it->second.isEmpty() && it->first.level != shown)) gaps = true;
        ++expected;
    }
    if (!gaps) return;
    std::vector<LevelEntry> entries;
    int index = 0;
    for (const auto& key : levels(place)) {
        auto it = strips.find(key);
        if (key.level == shown) index = static_cast<int>(entries.size());
        entries.push_back({key, it == strips.end() ? Strip{} : it->second});
    }
    const bool wasActive = activeKey && *activeKey == place.at(shown);
    arrange(place, entries, index);
    if (wasActive) activeKey = place.at(shownLevel(place));
}

} // namespace varandel
