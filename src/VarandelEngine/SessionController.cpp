/*
 * Carries strip layouts from one run to the next and from one display arrangement to another.
 * Loading fills two pools: saved strips waiting for a live match, and arrangements keyed by their
 * set of displays. Restoring matches live windows against a pool, moves them between the manager's
 * strips where needed and rebuilds those strips. A snapshot joins the live strips with what is
 * left in both pools, so saved layouts not yet used survive the next write. Loading therefore has
 * to come before restoring, and the final save before the pools are emptied.
 */
#include "VarandelEngine/SessionController.h"

#include "Host/Foundation/WallClock.h"
#include "VarandelCore/SessionFile.h"
#include "VarandelCore/SessionRestore.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>

namespace varandel {

SessionController::SessionController(WindowManager& manager, std::shared_ptr<SessionStore> store)
    : store(std::move(store)), manager(manager) {}

void SessionController::begin() {
    const double now = host::WallClock::now();
    SavedSession read = store ? store->load() : SavedSession{};
    // A record without a time stamp counts as young; one exactly at the maximum age is dropped.
    auto young = [now](const std::optional<SessionDate>& seenAt, double maxAge) {
        return !seenAt || now - *seenAt < maxAge;
    };
    unseen.clear();
    for (auto& strip : read.strips)
        if (young(strip.seen, stripMaxAge)) unseen.push_back(std::move(strip));
    setups.clear();
    for (auto& setup : read.setups)
        if (young(setup.seen, setupMaxAge)) setups.push_back(std::move(setup));
    seen.clear();
}

void SessionController::end() {
    // The snapshot reads the pools cleared below, so it must be taken first; otherwise unclaimed
    // strips and other arrangements would be lost from the file.
    if (store) store->saveNow(snapshot());
    unseen.clear();
    seen.clear();
    setups.clear();
}

void SessionController::scheduleSave() {
    if (!store) return;
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    store->scheduleSave([weak]() -> std::optional<SavedSession> {
        // A save that comes due after the manager is gone writes nothing rather than an empty file.
        auto self = weak.lock();
        if (!self) return std::nullopt;
        // Goes through the manager instead of capturing this controller, whose lifetime the
        // waiting work does not extend.
        return self->session().snapshot();
    });
}

SavedStrip SessionController::save(const StripKey& key, const Strip& strip, double now) const {
    SavedStrip saved;
    saved.display = key.display;
    saved.space = key.space;
    // Level 0 is left unset; levelOrZero() supplies it when the strip is read back.
    if (key.level != 0) saved.level = key.level;
    saved.name = strip.name;
    for (const auto& column : strip.columns) {
        SavedColumn out;
        out.width = column.width;
        out.tabbed = column.tabbed;
        out.weights = column.weights;
        for (WindowID id : column.windows) {
            SavedWindow w;
            w.id = id;
            // A window the manager has no record of is saved with its id alone, so its place in
            // the column is kept.
            if (auto it = manager.windows.find(id); it != manager.windows.end()) {
                w.bundleID = it->second->bundleID;
                w.title = it->second->title;
            }
            out.windows.push_back(std::move(w));
        }
        saved.columns.push_back(std::move(out));
    }
    saved.seen = now;
    return saved;
}

SavedSession SessionController::snapshot() const {
    const double now = host::WallClock::now();
    SavedSession result;
    std::set<StripKey> live;
    for (const auto& [key, strip] : manager.strips) {
        if (strip.isEmpty()) continue;
        result.strips.push_back(save(key, strip, now));
        live.insert(key);
    }
    const SavedSetup current =
        setupOf(manager.displays, savedLevels(manager.displays, manager.currentSpace, now), now);
    // A live strip replaces the saved one at the same place. With saved strips on levels 0 and 1
    // and a live one on level 0, only the saved level 1 is carried over.
    for (const auto& strip : unseen)
        if (!live.count(keyOf(strip))) result.strips.push_back(strip);
    result.setups.push_back(current);
    // The arrangement just built stands in for any older one with the same displays, so each
    // combination is written from its newest state.
    for (const auto& setup : setups)
        if (setup.displays != current.displays) result.setups.push_back(setup);
    return result;
}

void SessionController::restoreNewStrips() {
    std::vector<StripKey> fresh;
    for (const auto& [key, strip] : manager.strips)
        if (!strip.isEmpty() && !seen.count(key)) fresh.push_back(key);
    if (fresh.empty()) return;
    // Marked before anything is matched: a strip gets one chance per run, and later changes by the
    // user are not reshaped again.
    seen.insert(fresh.begin(), fresh.end());
    if (unseen.empty()) return;

    std::vector<LiveWindow> live;
    for (const auto& key : fresh)
        for (WindowID id : manager.strips.at(key).windows())
            if (auto it = manager.windows.find(id); it != manager.windows.end())
                live.push_back(LiveWindow{id, it->second->bundleID, it->second->title});
    // A copy of the pool in the same order. The indices in the matches refer to it, and they fit
    // the pool as well because that is not changed until the end.
    const SavedSession saved{unseen, {}};
    const SessionMatches matches = SessionRestore::match(live, saved);

    std::set<int> used;
    std::set<StripKey> placed;
    for (const auto& key : fresh) {
        auto current = manager.strips.find(key);
        if (current == manager.strips.end()) continue;
        // Copied, because the entry in the map may be erased or overwritten below while its parts
        // are being placed.
        const Strip strip = current->second;
        std::map<StripKey, Strip> parts;
        if (auto spread = split(strip, key, matches, saved)) {
            parts = std::move(*spread);
            // The strip sat on a level the spread does not use: its windows all live elsewhere now.
            if (!parts.count(key)) manager.strips.erase(key);
        } else {
            parts.emplace(key, strip);
        }
        for (auto& [partKey, part] : parts) {
            placed.insert(partKey);
            // Parts can land on levels that were not in the fresh list; without this the next call
            // would take them for new strips.
            seen.insert(partKey);
            const std::vector<WindowID> ids = part.windows();
            // Each window's own key has to follow its strip, since other code finds the strip
            // through it.
            for (WindowID id : ids)
                if (auto it = manager.windows.find(id); it != manager.windows.end())
                    it->second->key = partKey;
            // Asked again for each part, since after a spread every level can have a different
            // saved strip behind it.
            const auto dominant = SessionRestore::dominantStrip(ids, matches, saved);
            if (!dominant) {
                manager.strips[partKey] = std::move(part);
                continue;
            }
            used.insert(*dominant);
            Strip rebuilt = SessionRestore::rebuild(part, matches, saved);
            rebuilt.name = saved.strips[static_cast<std::size_t>(*dominant)].name;
            manager.strips[partKey] = std::move(rebuilt);
            EngineLog::layout()(
                [&] { return "restored " + std::to_string(ids.size()) + " windows' saved layout"; });
        }
    }

    std::vector<SavedStrip> left;
    // Drops a saved strip once it has shaped a live one or its place has been filled. The rest
    // wait for windows that appear later, and are still written by snapshots.
    for (std::size_t i = 0; i < unseen.size(); ++i)
        if (!used.count(static_cast<int>(i)) && !placed.count(keyOf(unseen[i])))
            left.push_back(std::move(unseen[i]));
    unseen = std::move(left);
}

SavedSetup SessionController::setupOf(const std::vector<Display>& displays, std::vector<SavedStrip> strips,
                                      double now) {
    SavedSetup setup;
    for (const auto& display : displays)
        setup.displays.push_back(display.uuid);
    // Sorted so that the order in which displays are reported does not matter: B, A and A, B are
    // the same combination.
    std::sort(setup.displays.begin(), setup.displays.end());
    setup.strips = std::move(strips);
    setup.seen = now;
    return setup;
}

std::vector<SavedStrip> SessionController::savedLevels(const std::vector<Display>& displays,
                                                       const std::map<std::string, SpaceID>& spaces,
                                                       double now) const {
    std::vector<SavedStrip> saved;
    for (const auto& display : displays) {
        auto space = spaces.find(display.uuid);
        // Level 0 merely names the display and Space here; the manager then lists the levels that
        // exist there.
        const StripKey place{display.uuid, space == spaces.end() ? 0 : space->second, 0};
        for (const auto& key : manager.levels(place)) {
            auto it = manager.strips.find(key);
            if (it != manager.strips.end() && !it->second.isEmpty())
                saved.push_back(save(key, it->second, now));
        }
    }
    return saved;
}

// The arguments only say which places to read, while the strips come from the manager as they
// stand now. Call it before windows are moved away from the old arrangement, or the moved state is
// what gets remembered.
void SessionController::rememberSetup(const std::vector<Display>& displays,
                                      const std::map<std::string, SpaceID>& spaces) {
    const double now = host::WallClock::now();
    SavedSetup setup = setupOf(displays, savedLevels(displays, spaces, now), now);
    // Removing the old entry before adding the new one keeps one arrangement per combination,
    // which lets restoring stop at the first hit.
    std::erase_if(setups, [&](const SavedSetup& old) { return old.displays == setup.displays; });
    setups.push_back(std::move(setup));
}

void SessionController::restoreSetup(const std::vector<Display>& displays) {
    std::vector<std::string> uuids;
    for (const auto& display : displays)
        uuids.push_back(display.uuid);
    // Must be sorted the same way as in setupOf, or the comparison below would miss.
    std::sort(uuids.begin(), uuids.end());
    auto found =
        std::find_if(setups.begin(), setups.end(), [&](const SavedSetup& s) { return s.displays == uuids; });
    if (found == setups.end()) return;

    SavedSession saved;
    for (const auto& strip : found->strips)
        if (std::find(uuids.begin(), uuids.end(), strip.display) != uuids.end())
            saved.strips.push_back(strip);

    // Only tiled windows on a shown Space take part. The list is fixed before any window moves, so
    // changing keys below does not alter who is considered.
    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    std::vector<LiveWindow> live;
    for (const auto& [id, window] : manager.windows) {
        if (window->state != ManagedWindow::State::tiled || !window->key ||
            !manager.isOnShownSpace(*window->key))
            continue;
        candidates.push_back(window);
        live.push_back(LiveWindow{id, window->bundleID, window->title});
    }
    const SessionMatches matches = SessionRestore::match(live, saved);

    std::set<StripKey> touched;
    std::map<StripKey, std::string> names; // the names the strips had in this arrangement
    for (int i = 0; i < static_cast<int>(saved.strips.size()); ++i) {
        const SavedStrip& savedStrip = saved.strips[static_cast<std::size_t>(i)];
        const auto display = manager.display(savedStrip.display);
        // A display the user asked to leave alone is never laid out: windows sent there would be lost.
        if (!display || manager.isDisabled(*display)) continue;
        // The display's current Space, whatever Space the strip was saved on.
        const StripKey target = manager.keyOn(*display).at(savedStrip.levelOrZero());
        for (const auto& window : candidates) {
            auto match = matches.find(window->id);
            // The match holds an index into saved.strips, so the loop counts by index and skips
            // displays without renumbering.
            if (match == matches.end() || match->second.strip != i) continue;
            if (!window->key || *window->key == target) continue;
            auto from = manager.strips.find(*window->key);
            if (from == manager.strips.end()) continue;
            const auto location = from->second.locate(window->id);
            if (!location) continue;
            // Read before the removal, as the column may disappear along with its window.
            const double width = from->second.columns[static_cast<std::size_t>(location->column)].width;
            manager.removeFromStrip(*window);
            // The strip left behind is reshaped too. Its key has to be noted before the next line
            // overwrites it.
            touched.insert(*window->key);
            window->key = target;
            Strip& joined = manager.strips[target];
            // Appending as a separate column is provisional; the rebuild below gives the strip its
            // saved shape.
            if (!joined.contains(window->id)) joined.insertWindow(window->id, width, joined.count(), false);
        }
        // Noted even when nothing moved, because windows already on the target may still be in
        // another order or grouping.
        touched.insert(target);
        if (savedStrip.name) names[target] = *savedStrip.name;
    }

    // Runs after all moves, so that each strip is rebuilt once, with its full set of windows.
    // Strips emptied by the moves are skipped.
    for (const auto& key : touched) {
        auto it = manager.strips.find(key);
        if (it == manager.strips.end() || it->second.isEmpty()) continue;
        // A strip comes back with the name it had in this arrangement; reshaping takes no other
        // name away, since the user gave it.
        std::optional<std::string> name = it->second.name;
        if (auto kept = names.find(key); kept != names.end()) name = kept->second;
        it->second = SessionRestore::rebuild(it->second, matches, saved);
        it->second.name = std::move(name);
    }

    EngineLog::spaces()([&] {
        std::string names;
        for (const auto& display : displays)
            names += (names.empty() ? "" : ", ") + display.name;
        return "put windows back the way they were with " + names;
    });
}

std::optional<std::map<StripKey, Strip>> SessionController::split(const Strip& strip, const StripKey& key,
                                                                  const SessionMatches& matches,
                                                                  const SavedSession& saved) const {
    // With other levels already present, spreading could put windows into strips that are in use,
    // so the strip is left whole.
    if (manager.levels(key) != std::vector<StripKey>{key}) return std::nullopt;
    const std::vector<WindowID> ids = strip.windows();
    const auto dominant = SessionRestore::dominantStrip(ids, matches, saved);
    if (!dominant) return std::nullopt;
    const SavedStrip& home = saved.strips[static_cast<std::size_t>(*dominant)];

    // The saved level of a window matched into a strip of the dominant strip's display and Space.
    auto savedLevel = [&](WindowID id) -> std::optional<int> {
        auto match = matches.find(id);
        if (match == matches.end()) return std::nullopt;
        const int index = match->second.strip;
        if (index < 0 || index >= static_cast<int>(saved.strips.size())) return std::nullopt;
        const SavedStrip& other = saved.strips[static_cast<std::size_t>(index)];
        // Levels are comparable only within one display and Space; a window matched elsewhere
        // counts as unmatched and goes to level 0.
        if (other.display != home.display || other.space != home.space) return std::nullopt;
        return other.levelOrZero();
    };

    std::set<int> levels;
    for (WindowID id : ids)
        if (auto level = savedLevel(id)) levels.insert(*level);
    if (levels.size() < 2) return std::nullopt;
    std::map<int, int> renumbered;
    // The set runs in ascending order, so the saved levels are closed up without gaps: 1 and 4
    // become 0 and 1.
    for (int level : levels)
        renumbered.emplace(level, static_cast<int>(renumbered.size()));

    std::map<StripKey, Strip> parts;
    for (const auto& column : strip.columns) {
        // Every window must land somewhere, so a width that cannot be used takes a plain one.
        const double width = std::isfinite(column.width) ? column.width : SessionFile::fallbackWidth;
        for (WindowID id : column.windows) {
            const auto level = savedLevel(id);
            Strip& part = parts[key.at(level ? renumbered.at(*level) : 0)];
            part.insertWindow(id, width, part.count(), false);
        }
    }
    return parts;
}

} // namespace varandel
