#include "VarandelCore/Parking.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace varandel {

namespace {

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(const std::string& text) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), space);
    auto end = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return begin < end ? std::string(begin, end) : std::string();
}

} // namespace

std::vector<StripKey> WindowManager::levels(const StripKey& key) const {
    const StripKey place = key.place();
    std::set<int> found;
    for (auto it = strips.lower_bound(StripKey{place.display, place.space, std::numeric_limits<int>::min()});
         it != strips.end() && it->first.display == place.display && it->first.space == place.space; ++it)
        if (!it->second.isEmpty()) found.insert(it->first.level);
    found.insert(shownLevel(place));
    std::vector<StripKey> keys;
    keys.reserve(found.size());
    for (int level : found)
        keys.push_back(place.at(level));
    return keys;
}

void WindowManager::show(int level, const StripKey& on, bool focusIt) {
    const StripKey place = on.place();
    const std::optional<WindowID> leaving = focusedID_;
    std::vector<LevelEntry> entries;
    for (const auto& key : levels(place)) {
        auto it = strips.find(key);
        entries.push_back({key, it == strips.end() ? Strip{} : it->second});
    }
    int shown = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (entries[i].from && entries[i].from->level == level) {
            shown = i;
            break;
        }
    if (shown < 0) {
        // A level that does not exist yet is always made at the bottom, whatever number was asked.
        entries.push_back({std::nullopt, Strip{}});
        shown = static_cast<int>(entries.size()) - 1;
    }
    arrange(place, entries, shown);
    reveal(place, leaving, focusIt);
}

void WindowManager::arrange(const StripKey& placeKey, const std::vector<LevelEntry>& entries, int shown) {
    const StripKey place = placeKey.place();
    auto onPlace = [&place](const StripKey& key) {
        return key.display == place.display && key.space == place.space;
    };

    // Empty levels go, except the one being shown; the rest are numbered densely in the given order.
    std::vector<const LevelEntry*> kept;
    int newShown = 0;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (i != shown && entries[i].strip.isEmpty()) continue;
        if (i == shown) newShown = static_cast<int>(kept.size());
        kept.push_back(&entries[i]);
    }

    std::map<StripKey, int> movedTo;
    std::vector<std::optional<std::vector<Strip>>> undos(kept.size()), redos(kept.size());
    for (int n = 0; n < static_cast<int>(kept.size()); ++n) {
        const auto& from = kept[static_cast<std::size_t>(n)]->from;
        if (!from) continue;
        movedTo[*from] = n;
        if (auto u = undoStack.find(*from); u != undoStack.end())
            undos[static_cast<std::size_t>(n)] = u->second;
        if (auto r = redoStack.find(*from); r != redoStack.end())
            redos[static_cast<std::size_t>(n)] = r->second;
    }

    // Windows set apart from the strips (floating, minimized, full screen, hidden) follow by their
    // old key, read before any tiled window is re-keyed.
    std::vector<std::pair<std::shared_ptr<ManagedWindow>, StripKey>> apart;
    for (const auto& [id, window] : windows)
        if (window->state != ManagedWindow::State::tiled && window->key && onPlace(*window->key))
            apart.emplace_back(window, *window->key);

    // Every key of the place goes, histories included: a history left under a number that a
    // different strip takes later would undo that strip into someone else's windows.
    std::erase_if(strips, [&](const auto& item) { return onPlace(item.first); });
    std::erase_if(undoStack, [&](const auto& item) { return onPlace(item.first); });
    std::erase_if(redoStack, [&](const auto& item) { return onPlace(item.first); });

    for (int n = 0; n < static_cast<int>(kept.size()); ++n) {
        const StripKey key = place.at(n);
        const Strip& strip = kept[static_cast<std::size_t>(n)]->strip;
        strips[key] = strip;
        if (undos[static_cast<std::size_t>(n)])
            undoStack[key] = std::move(*undos[static_cast<std::size_t>(n)]);
        if (redos[static_cast<std::size_t>(n)])
            redoStack[key] = std::move(*redos[static_cast<std::size_t>(n)]);
        for (WindowID id : strip.windows())
            if (auto w = windows.find(id); w != windows.end()) w->second->key = key;
    }
    for (auto& [window, oldKey] : apart) {
        auto moved = movedTo.find(oldKey);
        window->key = place.at(moved != movedTo.end() ? moved->second : newShown);
    }

    shownLevels[place] = newShown;
    for (int n = 0; n < static_cast<int>(kept.size()); ++n)
        session().seen.insert(place.at(n));
}

void WindowManager::reveal(const StripKey& placeKey, std::optional<WindowID> leaving, bool focusIt) {
    const StripKey place = placeKey.place();
    const StripKey shown = place.at(shownLevel(place));
    activeKey = shown;
    EngineLog::layout()([&] {
        return "showing strip " + std::to_string(shown.level + 1) + " of " +
               std::to_string(levels(place).size());
    });
    // An open Overview settles focus as it closes, against the level shown now.
    overlays->closeOverview();

    std::vector<StripKey> keys;
    for (const auto& [key, strip] : strips)
        if (key.display == place.display && key.space == place.space) keys.push_back(key);
    relayout(keys, false, ScrollPolicy::reveal, true, false);

    std::optional<WindowID> target;
    if (auto it = strips.find(shown); it != strips.end()) target = it->second.focusedWindow();
    if (target) {
        focus().heldBack.reset();
        if (focusIt && !overlays->timelinePinned()) focus().request(*target, true);
    } else {
        // Nothing to focus here: the window focused before stays where it was and must not pull
        // focus back to its hidden level when its app reports it again.
        focus().heldBack = leaving;
        setFocusedID(std::nullopt);
        overlays->refresh();
    }
    overlays->showLevels(shown);
    announceStrip(shown);
}

void WindowManager::settleFocus() {
    if (!focusedID_) return;
    auto it = windows.find(*focusedID_);
    if (it == windows.end()) return;
    const ManagedWindow& window = *it->second;
    if (!window.key || window.state != ManagedWindow::State::tiled) return;
    if (isActive(*window.key) || !isOnShownSpace(*window.key)) return;
    const StripKey shown = window.key->place().at(shownLevel(*window.key));
    if (auto s = strips.find(shown); s != strips.end())
        if (auto target = s->second.focusedWindow()) {
            focus().request(*target, false);
            return;
        }
    focus().heldBack = focusedID_;
    setFocusedID(std::nullopt);
    overlays->refresh();
}

void WindowManager::overlayClosed() {
    if (running) settleFocus();
}

void WindowManager::goToStrip(int by) {
    auto key = workingKey();
    if (!key) return;
    const std::vector<StripKey> all = levels(*key);
    auto at = std::find(all.begin(), all.end(), *key);
    if (at == all.end()) return;
    const long target = static_cast<long>(at - all.begin()) + by;
    if (target < 0) return;
    if (target >= static_cast<long>(all.size())) {
        // Past the last level: the level right below, made when needed, and only from a strip
        // with windows, so stepping down from an empty bottom level makes nothing more.
        auto it = strips.find(*key);
        if (it == strips.end() || it->second.isEmpty()) return;
        show(key->level + 1, *key, true);
        return;
    }
    show(all[static_cast<std::size_t>(target)].level, *key, true);
}

void WindowManager::moveColumnToStrip(int by) {
    auto key = currentKey();
    if (!key) return;
    auto current = strips.find(*key);
    if (current == strips.end() || !current->second.focusedColumn()) return;
    const Column column = *current->second.focusedColumn();
    const bool several = current->second.count() >= 2;
    const std::optional<WindowID> leaving = focusedID_;

    const StripKey place = key->place();
    std::vector<LevelEntry> entries;
    for (const auto& k : levels(place)) {
        auto it = strips.find(k);
        entries.push_back({k, it == strips.end() ? Strip{} : it->second});
    }
    int i = -1;
    for (int n = 0; n < static_cast<int>(entries.size()); ++n)
        if (entries[static_cast<std::size_t>(n)].from == *key) i = n;
    if (i < 0) return;

    int t = i + by;
    if (t < 0) {
        // A new level on top only for a column that leaves others behind; a lone column would just
        // renumber the same strip.
        if (!several) return;
        entries.insert(entries.begin(), LevelEntry{std::nullopt, Strip{}});
        t = 0;
        ++i;
    } else if (t >= static_cast<int>(entries.size())) {
        if (!several) return;
        entries.push_back({std::nullopt, Strip{}});
        t = static_cast<int>(entries.size()) - 1;
    }

    EngineLog::layout()(std::string("column moved to the strip ") + (by < 0 ? "above" : "below"));
    Strip& source = entries[static_cast<std::size_t>(i)].strip;
    for (WindowID id : column.windows)
        source.remove(id);
    entries[static_cast<std::size_t>(t)].strip.insertColumn(column, std::nullopt, true);
    arrange(place, entries, t);
    reveal(place, leaving, true);
}

std::optional<StripKey> WindowManager::stripKeyNamed(const std::string& name, const StripKey& on,
                                                     bool creating) {
    const std::string wanted = folded(trimmed(name));
    if (wanted.empty()) return std::nullopt;
    const StripKey place = on.place();
    int highest = shownLevel(place);
    for (const auto& [key, strip] : strips) {
        if (key.display != place.display || key.space != place.space) continue;
        highest = std::max(highest, key.level);
        if (strip.name && folded(*strip.name) == wanted) return key;
    }
    if (!creating) return std::nullopt;
    StripKey made = place.at(highest + 1);
    Strip strip;
    strip.name = trimmed(name);
    strips[made] = std::move(strip);
    // Made empty for a window about to arrive: the saved session must not fill it first.
    session().seen.insert(made);
    EngineLog::layout()([&] { return "made a strip named " + trimmed(name); });
    return made;
}

void WindowManager::name(const StripKey& key, const std::optional<std::string>& newName) {
    std::optional<std::string> clean;
    if (newName) {
        std::string t = trimmed(*newName);
        if (!t.empty()) clean = std::move(t);
    }
    auto it = strips.find(key);
    if (it == strips.end()) {
        if (!clean) return;
        it = strips.emplace(key, Strip{}).first;
    }
    it->second.name = clean;
    EngineLog::layout()([&] {
        return clean ? "strip " + std::to_string(key.level + 1) + " named " + *clean
                     : "strip " + std::to_string(key.level + 1) + " unnamed";
    });
    session().scheduleSave();
}

std::optional<Rect> WindowManager::parkedFrame(WindowID id, const Display& on) const {
    std::optional<Rect> frame = animator->target(id);
    if (!frame) frame = writer->appliedFrame(id);
    if (!frame) return std::nullopt;
    std::vector<Rect> others;
    for (const auto& d : displays)
        if (d.uuid != on.uuid) others.push_back(d.frame);
    const auto side = frame->midX() < on.frame.midX() ? Parking::Side::left : Parking::Side::right;
    return Parking::park(*frame, side, on.frame, others);
}

void WindowManager::stripLostWindows(const StripKey& key) {
    if (isActive(key)) focus().holdNextUntil = scheduler->now() + 1.0;
}

} // namespace varandel
