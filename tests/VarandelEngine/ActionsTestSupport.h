#pragma once

#include "VarandelEngine/ChordController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManagerTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace varandel::actionstest {

inline const Display kMain = TestPlatform::display("main", {0, 0, 1440, 900}, 1, "Main");
inline const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
inline const Display kRight = TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right");

inline StripKey keyOf(const Display& d, int level = 0) {
    return StripKey{d.uuid, 0, level};
}

// A started window manager on the test platform with windows of one app per display (pid 10 on
// the first display, 20 on the second, …), every strip then rearranged by hand as a test needs it.
struct Desk {
    wmtest::Engine e;
    std::map<std::string, std::vector<WindowID>> on; // windows by display uuid, left to right
    std::vector<Action> performed;

    explicit Desk(std::vector<Display> displays = {kMain}, int perDisplay = 4, Config config = Config{})
        : e(std::move(config)) {
        e.system().setDisplays(displays);
        ProcessID pid = 10;
        for (const auto& d : displays) {
            e.system().addApp(pid, "com.example.app" + std::to_string(pid), "App" + std::to_string(pid));
            for (int i = 0; i < perDisplay; ++i) {
                Rect frame{d.visible.x() + 20 + 40 * i, d.visible.y() + 20, 600, 500};
                on[d.uuid].push_back(e.system().addWindow(pid, d.uuid + std::to_string(i), frame).id);
            }
            pid += 10;
        }
        e.wm->onPerform = [this](Action a) { performed.push_back(a); };
        e.startAndSettle();
    }

    WindowManager& wm() { return *e.wm; }
    const std::vector<WindowID>& w(const Display& d = kMain) { return on.at(d.uuid); }
    const Strip& strip(const StripKey& key) const { return e.strip(key); }

    // Makes `strip` the strip under `key` and the one actions apply to, and lets it settle on screen.
    // The manager's records follow, so the desk stays one the manager could be in: the strip's
    // windows are tiled there, and a window tiled there that the strip leaves out floats.
    void put(const StripKey& key, Strip strip) {
        for (auto& [id, window] : e.wm->windows) {
            if (strip.contains(id)) {
                window->state = ManagedWindow::State::tiled;
                window->key = key;
            } else if (window->state == ManagedWindow::State::tiled && window->key == key) {
                window->state = ManagedWindow::State::floating;
            }
        }
        e.wm->strips[key] = std::move(strip);
        e.wm->activeKey = key;
        e.wm->relayout({key}, false, WindowManager::ScrollPolicy::reveal, false, false);
        e.platform.advance(1);
    }
    // Every strip emptied, its windows floating.
    void emptyStrips() {
        for (auto& [key, strip] : e.wm->strips)
            put(key, Strip{});
    }

    // Performs an action and lets every animation, echo and confirmation that follows run out.
    void perform(Action action) {
        e.wm->perform(action);
        e.platform.advance(2);
    }

    // The last frame the engine wrote for each window, in the order given.
    void expectWritten(const std::vector<WindowID>& ids, const std::vector<Rect>& frames) {
        ASSERT_EQ(ids.size(), frames.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(e.written(ids[i]), frames[i]) << "window " << ids[i];
    }
};

inline std::vector<std::vector<WindowID>> windowsByColumn(const Strip& strip) {
    std::vector<std::vector<WindowID>> out;
    for (const auto& c : strip.columns)
        out.push_back(c.windows);
    return out;
}

} // namespace varandel::actionstest
