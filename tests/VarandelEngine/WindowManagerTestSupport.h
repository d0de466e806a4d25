#pragma once

#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "VarandelEngine/EngineTestSupport.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varandel::wmtest {

// A window manager over the in-memory platform, with its callbacks recorded.
struct Engine : enginetest::EngineRig {
    int changes = 0;
    std::vector<std::string> spoken;

    explicit Engine(Config config = Config{}, std::optional<std::filesystem::path> sessionFile = std::nullopt)
        : EngineRig(std::move(sessionFile)) {
        createManager(std::move(config));
        wm->onChange = [this] { ++changes; };
        wm->onAnnounce = [this](const std::string& text) { spoken.push_back(text); };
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
