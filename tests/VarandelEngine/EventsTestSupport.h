#pragma once

#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "VarandelEngine/EngineTestSupport.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/WindowTracker.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel::eventstest {

// Overlays whose Overview answers as the real one does: closing it while it is open reports back
// to the manager before the call returns.
class AnsweringOverlays : public TestOverlays {
  public:
    std::function<void()> onOverviewClosed;
    void closeOverview() override {
        const bool wasOpen = overviewOpen();
        TestOverlays::closeOverview();
        if (wasOpen && onOverviewClosed) onOverviewClosed();
    }
};

using enginetest::CountingDesk;
using enginetest::kMain;
using enginetest::LogCapture;

// One 1440 × 925 display, "main": its visible frame, below a 25-point bar, is 900 points tall.
inline Display tallDisplay() {
    return TestPlatform::display("main", {0, 0, 1440, 925}, 1, "Built-in");
}

// A window manager over the in-memory platform, with an Overview that answers and spoken texts
// recorded.
struct Scene : enginetest::EngineRig {
    std::shared_ptr<CountingDesk> desk;
    // The Overview that answers; the same object as overlays().
    std::shared_ptr<AnsweringOverlays> overlays = std::make_shared<AnsweringOverlays>();
    std::vector<std::string> spoken;

    explicit Scene(Config config = Config{}, std::vector<Display> displays = {tallDisplay()}) {
        desk = std::make_shared<CountingDesk>(platform.scheduler);
        platform.useSystem(desk);
        platform.overlays = overlays;
        desk->setDisplays(std::move(displays));
        createManager(std::move(config));
        wm->onAnnounce = [this](const std::string& text) { spoken.push_back(text); };
        std::weak_ptr<WindowManager> weak = wm;
        overlays->onOverviewClosed = [weak] {
            if (auto m = weak.lock()) m->overlayClosed();
        };
    }

    FocusController& focus() { return wm->focus(); }

    // Adds an editor (pid 10) of `count` windows, starts tiling and lets it settle; the editor's
    // windows, left to right on the main strip.
    std::vector<WindowID> startWithEditor(int count) {
        platform.addAppWithWindows(10, "com.example.editor", "Editor", count);
        startAndSettle();
        return stripWindows(kMain);
    }

    // Level numbers of a place that have a strip in the table, in order.
    std::vector<int> storedLevels(const StripKey& place) const {
        std::vector<int> out;
        for (const auto& [key, s] : wm->strips)
            if (key.display == place.display && key.space == place.space) out.push_back(key.level);
        return out;
    }
    // Desktop requests of one kind for one window.
    int requests(const std::string& what, WindowID id) const {
        int n = 0;
        for (const auto& r : desk->requests(what))
            if (r.window == id) ++n;
        return n;
    }
    // Where the layout puts a window of a shown strip at its full share, as the manager computes it.
    std::optional<Rect> slot(const StripKey& key, WindowID id) const {
        auto d = wm->display(key.display);
        const Strip* s = findStrip(key);
        if (!d || !s) return std::nullopt;
        for (const auto& p :
             Layout::placements(*s, wm->viewport(*d, s->count()), wm->layoutConfig(), wm->minWidths, {}))
            if (p.id == id) return p.frame;
        return std::nullopt;
    }

    // Lays out the place's levels from lists of one-window columns (an empty list makes an empty
    // level) and keys every window to its level. Windows must be tracked already.
    void setLevels(const StripKey& place, const std::vector<std::vector<WindowID>>& levels,
                   double width = 0.5) {
        std::erase_if(wm->strips, [&](const auto& item) {
            return item.first.display == place.display && item.first.space == place.space;
        });
        for (int n = 0; n < static_cast<int>(levels.size()); ++n) {
            Strip s;
            for (WindowID id : levels[static_cast<std::size_t>(n)]) {
                s.insertWindow(id, width, s.count(), true);
                if (auto w = window(id)) w->key = place.at(n);
            }
            wm->strips[place.at(n)] = s;
        }
    }
};

} // namespace varandel::eventstest
