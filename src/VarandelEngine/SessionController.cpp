#include "VarandelEngine/SessionController.h"

#include "Host/Foundation/WallClock.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>

namespace varandel {

SessionController::SessionController(WindowManager& manager, std::shared_ptr<SessionStore> store)
    : store(std::move(store)), manager(manager) {}

void SessionController::begin() {
    const double now = host::WallClock::now();
    SavedSession read = store ? store->load() : SavedSession{};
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
        return self->session().snapshot();
    });
}

SavedStrip SessionController::save(const StripKey& key, const Strip& strip, double now) const {
    SavedStrip saved;
    saved.display = key.display;
    saved.space = key.space;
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
    SavedSetup current;
    for (const auto& display : manager.displays) {
        StripKey place{display.uuid, manager.spaceOf(display.uuid), 0};
        for (const auto& key : manager.levels(place)) {
            auto it = manager.strips.find(key);
            if (it != manager.strips.end() && !it->second.isEmpty())
                current.strips.push_back(save(key, it->second, now));
        }
        current.displays.push_back(display.uuid);
    }
    std::sort(current.displays.begin(), current.displays.end());
    current.seen = now;
    for (const auto& strip : unseen)
        if (!live.count(keyOf(strip))) result.strips.push_back(strip);
    result.setups.push_back(current);
    for (const auto& setup : setups)
        if (setup.displays != current.displays) result.setups.push_back(setup);
    return result;
}

void SessionController::restoreNewStrips() {
    // Temporary: new strips are only marked as offered; saved layouts are not matched and rebuilt
    // yet, so windows keep the order they were found in. Saved strips stay in `unseen` and are
    // written back with every save, so nothing saved is lost meanwhile.
    for (const auto& [key, strip] : manager.strips)
        if (!strip.isEmpty()) seen.insert(key);
}

void SessionController::rememberSetup(const std::vector<Display>&, const std::map<std::string, SpaceID>&) {
    // Temporary: display setups are not remembered when displays change.
}

void SessionController::restoreSetup(const std::vector<Display>&) {
    // Temporary: windows are not put back when a remembered set of displays returns.
}

std::optional<std::map<StripKey, Strip>>
SessionController::split(const Strip&, const StripKey&, const SessionMatches&, const SavedSession&) const {
    // Temporary: restored strips are never spread over several levels.
    return std::nullopt;
}

} // namespace varandel
