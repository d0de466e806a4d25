/*
 * Drives StripBarOverlays through its public calls, with fakes standing in for the desktop. Each
 * test sets state on the fake host's window manager, calls the overlays, then reads what the fake
 * windows recorded for tab bars, timeline bars and levels. The overlays keep timeline state
 * between calls, so the order of peeks, clicks and refreshes matters.
 */
#include "StripBarFakes.h"
#include "Varandel/StripBar/StripBarOverlays.h"
#include "VarandelEngine/support/TestScheduler.h"

#include <gtest/gtest.h>

namespace varandel::stripbar {
namespace strip_bar_overlays_tests {
namespace {

using namespace varandel::stripbar::test;

class StripOverlayPresenterCalls : public testing::Test {
  protected:
    StripOverlayPresenterCalls() {
        Display d;
        d.uuid = "D1";
        d.frame = {0, 0, 1000, 800};
        d.visible = {0, 0, 1000, 800};
        host->wm->displayList = {d};
        host->wm->active = {k0};
        Strip s;
        s.columns.push_back(Column({1, 2}, 0.5, true));
        host->wm->stripTable[k0] = s;
        Strip other;
        other.columns.push_back(Column({3}, 0.5));
        host->wm->stripTable[k1] = other;
        host->wm->levelTable["D1"] = {k0, k1};
        host->wm->tabs = {TabBarInfo{k0, 0, {1, 2}, {"one", "two"}, 0}};
        host->wm->shown[1] = {10, 100, 485, 600};
    }
    StripKey k0{"D1", 0, 0}, k1{"D1", 0, 1};
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<TestScheduler> scheduler = std::make_shared<TestScheduler>();
    std::shared_ptr<FakeClaims> claims = std::make_shared<FakeClaims>();
    // Must stay the last member: members are initialised in declaration order, and this
    // initialiser copies the shared pointers above. The constructor body runs later, so the host's
    // tables are filled when the overlays already exist.
    StripBarOverlays overlays{{host, windows, scheduler, claims, std::make_shared<FakePointer>(), nullptr,
                               std::make_shared<FakeMeasure>()}};
};

TEST_F(StripOverlayPresenterCalls, LevelsAreShownAndAnOpenTimelineFollowsThem) {
    overlays.beginTimelinePeek(k0);
    overlays.endTimelinePeek(true);
    overlays.showLevels(k1, std::nullopt);
    // Stops the test before levels[0] is indexed. The rows follow levelTable, {k0, k1}, so showing
    // k1 marks row 1.
    ASSERT_EQ(windows->levels.size(), 1u);
    EXPECT_TRUE(windows->levels[0]->visible);
    EXPECT_EQ(windows->levels[0]->rows.size(), 2u);
    EXPECT_TRUE(windows->levels[0]->rows[1].shown);
    EXPECT_EQ(overlays.indicator().timelineKey(), k1);
    EXPECT_TRUE(overlays.timelinePinned());
}

TEST_F(StripOverlayPresenterCalls, ARefreshWhileRunningDrawsTabBarsAndOtherwiseHidesEverything) {
    overlays.followFrames(); // nothing made yet: nothing to move
    EXPECT_TRUE(windows->tabBars.empty());
    overlays.refresh();
    ASSERT_EQ(windows->tabBars.size(), 1u);
    EXPECT_TRUE(windows->tabBars[0]->visible);
    EXPECT_EQ(windows->tabBars[0]->frame(), Rect(10, 74, 485, 22));
    // The window moves 10 right and 20 down, and followFrames moves the tab bar with it, without a
    // refresh. The bar's top is the window's top less 26: 100 gives 74, 120 gives 94.
    host->wm->shown[1] = {20, 120, 485, 600};
    overlays.followFrames();
    EXPECT_EQ(windows->tabBars[0]->frame(), Rect(20, 94, 485, 22));
    overlays.beginTimelinePeek(k0);
    overlays.showLevels(k0, std::string("note"));
    host->wm->isRunning = false;
    overlays.refresh();
    EXPECT_FALSE(windows->tabBars[0]->visible);
    EXPECT_FALSE(windows->bars[0]->visible);
    EXPECT_FALSE(windows->levels[0]->visible);
    EXPECT_FALSE(overlays.timelineOpen());
    EXPECT_EQ(scheduler->pendingTimers(), 0);
    EXPECT_TRUE(host->wm->calls.empty());
}

TEST_F(StripOverlayPresenterCalls, PeeksWaitForTheOverviewToClose) {
    host->overview = true;
    overlays.beginTimelinePeek(k0);
    EXPECT_FALSE(overlays.timelineOpen());
    host->overview = false;
    overlays.beginTimelinePeek(k0);
    EXPECT_TRUE(overlays.timelineOpen());
    // A click elsewhere leaves a peek open until endTimelinePeek(true) has pinned it; after that
    // the same click closes the timeline.
    overlays.clickedElsewhere();
    EXPECT_TRUE(overlays.timelineOpen());
    overlays.endTimelinePeek(true);
    overlays.clickedElsewhere();
    EXPECT_FALSE(overlays.timelineOpen());
    EXPECT_EQ(overlays.debugLines().size(), 1u);
}

} // namespace
} // namespace strip_bar_overlays_tests
} // namespace varandel::stripbar
