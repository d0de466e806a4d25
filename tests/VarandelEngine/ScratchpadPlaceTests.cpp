/*
 * Checks where a window of the scratchpad app goes when it is discovered after the app was
 * launched. The tests set scratchpadCalled themselves in place of the toggle, add a window to the
 * fake system, hand it to the tracker and let the clock run. The first such window to come in time
 * uses up the launch, and it is moved only if too little of it shows on the display under the
 * pointer. Moves are read from the frames set on the app, not from the frame writer.
 */
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace scratchpad_place_tests {
namespace {

using trackertest::Rig;

const Display kMainDisplay = TestPlatform::mainDisplay(); // visible 0,25 1440x875
const Display kSide = TestPlatform::display("side", {1440, 0, 2560, 1440}, 2, "Side");
const std::string kNotes = "com.example.notes";

Config withScratchpad() {
    Config config;
    config.scratchpadApp = kNotes;
    return config;
}

// A scratchpad window that appears some time after the toggle launched its app is brought onto
// the display under the pointer when less than half of it shows there.
TEST(ScratchpadPlace, TheFirstNewWindowAfterALaunchIsBroughtOver) {
    struct Case {
        const char* name;
        double launchedAgo;
        Rect frame;
        Point pointer;
        std::string bundleID = kNotes;
        std::optional<Rect> moved;
        // Whether the window clears scratchpadCalled. This is separate from being moved: a window
        // that already shows well enough takes the launch and stays where it is.
        bool takesTheLaunch;
    };
    // A moved window is centred in the visible 1440x875 and cut to 85% of it: 2000x1000 becomes
    // 1224x743.75 at x (1440 - 1224) / 2 = 108 and y 25 + 65.625, rounded to 91. At x -400, 600 of
    // 1000 points show, which is 60%; at -600 only 400 do, so that window is centred with its size
    // kept.
    const std::vector<Case> cases{
        {"wholly on another display",
         3,
         {1500, 0, 2000, 1000},
         {100, 100},
         kNotes,
         Rect{108, 91, 1224, 743.75},
         true},
        {"pointer on no display: the first",
         3,
         {1500, 0, 2000, 1000},
         {-5000, 0},
         kNotes,
         Rect{108, 91, 1224, 743.75},
         true},
        {"too long after the launch", 6, {1500, 0, 2000, 1000}, {100, 100}, kNotes, std::nullopt, false},
        {"60% already shows", 3, {-400, 100, 1000, 500}, {100, 100}, kNotes, std::nullopt, true},
        {"40% shows: centred, kept its size",
         3,
         {-600, 100, 1000, 500},
         {100, 100},
         kNotes,
         Rect{220, 213, 1000, 500},
         true},
        {"mostly on the pointer's display",
         3,
         {1500, 0, 2000, 1000},
         {2000, 500},
         kNotes,
         std::nullopt,
         true},
        {"another app's window",
         3,
         {1500, 0, 2000, 1000},
         {100, 100},
         "com.example.other",
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        Rig rig(withScratchpad());
        rig.system().setDisplays({kMainDisplay, kSide});
        rig.startAndSettle();
        rig.input().setPointer(c.pointer);
        rig.system().addApp(30, c.bundleID, "Notes");
        const WindowID id = rig.system().addWindow(30, "n", c.frame).id;
        // The launch is dated back from the settled clock: 3 s ago is still in time, 6 s ago is
        // not.
        const double launched = rig.now() - c.launchedAgo;
        rig.wm->scratchpadCalled = launched;

        rig.tracker().discoverWindow(testHandle(id), 30);
        rig.advance(1);
        ASSERT_TRUE(rig.window(id)) << c.name;
        const auto frames = rig.setFrames(id);
        EXPECT_EQ(frames, c.moved ? std::vector<Rect>{*c.moved} : std::vector<Rect>{}) << c.name;
        EXPECT_EQ(rig.wm->scratchpadCalled, c.takesTheLaunch ? std::nullopt : std::optional(launched))
            << c.name;
        if (c.bundleID == kNotes) {
            EXPECT_TRUE(rig.writer().callsFor(id).empty())
                << c.name << ": straight to the app, not the frame writer";
        }
    }
}

TEST(ScratchpadPlace, OnlyTheFirstWindowIsTaken) {
    Rig rig(withScratchpad());
    rig.system().setDisplays({kMainDisplay, kSide});
    rig.startAndSettle();
    rig.input().setPointer({100, 100});
    rig.system().addApp(30, kNotes, "Notes");
    const WindowID first = rig.system().addWindow(30, "a", {1500, 0, 800, 600}).id;
    const WindowID second = rig.system().addWindow(30, "b", {1600, 0, 800, 600}).id;
    rig.wm->scratchpadCalled = rig.now();
    // Both windows are discovered with the launch still open and before the clock moves, so the
    // order of discovery decides which one is brought over.
    rig.tracker().discoverWindow(testHandle(first), 30);
    rig.tracker().discoverWindow(testHandle(second), 30);
    rig.advance(1);
    EXPECT_EQ(rig.setFrames(first), std::vector<Rect>{Rect(320, 163, 800, 600)});
    EXPECT_TRUE(rig.setFrames(second).empty());
}

TEST(ScratchpadPlace, NothingMovesWhenTilingStopsBeforeTheFrameComes) {
    Rig rig(withScratchpad());
    rig.system().setDisplays({kMainDisplay, kSide});
    rig.startAndSettle();
    rig.system().addApp(30, kNotes, "Notes");
    const WindowID id = rig.system().addWindow(30, "n", {1500, 0, 800, 600}).id;
    // Each answer takes 0.4 s, so the facts arrive at 0.4 and the frame would at 0.8; stopping at
    // 0.5 falls between the two.
    rig.system().setAnswerDelay(30, 0.4);
    rig.wm->scratchpadCalled = rig.now();
    rig.tracker().discoverWindow(testHandle(id), 30);
    rig.advance(0.5); // facts came; the frame is asked for
    ASSERT_TRUE(rig.window(id));
    rig.wm->stop();
    rig.advance(1);
    EXPECT_TRUE(rig.setFrames(id).empty());
}

TEST(ScratchpadPlace, TheTargetIsTheDisplayUnderThePointer) {
    Rig rig;
    // The rig was not started and has no displays yet, so there is no target at all.
    EXPECT_FALSE(rig.wm->scratchpadTarget());
    rig.wm->displays = {kMainDisplay, kSide};
    rig.input().setPointer({2000, 10});
    EXPECT_EQ(rig.wm->scratchpadTarget()->uuid, "side");
    rig.input().setPointer({-1, -1});
    EXPECT_EQ(rig.wm->scratchpadTarget()->uuid, "main");
}

} // namespace
} // namespace scratchpad_place_tests
} // namespace varandel
