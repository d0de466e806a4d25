// Seeded runs of mixed actions, held to every promise of the engine's state after every step.
// A failure prints its seed and its steps; to replay one seed alone, longer or shorter:
//   VARANDEL_RANDOM_SEED=<seed> VARANDEL_RANDOM_STEPS=<steps> VarandelEngineTests
//   --gtest_filter='RandomActions.*'
#include "VarandelEngine/EventsTestSupport.h"
#include "VarandelEngine/RandomRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace varandel {
namespace random_actions_tests {
namespace {

// The seeds CI runs, and how many steps each: a few thousand steps in all, in a few seconds.
const std::vector<unsigned> kSeeds{1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kStepsPerSeed = 1500;

std::vector<unsigned> seeds() {
    if (const char* one = std::getenv("VARANDEL_RANDOM_SEED"))
        return {static_cast<unsigned>(std::strtoul(one, nullptr, 10))};
    return kSeeds;
}

int stepsPerSeed() {
    if (const char* steps = std::getenv("VARANDEL_RANDOM_STEPS")) return std::atoi(steps);
    return kStepsPerSeed;
}

TEST(RandomActions, MixedActionsOverSeveralDisplaysAndLevelsKeepEveryPromise) {
    for (unsigned seed : seeds()) {
        const randomtest::RunResult result = randomtest::run(seed, stepsPerSeed());
        EXPECT_TRUE(result.faults.empty()) << result.report(seed);
        if (!result.faults.empty() || std::getenv("VARANDEL_RANDOM_SEED")) continue;
        // Each run went where faults hide: several levels, a crowd of windows, undo with a past.
        EXPECT_GE(result.mostLevels, 3) << "seed " << seed;
        EXPECT_GE(result.mostWindows, 10) << "seed " << seed;
        EXPECT_GE(result.undosChecked, 10) << "seed " << seed;
    }
}

// ---- What the runs found ----------------------------------------------------------------------

// The runs that first showed each fault, replayed to the step where it showed.
TEST(RandomActions, TheRunsThatFoundFaultsNowKeepEveryPromise) {
    struct Case {
        const char* fault;
        unsigned seed;
        int steps;
    };
    const Case cases[] = {
        {"the only window minimized kept the focus", 1, 1109},
        {"a display gone: the focused window ended on a level not shown and kept the focus", 4, 320},
        {"a display without strips gone: the full-screen window kept its key on it", 50, 1025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const randomtest::RunResult result = randomtest::run(c.seed, c.steps);
        EXPECT_EQ(result.steps, c.steps);
        EXPECT_TRUE(result.faults.empty()) << result.report(c.seed);
    }
}

// A minimized window, or one of a hidden app, holds no focus: when the system has nothing else to
// focus, the manager names no window rather than the one that went away.
TEST(RandomActions, AWindowMinimizedOrHiddenTakesTheFocusAlongWhenNothingElseGetsIt) {
    struct Case {
        const char* name;
        bool hideTheApp;
    };
    for (const Case& c : {Case{"minimized", false}, Case{"its app hidden", true}}) {
        SCOPED_TRACE(c.name);
        eventstest::Scene s;
        s.desk->setFocusesFrontOnClose(true);
        const std::vector<WindowID> ids = s.startWithEditor(1);
        ASSERT_EQ(ids, std::vector<WindowID>{1001});
        s.desk->userFocus(1001);
        s.advance(2);
        ASSERT_EQ(s.wm->focusedID(), 1001u);

        if (c.hideTheApp)
            s.desk->hideApp(10, true);
        else
            s.desk->userMinimize(1001, true);
        s.advance(2);

        EXPECT_EQ(s.wm->focusedID(), std::nullopt);
        EXPECT_TRUE(s.stripWindows(enginetest::kMain).empty());
    }
}

// A display that goes away takes no window's key along, even when it holds no strip: a window kept
// apart there (here full screen) comes to the first display's shown strip, so it is laid out again
// when it comes back.
TEST(RandomActions, ADisplayWithoutStripsThatGoesAwayLeavesNoWindowKeyedToIt) {
    const Display left = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
    const Display right = TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right");
    eventstest::Scene s(Config{}, {left, right});
    s.platform.addAppWithWindows(10, "com.example.editor", "Editor", 1);
    s.startAndSettle();
    ASSERT_EQ(s.stripWindows(StripKey{"left", 0, 0}), std::vector<WindowID>{1001});
    s.desk->userSetFullScreen(1001, true);
    s.advance(2);
    ASSERT_EQ(s.window(1001)->state, ManagedWindow::State::fullscreen);

    // The left display goes: the full-screen window follows to the right one, which has no strip.
    s.desk->changeDisplays({right});
    s.advance(1);
    ASSERT_EQ(s.window(1001)->key, (StripKey{"right", 0, 0}));
    ASSERT_FALSE(s.wm->strips.contains(StripKey{"right", 0, 0}));

    // And back: the right display goes, with no strip of its own to take in.
    s.desk->changeDisplays({left});
    s.advance(1);
    EXPECT_EQ(s.window(1001)->key, (StripKey{"left", 0, 0}));

    // Out of full screen, the window is tiled where it can be seen.
    s.desk->userSetFullScreen(1001, false);
    s.advance(2);
    EXPECT_EQ(s.window(1001)->state, ManagedWindow::State::tiled);
    EXPECT_EQ(s.stripWindows(StripKey{"left", 0, 0}), std::vector<WindowID>{1001});
}

} // namespace
} // namespace random_actions_tests
} // namespace varandel
