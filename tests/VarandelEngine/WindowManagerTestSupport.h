/*
 * Builds the manager in the constructor and hooks its change and announcement callbacks, so a test
 * can act on it and then read the results from changes and spoken.
 */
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
        // createManager has to run first, as it provides wm. The callbacks hold this engine's
        // address, so it must stay where it was built.
        wm->onChange = [this] { ++changes; };
        wm->onAnnounce = [this](const std::string& text) { spoken.push_back(text); };
    }
};

inline Column column(std::vector<WindowID> ids, double width, bool tabbed = false) {
    return Column(std::move(ids), width, tabbed);
}

} // namespace varandel::wmtest
