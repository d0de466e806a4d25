// The tracker's roads as the desktop drives them: windows announced by their apps' own events.
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace tracker_events_tests {
namespace {

using trackertest::kMain;
using trackertest::Rig;

using State = ManagedWindow::State;

TEST(NewWindows, ACreatedWindowNotYetStandardJoinsItsStripOnceItIs) {
    Rig rig;
    rig.platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
    rig.startAndSettle();
    TestWindow w{.id = 0, .pid = 10, .title = "new", .frame = {100, 100, 400, 300}, .standard = false};
    const WindowID id = rig.system().openWindow(w);
    // By 0.2 s the facts have been read twice, at 0 and at 0.15 s, both times not standard, and
    // the window stays untracked. The third read, at 0.3 s, finds the change and is the last, so
    // the rest of the second adds none.
    rig.advance(0.2);
    EXPECT_FALSE(rig.window(id));
    rig.system().window(id)->standard = true;
    rig.advance(1);
    ASSERT_TRUE(rig.window(id));
    EXPECT_EQ(rig.window(id)->state, State::tiled);
    EXPECT_EQ(rig.stripWindows(kMain).size(), 3u);
    EXPECT_EQ(rig.desk->factsCount(id), 3) << "read at creation, then 0.15 s after each answer";
}

// A rule-floated window the user moves teaches its app's place; the app's next window opens there.
TEST(FloatPlace, APlaceLearnedFromAMoveIsRestoredWhenTheAppOpensAnotherWindow) {
    Config config;
    config.appRules.push_back(AppRule("com.example.palette", std::nullopt, true));
    Rig rig(config);
    rig.system().addApp(10, "com.example.palette", "Palette");
    const WindowID first = rig.system().addWindow(10, "p", {600, 600, 300, 200}).id;
    rig.startAndSettle();
    ASSERT_EQ(rig.window(first)->state, State::floating);

    // The visible area is 1440 x 875 from y 25, so 144 / 1440 = 0.1, (112.5 - 25) / 875 = 0.1, 360
    // / 1440 = 0.25 and 218.75 / 875 = 0.25: the place is kept as shares of it.
    rig.system().userMoveWindow(first, {144, 112.5, 360, 218.75});
    rig.advance(1);
    EXPECT_EQ(trackertest::stored(*rig.defaults, "learnedFloatPlaces"),
              json::Value({{"com.example.palette", {0.1, 0.1, 0.25, 0.25}}}));

    rig.system().closeWindow(first);
    const WindowID next =
        rig.system().openWindow(TestWindow{.id = 0, .pid = 10, .title = "q", .frame = {700, 500, 300, 200}});
    rig.advance(1);
    ASSERT_TRUE(rig.window(next));
    EXPECT_EQ(rig.window(next)->state, State::floating);
    // Back in points the place has fractions; the frame is what growing it outwards to whole
    // points gives: top 112.5 to 112, bottom 331.25 to 332, so 220 high.
    EXPECT_EQ(rig.system().window(next)->frame, Rect(144, 112, 360, 220));
}

} // namespace
} // namespace tracker_events_tests
} // namespace varandel
