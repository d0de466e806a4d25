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

// One Unicode scalar from UTF-8 at `i`, which moves past it; a byte that starts no valid sequence
// stands for itself, so damaged text still compares and trims predictably.
char32_t nextScalar(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length <= 1 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return lead;
    }
    char32_t value = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next >> 6) != 0x2) {
            ++i;
            return lead;
        }
        value = (value << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return value;
}

// Whitespace and line breaks, Unicode's as well as ASCII's.
bool isBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Lower case of the scripts names are commonly written in, the same on every machine whatever
// its locale: Latin (with Latin-1 and Extended-A), Greek and Cyrillic.
char32_t lowered(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c == 0x130) return 'i';
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

std::u32string folded(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();)
        out.push_back(lowered(nextScalar(text, i)));
    return out;
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0, end = 0;
    bool any = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        if (isBlank(nextScalar(text, i))) continue;
        if (!any) begin = at;
        any = true;
        end = i;
    }
    return any ? std::string(text.substr(begin, end - begin)) : std::string();
}

// A name that is blank, like no name, means none.
std::optional<std::string> cleanName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    std::string t = trimmed(*name);
    if (t.empty()) return std::nullopt;
    return t;
}

// The levels of a place as a rebuild takes them: each listed level with its strip (a new empty
// strip where the table has none), top first.
std::vector<WindowManager::LevelEntry> entriesOf(const WindowManager& m, const StripKey& place) {
    std::vector<WindowManager::LevelEntry> entries;
    for (const auto& key : m.levels(place)) {
        auto it = m.strips.find(key);
        entries.push_back({key, it == m.strips.end() ? Strip{} : it->second});
    }
    return entries;
}

int indexFrom(const std::vector<WindowManager::LevelEntry>& entries, const StripKey& key) {
    for (int n = 0; n < static_cast<int>(entries.size()); ++n)
        if (entries[static_cast<std::size_t>(n)].from == key) return n;
    return -1;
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
    std::vector<LevelEntry> entries = entriesOf(*this, place);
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
    std::vector<LevelEntry> entries = entriesOf(*this, place);
    int i = indexFrom(entries, *key);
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

void WindowManager::goToStripAt(int index, const StripKey& on) {
    if (!running) return;
    const std::vector<StripKey> all = levels(on);
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    const StripKey& target = all[static_cast<std::size_t>(index)];
    // Already in front: not even the levels view comes up again.
    if (isActive(target)) return;
    show(target.level, on, true);
}

void WindowManager::sendToStrip(WindowID id, int index) {
    if (!running) return;
    auto found = windows.find(id);
    if (found == windows.end()) return;
    const ManagedWindow& window = *found->second;
    if (window.state != ManagedWindow::State::tiled || !window.key) return;
    const StripKey from = *window.key;
    auto own = strips.find(from);
    if (own == strips.end()) return;
    const auto location = own->second.locate(id);
    if (!location) return;

    const StripKey place = from.place();
    const int shownNow = shownLevel(place);
    std::vector<LevelEntry> entries = entriesOf(*this, place);
    int i = indexFrom(entries, from);
    if (i < 0) return;
    int s = 0;
    for (int n = 0; n < static_cast<int>(entries.size()); ++n)
        if (entries[static_cast<std::size_t>(n)].from &&
            entries[static_cast<std::size_t>(n)].from->level == shownNow) {
            s = n;
            break;
        }

    int target = 0;
    if (index < 0) {
        entries.insert(entries.begin(), LevelEntry{std::nullopt, Strip{}});
        target = 0;
        ++i;
        ++s;
    } else if (index >= static_cast<int>(entries.size())) {
        target = static_cast<int>(entries.size());
        entries.push_back({std::nullopt, Strip{}});
    } else {
        target = index;
        if (target == i) return;
    }

    EngineLog::layout()([&] {
        return window.appName + "#" + std::to_string(id) + " sent to strip " + std::to_string(target + 1) +
               " of " + std::to_string(entries.size());
    });
    Strip& source = entries[static_cast<std::size_t>(i)].strip;
    const double width = source.columns[static_cast<std::size_t>(location->column)].width;
    source.remove(id);
    // Alone and untabbed, at its old column's width, without taking the target strip's focus.
    entries[static_cast<std::size_t>(target)].strip.insertColumn(Column({id}, width), std::nullopt, false);

    const bool wasFocused = focusedID_ == id;
    arrange(place, entries, s);

    std::vector<StripKey> keys;
    for (const auto& [key, strip] : strips)
        if (key.display == place.display && key.space == place.space) keys.push_back(key);
    relayout(keys, true, ScrollPolicy::clamp, true, false);
    if (wasFocused && !overlays->overviewOpen() && !overlays->timelinePinned()) settleFocus();
}

void WindowManager::sendToStripBy(WindowID id, int by) {
    auto found = windows.find(id);
    if (found == windows.end() || !found->second->key) return;
    const StripKey key = *found->second->key;
    const std::vector<StripKey> all = levels(key);
    auto at = std::find(all.begin(), all.end(), key);
    if (at == all.end()) return;
    sendToStrip(id, static_cast<int>(at - all.begin()) + by);
}

// ---- Named strips -----------------------------------------------------------------------------

void WindowManager::name(const StripKey& key, const std::optional<std::string>& newName) {
    if (!running) return;
    const std::optional<std::string> clean = cleanName(newName);
    // A level that has no strip yet gets an empty one, named or not: the level a person just named
    // or unnamed is there to be shown and filled.
    strips[key].name = clean;
    EngineLog::layout()(clean ? "strip named " + *clean : std::string("strip's name taken away"));
    session().scheduleSave();
    overlays->refresh();
}

void WindowManager::nameStripHere(const std::optional<std::string>& newName) {
    auto key = workingKey();
    if (!key) return;
    name(*key, newName);
    overlays->showLevels(*key);
}

std::optional<StripKey> WindowManager::stripKeyNamed(const std::string& text, const StripKey& on,
                                                     bool creating) {
    const std::string clean = trimmed(text);
    if (clean.empty()) return std::nullopt;
    const std::u32string wanted = folded(clean);
    // Only levels a person can reach: those with windows and the shown one.
    const std::vector<StripKey> all = levels(on);
    for (const auto& key : all) {
        auto it = strips.find(key);
        if (it != strips.end() && it->second.name && folded(*it->second.name) == wanted) return key;
    }
    if (!creating) return std::nullopt;
    const StripKey made = all.back().at(all.back().level + 1);
    Strip strip;
    strip.name = clean;
    strips[made] = std::move(strip);
    // Whatever stood under this number before (an empty level and its past) is not the new strip's.
    undoStack.erase(made);
    redoStack.erase(made);
    // Made empty for a window about to arrive: the saved session must not fill it first.
    session().seen.insert(made);
    EngineLog::layout()("made a strip named " + clean);
    return made;
}

void WindowManager::goToStripNamed(const std::string& text) {
    if (!running) return;
    auto key = workingKey();
    if (!key) return;
    auto found = stripKeyNamed(text, *key, false);
    if (found && *found == *key) {
        overlays->showLevels(*key);
        return;
    }
    if (found) {
        show(found->level, *found, true);
        return;
    }
    const std::string clean = trimmed(text);
    if (clean.empty()) return;
    show(levels(*key).back().level + 1, *key, true);
    for (const auto& shown : activeKeys())
        if (shown.display == key->display && shown.space == key->space) {
            name(shown, clean);
            return;
        }
}

} // namespace varandel
