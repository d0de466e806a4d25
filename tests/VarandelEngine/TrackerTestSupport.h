#pragma once

#include "BrevantCore/Log.h"
#include "Host/Foundation/UserDefaults.h"
#include "VarandelEngine/EngineTestSupport.h"
#include "VarandelEngine/WindowTracker.h"
#include "Json/Json.h"

#include <memory>
#include <string>
#include <vector>

namespace varandel::trackertest {

using enginetest::CountingDesk;
using enginetest::FixedWallClock;
using enginetest::kMain;
using enginetest::LogCapture;

// A window manager over the in-memory platform whose desktop counts questions. One display,
// "main" (1440 x 900 with a 25-point bar), unless the test sets others before starting.
struct Rig : enginetest::EngineRig {
    std::shared_ptr<CountingDesk> desk;

    explicit Rig(Config config = Config{}) {
        desk = std::make_shared<CountingDesk>(platform.scheduler);
        platform.useSystem(desk);
        desk->setDisplays({TestPlatform::mainDisplay()});
        createManager(std::move(config));
    }

    WindowTracker& tracker() { return wm->tracker(); }

    std::vector<Rect> setFrames(WindowID id) const {
        std::vector<Rect> out;
        for (const auto& r : desk->requests("setFrame"))
            if (r.window == id && r.frame) out.push_back(*r.frame);
        return out;
    }
    int requestsFor(const std::string& what, ProcessID pid) const {
        int n = 0;
        for (const auto& r : desk->requests(what))
            if (r.pid == pid) ++n;
        return n;
    }
};

// The JSON stored under a key, or null when nothing (or bytes) is stored.
inline json::Value stored(const host::UserDefaults& defaults, const std::string& key) {
    return defaults.value(key).value_or(json::Value());
}

} // namespace varandel::trackertest
