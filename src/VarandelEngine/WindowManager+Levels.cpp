#include "VarandelCore/Parking.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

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
    // Temporary: the levels are not renumbered (arrange) before the level is shown, and the
    // Overview is only asked to close.
    const StripKey key = on.at(level);
    if (level == 0)
        shownLevels.erase(key.place());
    else
        shownLevels[key.place()] = level;
    activeKey = key;
    overlays->closeOverview();
    relayout(levels(key), false, ScrollPolicy::reveal, true, false);
    if (focusIt) {
        auto it = strips.find(key);
        if (it != strips.end())
            if (auto window = it->second.focusedWindow()) focus().request(*window, true);
    }
    overlays->showLevels(key);
    announceStrip(key);
}

void WindowManager::arrange(const std::string&, SpaceID, int) {
    // Temporary: levels keep their numbers; empty levels between others are not closed up.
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
        // Past the last level: a new one after the current, only when the current has windows.
        auto it = strips.find(*key);
        if (it == strips.end() || it->second.isEmpty()) return;
        show(all.back().level + 1, *key, true);
        return;
    }
    show(all[static_cast<std::size_t>(target)].level, *key, true);
}

void WindowManager::moveColumnToStrip(int) {
    // Temporary: columns cannot be moved to another level yet.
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
