#pragma once

#include "Host/Foundation/UserDefaults.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/support/TestPlatform.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::wmtest {

// A window manager over the in-memory platform, with its callbacks recorded.
struct Engine {
    TestPlatform platform;
    std::shared_ptr<host::InMemoryDefaults> defaults = std::make_shared<host::InMemoryDefaults>();
    std::shared_ptr<SessionStore> store;
    std::shared_ptr<WindowManager> wm;
    int changes = 0;
    std::vector<std::string> spoken;

    explicit Engine(Config config = Config{},
                    std::optional<std::filesystem::path> sessionFile = std::nullopt) {
        store = SessionStore::create(std::move(sessionFile), platform.scheduler);
        wm = WindowManager::create(std::move(config), platform.system, platform.writer, platform.input,
                                   platform.scheduler, platform.overlays, store, defaults);
        wm->onChange = [this] { ++changes; };
        wm->onAnnounce = [this](const std::string& text) { spoken.push_back(text); };
    }

    TestWindowSystem& system() { return *platform.system; }
    TestFrameWriter& writer() { return *platform.writer; }
    TestInputSource& input() { return *platform.input; }
    TestOverlays& overlays() { return *platform.overlays; }

    // Starts tiling and lets discovery and the first layout finish.
    void startAndSettle() {
        wm->start();
        platform.advance(2.0);
    }

    const Strip& strip(const StripKey& key) const { return wm->strips.at(key); }

    // The last frame the engine wrote for a window.
    std::optional<Rect> written(WindowID id) const {
        auto last = platform.writer->lastCall(id);
        if (!last) return std::nullopt;
        return last->frame;
    }
};

// Where the layout arithmetic and parking put every window of a strip shown on a display, with
// nothing reserved at the bottom: what the manager is expected to write.
inline std::map<WindowID, Rect> expectedFrames(const Strip& strip, const Display& display,
                                               const std::vector<Display>& all, const Config& config,
                                               const PointsByWindow& minWidths = {},
                                               const PointsByWindow& heights = {}) {
    std::vector<Rect> others;
    for (const auto& d : all)
        if (d.uuid != display.uuid) others.push_back(d.frame);
    std::map<WindowID, Rect> frames;
    for (const auto& p : Layout::placements(strip, display.visible, config.layout(), minWidths, heights))
        frames[p.id] = p.hiddenTab ? Parking::park(p.frame, Parking::Side::right, display.frame, others)
                                   : Parking::resolve(p.frame, display.frame, others);
    return frames;
}

inline Column column(std::vector<WindowID> ids, double width, bool tabbed = false) {
    return Column(std::move(ids), width, tabbed);
}

} // namespace varandel::wmtest
