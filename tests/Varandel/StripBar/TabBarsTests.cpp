/*
 * Checks how tab bars are placed, shown, reused and clicked, with a fake window manager and fake
 * windows standing in for real ones. A test typically edits the fake manager's tabs, shown frames
 * or strips, calls refresh, layout or hide, and then looks at the bars the fake windows recorded.
 * Changed tab data reaches the bars through refresh, while layout is enough after a window has
 * moved. Clicks run the other way, from a bar's onSelect callback into the manager's recorded
 * calls.
 */
#include "StripBarFakes.h"
#include "Varandel/StripBar/TabBars.h"

#include <gtest/gtest.h>

namespace varandel::stripbar {
namespace tab_bars_tests {
namespace {

using namespace varandel::stripbar::test;

class TabBarsTest : public testing::Test {
  protected:
    TabBarsTest() {
        Display d;
        d.uuid = "D1";
        d.frame = {0, 0, 1000, 800};
        d.visible = {0, 0, 1000, 800};
        host->wm->displayList = {d};
        Strip s;
        s.columns.push_back(Column({1, 2, 3}, 0.5, true));
        s.columns.push_back(Column({4, 5}, 0.5, true));
        host->wm->stripTable[key] = s;
        // The active index picks the window a bar sits on: index 1 of {1, 2, 3} is window 2 and
        // index 0 of {4, 5} is window 4, so those two get shown frames below.
        host->wm->tabs = {TabBarInfo{key, 0, {1, 2, 3}, {"a", "b", "c"}, 1},
                          TabBarInfo{key, 1, {4, 5}, {"d", "e"}, 0}};
        host->wm->shown[2] = {100, 100, 400, 600};
        host->wm->shown[4] = {520, 100, 400, 600};
        bars = TabBars::create(host, windows);
    }
    StripKey key{"D1", 0, 0};
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<TabBars> bars;
};

TEST_F(TabBarsTest, EachTabbedColumnGetsABarJustAboveItsActiveWindow) {
    bars->refresh();
    ASSERT_EQ(windows->tabBars.size(), 2u);
    auto& first = *windows->tabBars[0];
    EXPECT_EQ(first.titles, std::vector<std::string>({"a", "b", "c"}));
    EXPECT_EQ(first.active, 1);
    EXPECT_TRUE(first.visible);
    // 26 above the window's top, 22 high: 4 points between bar and window.
    EXPECT_EQ(first.frame(), Rect(100, 74, 400, 22));
    EXPECT_EQ(windows->tabBars[1]->frame(), Rect(520, 74, 400, 22));
}

TEST_F(TabBarsTest, AWindowShowingFortyPointsOrLessShowsNoBar) {
    const std::vector<Display> displays = host->wm->displayList;
    // The display spans x 0 to 1000, so a window at 960 shows exactly 40 points and gets no bar,
    // while one at 959 shows 41. On the left, -359 + 400 leaves 41 points and -360 + 400 leaves
    // 40.
    EXPECT_EQ(TabBars::barFrame({960, 100, 400, 600}, displays), std::nullopt);
    EXPECT_EQ(TabBars::barFrame({959, 100, 400, 600}, displays), Rect(959, 74, 400, 22));
    EXPECT_EQ(TabBars::barFrame({-359, 100, 400, 600}, displays), Rect(-359, 74, 400, 22));
    EXPECT_EQ(TabBars::barFrame({-360, 100, 400, 600}, displays), std::nullopt);
    EXPECT_EQ(TabBars::barFrame({3000, 100, 400, 600}, displays), std::nullopt);
}

TEST_F(TabBarsTest, ABarFollowsItsWindowAndLeavesWhenItIsParked) {
    bars->refresh();
    auto& first = *windows->tabBars[0];
    host->wm->shown[2] = {980, 100, 400, 600}; // parked as a sliver at the edge
    // Only a frame changed, so no refresh is needed: 1000 - 980 leaves 20 visible points, under
    // the limit.
    bars->layout();
    EXPECT_FALSE(first.visible);
    host->wm->shown[2] = {300, 120, 400, 600};
    bars->layout();
    EXPECT_TRUE(first.visible);
    EXPECT_EQ(first.frame(), Rect(300, 94, 400, 22));
    // An active index outside the column, or a window with no shown frame, shows no bar.
    host->wm->tabs[0].active = -1;
    bars->refresh();
    EXPECT_FALSE(first.visible);
    host->wm->tabs[0].active = 0; // window 1 has no shown frame
    bars->refresh();
    EXPECT_FALSE(first.visible);
}

TEST_F(TabBarsTest, ThePoolOnlyGrowsAndSurplusBarsAreOrderedOut) {
    bars->refresh();
    host->wm->tabs.pop_back();
    bars->refresh();
    // The pool keeps both bars for the one remaining column, so poolSize counts hidden bars too.
    EXPECT_EQ(bars->poolSize(), 2);
    EXPECT_TRUE(windows->tabBars[0]->visible);
    EXPECT_FALSE(windows->tabBars[1]->visible);
    bars->hide();
    EXPECT_FALSE(windows->tabBars[0]->visible);
    EXPECT_TRUE(bars->tabs().empty());
    EXPECT_EQ(bars->poolSize(), 2);
}

TEST_F(TabBarsTest, AClickSelectsTheWindowItShowedWhileItIsStillInItsColumn) {
    bars->refresh();
    auto select = windows->tabBars[0]->onSelect;
    select(2);
    EXPECT_EQ(host->wm->calls, std::vector<std::string>({"selectTab 0 0 2"}));
    // Window 2 moved to the end of its column since: the click follows the window.
    host->wm->stripTable[key].columns[0].windows = {1, 3, 2};
    // No refresh ran, so tab 1 still stands for window 2, now at index 2 of {1, 3, 2}; passing the
    // clicked index straight on would record a 1.
    select(1);
    EXPECT_EQ(host->wm->calls.back(), "selectTab 0 0 2");
    // Window 3 left the column: the click is ignored, as is an index past the tabs.
    host->wm->stripTable[key].columns[0].windows = {1, 2};
    host->wm->calls.clear();
    select(2);
    select(7);
    select(-1);
    EXPECT_TRUE(host->wm->calls.empty());
}

TEST_F(TabBarsTest, NothingHappensOnceTheWindowManagerIsGone) {
    bars->refresh();
    auto select = windows->tabBars[0]->onSelect;
    host->gone = true;
    select(0);
    // With the manager gone, refresh keeps the last two tabs instead of taking over the emptied
    // list.
    host->wm->tabs.clear();
    bars->refresh();
    EXPECT_TRUE(host->wm->calls.empty());
    EXPECT_EQ(bars->tabs().size(), 2u);
}

} // namespace
} // namespace tab_bars_tests
} // namespace varandel::stripbar
