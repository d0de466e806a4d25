#pragma once

#include "VarandelEngine/EventsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Levels of the main display's place given as lists of window indexes, for the level scenarios.
namespace varandel::levelstest {

using eventstest::kMain;
using eventstest::Scene;

// A running manager with one app of `count` tiled windows on the main display.
struct Levels : Scene {
    std::vector<WindowID> ids;
    explicit Levels(int count = 5, Config config = Config{}) : Scene(std::move(config)) {
        ids = startWithEditor(count);
        std::sort(ids.begin(), ids.end());
    }
    std::vector<std::vector<WindowID>> byIndex(const std::vector<std::vector<int>>& levels) const {
        std::vector<std::vector<WindowID>> out;
        for (const auto& level : levels) {
            out.emplace_back();
            for (int i : level)
                out.back().push_back(ids.at(static_cast<std::size_t>(i)));
        }
        return out;
    }
    void arrangeLevels(const std::vector<std::vector<int>>& levels, int shown) {
        setLevels(kMain, byIndex(levels));
        wm->shownLevels[kMain] = shown;
        wm->activeKey = kMain.at(shown);
    }
    std::vector<std::vector<WindowID>> levelWindows() const {
        std::vector<std::vector<WindowID>> out;
        for (int level : storedLevels(kMain))
            out.push_back(stripWindows(kMain.at(level)));
        return out;
    }
    static Strip tagged(const std::string& tag) {
        Strip s;
        s.name = tag;
        return s;
    }
};

// One step between levels: the levels before (window indexes, top first) with one of them shown,
// a step by `by` levels, and the levels and the shown level after it.
struct LevelStep {
    const char* name;
    std::vector<std::vector<int>> before;
    int shown;
    int by;
    std::vector<std::vector<int>> after;
    int shownAfter;
};

// Runs each step on a fresh manager of three windows: `act` takes the step, then the levels and
// the shown level are compared with what the step expects.
inline void expectLevelSteps(const std::vector<LevelStep>& cases,
                             const std::function<void(Levels&, const LevelStep&)>& act) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(3);
        s.arrangeLevels(c.before, c.shown);
        act(s, c);
        EXPECT_EQ(s.levelWindows(), s.byIndex(c.after));
        EXPECT_EQ(s.wm->shownLevel(kMain), c.shownAfter);
    }
}

} // namespace varandel::levelstest
