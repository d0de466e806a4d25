/*
 * Checks the strip indicator, drawn as an icon bar or a minimap, and the timeline, which is the
 * same bar expanded. The tests edit the fake manager's tables, call the overlay and read what
 * reached the fake windows, the key claims and the manager's call log. Flashing the indicator
 * starts a hide timer, and a fade follows when it runs out unless the pointer or a swipe puts it
 * off. The timeline goes from off to peek, and from there to pinned or back to off; closing it
 * reports overlayClosed, except through hideAll(). Time moves only through the scheduler, and a
 * test ends a fade with finishFade().
 */
#include "StripBarFakes.h"
#include "Varandel/StripBar/StripOverlay.h"
#include "VarandelEngine/support/TestScheduler.h"

#include <gtest/gtest.h>

namespace varandel::stripbar {
namespace strip_overlay_tests {
namespace {

using Mode = StripOverlay::TimelineMode;
using namespace varandel::stripbar::test;

// Each inner list becomes one column of width 0.5. The focus and scroll go in unchecked, so a test
// can pass values outside the strip, such as a focus of -1.
Strip strip(std::vector<std::vector<WindowID>> columns, int focused = 0, double scroll = 0) {
    Strip s;
    for (auto& ids : columns)
        s.columns.push_back(Column(ids, 0.5));
    s.focused = focused;
    s.scroll = scroll;
    return s;
}

class StripOverlayTest : public testing::Test {
  protected:
    StripOverlayTest() {
        Display d;
        d.uuid = "DISPLAY-ONE-UUID";
        d.frame = {0, 0, 1000, 800};
        d.visible = {0, 0, 1000, 800};
        wm().displayList = {d};
        // Only k0 is active, so show() for k1 does nothing until a test changes this list.
        wm().active = {k0};
        wm().stripTable[k0] = strip({{1}, {2, 3}, {4}});
        wm().windowTable[1] = {10, "Term", "shell"};
        // Windows 2 and 3 set up two label cases: an empty title, and a title equal to the app's
        // name.
        wm().windowTable[2] = {20, "Editor", ""};
        wm().windowTable[3] = {20, "Editor", "Editor"};
        wm().windowTable[4] = {30, "Web", "News"};
        overlay = StripOverlay::create({host, windows, scheduler, claims, pointer, appearance});
    }
    FakeManager& wm() { return *host->wm; }
    // Gives the first bar that was made, whichever display it belongs to, and at() throws when
    // there is none yet.
    FakeBarWindow& barWindow() { return *windows->bars.at(0); }
    // Needs a bar on k0's display, so call it only after an indicator or a peek has opened there.
    StripBarModel& model() { return overlay->bar(k0.display)->model(); }

    StripKey k0{"DISPLAY-ONE-UUID", 0, 0};
    StripKey k1{"DISPLAY-ONE-UUID", 0, 1};
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<TestScheduler> scheduler = std::make_shared<TestScheduler>();
    std::shared_ptr<FakeClaims> claims = std::make_shared<FakeClaims>();
    std::shared_ptr<FakePointer> pointer = std::make_shared<FakePointer>();
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
    std::shared_ptr<StripOverlay> overlay;
};

// ---- Tiles ---------------------------------------------------------------------------------------

TEST_F(StripOverlayTest, ATileIsOnScreenOnlyWithMoreThanHalfOfItsColumnShown) {
    // Gap 10 and 1000 wide: columns of 485 at x 10, 505 and 1000. The third column shows exactly
    // half of itself at a scroll of 242.5.
    auto half = overlay->tiles(strip({{1}, {2}, {4}}, 0, 242.5), wm().displayList[0]);
    ASSERT_EQ(half.size(), 3u);
    EXPECT_TRUE(half[0].onScreen);
    EXPECT_TRUE(half[1].onScreen);
    // The third column runs from 1000 to 1485 and the view ends at 1242.5, so 242.5 of its 485
    // shows. Exactly half is not enough; at a scroll of 243 it passes.
    EXPECT_FALSE(half[2].onScreen);
    auto more = overlay->tiles(strip({{1}, {2}, {4}}, 0, 243), wm().displayList[0]);
    EXPECT_TRUE(more[2].onScreen);
}

TEST_F(StripOverlayTest, TilesCarryChipsWithIconsLabelsAndSpokenNames) {
    auto icon = makeIcon();
    host->icons[10] = icon;
    wm().cfg.timelineLabels = TimelineLabels::windowTitle;
    auto s = strip({{1, 99}, {}, {2, 3}}, 2);
    s.columns[1].windows.clear(); // a column without windows gives no tile
    s.columns[2].active = 1;
    auto t = overlay->tiles(s, wm().displayList[0]);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].id, 1u);
    EXPECT_EQ(t[0].column, 0);
    EXPECT_FALSE(t[0].focused);
    EXPECT_EQ(t[0].windows[0], (StripBarModel::Chip{1, icon, "shell", "Term, shell"}));
    // Not a managed window: no icon, label or name.
    EXPECT_EQ(t[0].windows[1], (StripBarModel::Chip{99, nullptr, "", ""}));
    // A tile keeps its column's index in the strip. The windowless column is skipped but still
    // counted, so the second tile says 2 and not 1.
    EXPECT_EQ(t[1].column, 2);
    EXPECT_TRUE(t[1].focused);
    EXPECT_EQ(t[1].active, 1);
    // An empty title shows the app's name; a title equal to it is not spoken twice.
    EXPECT_EQ(t[1].windows[0].label, "Editor");
    EXPECT_EQ(t[1].windows[1].name, "Editor");
    wm().cfg.timelineLabels = TimelineLabels::appName;
    EXPECT_EQ(overlay->tiles(s, wm().displayList[0])[0].windows[0].label, "Term");
    // The same strip gives no tiles once the host is gone, although this overlay has just built
    // some from it.
    host->gone = true;
    EXPECT_TRUE(overlay->tiles(s, wm().displayList[0]).empty());
}

// ---- Flashing and hiding ---------------------------------------------------------------------------

TEST_F(StripOverlayTest, ShowFlashesTheIndicatorAndFadesItAfterItsTime) {
    overlay->show(k0, false);
    ASSERT_EQ(windows->bars.size(), 1u);
    EXPECT_TRUE(barWindow().visible);
    EXPECT_FALSE(model().expanded());
    EXPECT_EQ(model().tiles().size(), 3u);
    ASSERT_EQ(scheduler->timerDueTimes(), std::vector<double>({1001.2}));
    scheduler->advance(1.2);
    EXPECT_EQ(barWindow().fadeSeconds, std::vector<double>({0.35}));
    EXPECT_TRUE(overlay->isFading(k0.display));
    // The bar counts as fading from the moment its timer runs out until the fade completes, and
    // only then is it ordered out.
    barWindow().finishFade();
    EXPECT_FALSE(barWindow().visible);
    EXPECT_FALSE(overlay->isFading(k0.display));
    // Held, it stays 2.5 s.
    overlay->show(k0, true);
    // The clock stands at 1001.2, and 1001.2 + 2.5 = 1003.7.
    EXPECT_EQ(scheduler->timerDueTimes(), std::vector<double>({1003.7}));
}

// The bar follows the app's one animation switch: with animations off in the settings, or the
// desktop asking for reduced motion, a shown bar jumps to its new size and goes at once.
using AnimationSwitch = StripOverlayTest;
// The alias gives this test a suite name of its own on the same fixture.
TEST_F(AnimationSwitch, TheBarGlidesAndFadesOnlyWhileTheAppAnimates) {
    struct Case {
        bool animate;
        bool reduce;
        bool glides;
        double fade;
        bool tilesGlide;
    };
    // The last case splits the two switches: the tiles inside the bar follow the setting alone,
    // while the bar's frame and its fade also heed reduced motion.
    for (const Case& c : {Case{true, false, true, 0.35, true}, Case{false, false, false, 0, false},
                          Case{true, true, false, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "animate " << c.animate << ", reduce motion " << c.reduce);
        // Each case gets its own window list, so bars.at(0) and the frame count belong to that
        // case alone. The scheduler is shared, which is why each round lets its hide timer run out
        // before the next begins.
        auto fresh = std::make_shared<FakeWindows>();
        overlay = StripOverlay::create({host, fresh, scheduler, claims, pointer, appearance});
        wm().cfg.animate = c.animate;
        appearance->reduce = c.reduce;
        overlay->show(k0, false);
        ASSERT_EQ(fresh->bars.size(), 1u);
        FakeBarWindow& bar = *fresh->bars.at(0);
        ASSERT_TRUE(bar.visible);
        // A window comes: the shown bar grows by a tile.
        wm().stripTable[k0] = strip({{1}, {2, 3}, {4}, {5}});
        wm().windowTable[5] = {40, "Mail", "Inbox"};
        overlay->show(k0, false);
        ASSERT_EQ(bar.frames.size(), 2u);
        // The first frame is the placement when the bar appears; the second is the growth from
        // three tiles to four.
        EXPECT_EQ(bar.frames[1].animated, c.glides);
        EXPECT_EQ(overlay->bar(k0.display)->model().animates(), c.tilesGlide);
        scheduler->advance(1.2);
        EXPECT_EQ(bar.fadeSeconds, std::vector<double>({c.fade}));
        bar.finishFade();
        // Back to the first strip for the next case.
        wm().stripTable[k0] = strip({{1}, {2, 3}, {4}});
    }
}

TEST_F(StripOverlayTest, ShowForAKeyThatIsNotActiveDoesNothing) {
    overlay->show(k1, false);
    EXPECT_TRUE(windows->bars.empty());
    wm().cfg.stripIndicator = StripIndicator::off;
    overlay->show(k0, false);
    EXPECT_TRUE(windows->bars.empty());
    EXPECT_EQ(scheduler->pendingTimers(), 0);
}

TEST_F(StripOverlayTest, ThePointerOnTheBarPutsTheHideOffUntilItLeaves) {
    overlay->show(k0, false);
    pointer->at = barWindow().frame().center();
    // A timer that fires with the pointer on the bar is armed again for another 1.2 s, not
    // dropped. Here it puts the hide off at 1001.2 and 1002.4, and the fade comes at 1003.6, after
    // the pointer has left.
    scheduler->advance(1.2);
    EXPECT_TRUE(barWindow().fadeSeconds.empty());
    EXPECT_TRUE(overlay->hidePending(k0.display));
    scheduler->advance(1.2);
    EXPECT_TRUE(barWindow().fadeSeconds.empty());
    pointer->at = Point{0, 0};
    scheduler->advance(1.2);
    EXPECT_EQ(barWindow().fadeSeconds.size(), 1u);
}

TEST_F(StripOverlayTest, ASwipeInProgressPutsTheHideOff) {
    overlay->show(k0, false);
    host->swiping = true;
    // A swipe works like the resting pointer: the timer is armed again, so the fade still comes
    // once the swipe has ended.
    scheduler->advance(1.2);
    EXPECT_TRUE(barWindow().fadeSeconds.empty());
    host->swiping = false;
    scheduler->advance(1.2);
    EXPECT_EQ(barWindow().fadeSeconds.size(), 1u);
}

TEST_F(StripOverlayTest, ARevivedBarIsNotOrderedOutByTheEarlierFade) {
    overlay->show(k0, false);
    scheduler->advance(1.2);
    overlay->show(k0, false);
    // The first fade completes after the second show(), and must not take the revived bar down
    // with it.
    barWindow().finishFade(true);
    EXPECT_TRUE(barWindow().visible);
    EXPECT_EQ(barWindow().alpha(), 1);
}

TEST_F(StripOverlayTest, AlwaysShownIndicatorsNeverHideOnATimer) {
    wm().cfg.stripIndicatorAlways = true;
    overlay->refresh();
    ASSERT_EQ(windows->bars.size(), 1u);
    EXPECT_TRUE(barWindow().visible);
    // An explicit show() must not start a hide timer either, or the bar would fade in spite of the
    // setting.
    overlay->show(k0, false);
    EXPECT_EQ(scheduler->pendingTimers(), 0);
    // The display's strip empties: its indicator goes.
    wm().stripTable[k0] = Strip();
    overlay->refresh();
    // The bar is out straight after the refresh, with no finishFade() in between.
    EXPECT_FALSE(barWindow().visible);
}

TEST_F(StripOverlayTest, RefreshOnlyUpdatesIndicatorsAlreadyUp) {
    // With the indicators not set to stay up, a refresh makes no bar of its own.
    overlay->refresh();
    EXPECT_TRUE(windows->bars.empty());
    overlay->show(k0, false);
    wm().stripTable[k0] = strip({{1}, {2, 3}, {4}, {5}});
    overlay->refresh();
    EXPECT_EQ(model().tiles().size(), 4u);
}

TEST_F(StripOverlayTest, ADisplayThatDropsOutIsHiddenAtTheNextRefresh) {
    overlay->show(k0, false);
    wm().active.clear();
    overlay->refresh();
    EXPECT_FALSE(barWindow().visible);
    // The hide timer goes with the bar, so none is left to fire for a display that has dropped
    // out.
    EXPECT_FALSE(overlay->hidePending(k0.display));
}

TEST_F(StripOverlayTest, TheMinimapKeepsToItsWidthsAndPlace) {
    wm().cfg.stripIndicator = StripIndicator::minimap;
    wm().stripTable[k0].columns[1].tabbed = true;
    overlay->show(k0, false);
    ASSERT_EQ(windows->minimaps.size(), 1u);
    auto& map = *windows->minimaps[0];
    EXPECT_TRUE(map.visible);
    // Total 1485 + 10: (1495 × 0.075 + 24) is 136.1, raised to 150; 56 high, 28 above the bottom.
    EXPECT_EQ(map.frame(), Rect(425, 716, 150, 56));
    // The middle column holds two windows but is tabbed, so it counts as one row.
    EXPECT_EQ(map.contents.rows, std::vector<int>({1, 1, 1}));
    EXPECT_EQ(map.contents.lo, 0);
    EXPECT_EQ(map.contents.hi, 1495);
    EXPECT_TRUE(map.contents.labels.empty());
    // Never wider than half the visible width.
    MinimapContents wide;
    wide.lo = -5000;
    wide.hi = 20000;
    // 25000 × 0.075 + 24 = 1899, cut to 1000 / 2 = 500. Room for labels makes the map 70 high
    // instead of 56, which puts its top at 800 − 28 − 70 = 702.
    EXPECT_EQ(StripOverlay::minimapFrame(wide, true, wm().displayList[0]), Rect(250, 702, 500, 70));
    wm().cfg.timelineLabels = TimelineLabels::appName;
    // A column with several windows gives one name and the number of the others, so windows 2 and
    // 3 become "Editor +1".
    EXPECT_EQ(overlay->minimapContents(wm().stripTable[k0], wm().displayList[0]).labels,
              std::vector<std::string>({"Term", "Editor +1", "Web"}));
}

TEST_F(StripOverlayTest, OutOfRangeFocusAndRowsFromAnEditedSessionStayInsideTheStrip) {
    auto s = strip({{1}, {2, 3}, {4}}, -1);
    s.columns[1].active = -2;
    auto t = overlay->tiles(s, wm().displayList[0]);
    EXPECT_EQ(t[1].active, 0);
    for (const auto& tile : t)
        EXPECT_FALSE(tile.focused);
    // The two views differ on a focus outside the strip: no tile is marked, while the minimap
    // takes the nearest column, 0 for -1 and 2 for 7.
    EXPECT_EQ(overlay->minimapContents(s, wm().displayList[0]).focused, 0);
    s.focused = 7;
    s.columns[1].active = 5;
    EXPECT_EQ(overlay->minimapContents(s, wm().displayList[0]).focused, 2);
    EXPECT_EQ(overlay->tiles(s, wm().displayList[0])[1].active, 1);
    s.focused = 1;
    // The column's active row is still 5 here; with two windows in it, the last row is 1.
    EXPECT_EQ(overlay->minimapContents(s, wm().displayList[0]).focusedRow, 1);
}

TEST_F(StripOverlayTest, ReservedHeightIsTheAlwaysShownBarAndAMargin) {
    const auto& d = wm().displayList[0];
    EXPECT_EQ(StripOverlay::reservedHeight(nullptr, 3, d), 0);
    // An indicator that comes and goes reserves nothing, since windows need not make room for it.
    EXPECT_EQ(StripOverlay::reservedHeight(&wm(), 3, d), 0);
    wm().cfg.stripIndicatorAlways = true;
    // Classic, 3 columns in 920: tile 44, 44 + 16 high, then 14.
    EXPECT_EQ(StripOverlay::reservedHeight(&wm(), 3, d), 74);
    wm().cfg.timelineLook = TimelineLook::glass;
    // The glass look needs 20 more than the classic one: 74 + 20 = 94.
    EXPECT_EQ(StripOverlay::reservedHeight(&wm(), 3, d), 94);
    wm().cfg.stripIndicator = StripIndicator::minimap;
    // The minimap reserves nothing, even when it is set to stay up.
    EXPECT_EQ(StripOverlay::reservedHeight(&wm(), 3, d), 0);
    wm().cfg.stripIndicator = StripIndicator::off;
    EXPECT_EQ(StripOverlay::reservedHeight(&wm(), 3, d), 0);
    wm().cfg.stripIndicator = StripIndicator::icons;
    wm().cfg.stripIndicatorAlways = false;
    EXPECT_EQ(StripOverlay::reservedHeight(&wm(), 3, d), 0);
}

// ---- The timeline -----------------------------------------------------------------------------------

TEST_F(StripOverlayTest, PeekOpensTheExpandedBarAndPinTakesTheKeyboardAndEscape) {
    overlay->beginPeek(k0);
    EXPECT_EQ(overlay->timeline(), Mode::peek);
    EXPECT_EQ(overlay->timelineKey(), k0);
    EXPECT_TRUE(model().expanded());
    EXPECT_TRUE(barWindow().visible);
    // A peek leaves Escape alone; the pin is what claims it.
    EXPECT_FALSE(claims->claimed(StripOverlay::escape));
    // A selection made during the peek is cleared by the pin, as checked below.
    model().setSelected(4u);
    overlay->endPeek(true);
    EXPECT_EQ(overlay->timeline(), Mode::pinned);
    EXPECT_TRUE(overlay->timelinePinned());
    EXPECT_TRUE(claims->claimed({53, 0}));
    EXPECT_TRUE(model().takesKeys());
    EXPECT_TRUE(barWindow().key);
    EXPECT_EQ(model().selected(), std::nullopt);
    // While pinned the bar does not fade.
    scheduler->advance(5);
    // Five seconds is well past both the 1.2 s and the 2.5 s hide times.
    EXPECT_TRUE(barWindow().fadeSeconds.empty());
}

TEST_F(StripOverlayTest, EscapeClosesThePinnedTimelineAndBringsTheIndicatorBack) {
    overlay->beginPeek(k0);
    overlay->endPeek(true);
    // Closing has to give the claim back as well, or the key would stay taken with no timeline to
    // close.
    claims->press({53, 0});
    EXPECT_EQ(overlay->timeline(), Mode::off);
    EXPECT_FALSE(claims->claimed({53, 0}));
    EXPECT_FALSE(model().takesKeys());
    EXPECT_EQ(wm().calls, std::vector<std::string>({"overlayClosed"}));
    EXPECT_EQ(overlay->timelineKey(), std::nullopt);
    EXPECT_FALSE(model().expanded());
    EXPECT_TRUE(barWindow().visible);
    // The indicator comes back with a hide timer of its own, so it goes away like any other flash.
    EXPECT_TRUE(overlay->hidePending(k0.display));
}

TEST_F(StripOverlayTest, PeekReleasedWithoutPinningCloses) {
    overlay->beginPeek(k0);
    overlay->endPeek(false);
    EXPECT_EQ(overlay->timeline(), Mode::off);
    EXPECT_EQ(wm().calls, std::vector<std::string>({"overlayClosed"}));
    // Ending a peek that is not open does nothing.
    overlay->endPeek(true);
    EXPECT_EQ(overlay->timeline(), Mode::off);
}

TEST_F(StripOverlayTest, PinningTwicePinsThenCloses) {
    overlay->beginPeek(k0);
    overlay->endPeek(true);
    // Ending without a pin leaves a pinned timeline open; a second end that asks for the pin is
    // what closes it.
    overlay->endPeek(false);
    EXPECT_EQ(overlay->timeline(), Mode::pinned);
    overlay->endPeek(true);
    EXPECT_EQ(overlay->timeline(), Mode::off);
    // One claim was made at the pin, so there is exactly one release, at the close.
    EXPECT_EQ(claims->releases, 1);
}

TEST_F(StripOverlayTest, AClickElsewhereClosesOnlyAPinnedTimeline) {
    overlay->beginPeek(k0);
    overlay->clickedElsewhere();
    EXPECT_EQ(overlay->timeline(), Mode::peek);
    overlay->endPeek(true);
    overlay->clickedElsewhere();
    EXPECT_EQ(overlay->timeline(), Mode::off);
}

TEST_F(StripOverlayTest, APeekNeedsAStripWithColumnsAndAClosedOverview) {
    overlay->beginPeek(k1);
    EXPECT_EQ(overlay->timeline(), Mode::off);
    // A strip without columns is turned down just like a key with no strip at all.
    wm().stripTable[k1] = Strip();
    overlay->beginPeek(k1);
    EXPECT_EQ(overlay->timeline(), Mode::off);
    host->overview = true;
    // This entry point looks at the overview first. The same key opens below once the overview is
    // closed, so the refusal does not stick.
    overlay->beginTimelinePeek(k0);
    EXPECT_EQ(overlay->timeline(), Mode::off);
    host->overview = false;
    overlay->beginTimelinePeek(k0);
    EXPECT_EQ(overlay->timeline(), Mode::peek);
}

TEST_F(StripOverlayTest, APeekThatOutlivedItsChordClosesWhenATimerFires) {
    Display other;
    other.uuid = "DISPLAY-TWO";
    other.visible = {1000, 0, 1000, 800};
    wm().displayList.push_back(other);
    StripKey elsewhere{"DISPLAY-TWO", 0, 0};
    wm().stripTable[elsewhere] = strip({{8}});
    wm().active = {k0, elsewhere};
    // The other display's indicator flashes, with the pointer resting on it; then a peek opens
    // here with the chord held.
    overlay->show(elsewhere, false);
    // The other display's bar was made first, so barWindow() would not give k0's bar in this test.
    auto& otherBar = *windows->bars.at(0);
    pointer->at = otherBar.frame().center();
    pointer->chord = true;
    overlay->beginPeek(k0);
    // The one timer belongs to the other display's bar. The peek starts none itself, so the test
    // for a released chord depends on a timer that is already running.
    ASSERT_EQ(scheduler->pendingTimers(), 1);
    // With the chord held the timer goes on as usual: the pointer puts the hide off.
    scheduler->advance(1.2);
    EXPECT_EQ(overlay->timeline(), Mode::peek);
    EXPECT_EQ(scheduler->pendingTimers(), 1);
    // The chord is up when it fires again: the peek closes instead, and nothing fades.
    pointer->chord = false;
    scheduler->advance(1.2);
    EXPECT_EQ(overlay->timeline(), Mode::off);
    // The chord is reset before the close is reported, and the closing takes the place of the hide
    // that was due.
    EXPECT_EQ(wm().calls, std::vector<std::string>({"resetChord", "overlayClosed"}));
    EXPECT_TRUE(otherBar.fadeSeconds.empty());
}

TEST_F(StripOverlayTest, AChosenChipFocusesItsWindowAndCloses) {
    overlay->beginPeek(k0);
    overlay->endPeek(true);
    // Nothing is selected after the pin, so the right key starts from window 1 in the focused
    // column and lands on window 2.
    EXPECT_TRUE(model().key({StripBarModel::keyRight, false, false}));
    EXPECT_EQ(model().selected(), 2u);
    EXPECT_TRUE(model().key({StripBarModel::keyReturn, false, false}));
    // The window is focused before the close is reported.
    EXPECT_EQ(wm().calls, std::vector<std::string>({"focusWindow 2 0", "overlayClosed"}));
    EXPECT_EQ(overlay->timeline(), Mode::off);
}

TEST_F(StripOverlayTest, TheBarsCallbacksReachTheWindowManagerForTheirStrip) {
    wm().levelTable[k0.display] = {k0, k1};
    wm().stripTable[k1] = strip({{7}});
    overlay->beginPeek(k0);
    // Two levels, with the shown one at index 0.
    EXPECT_EQ(model().strips(), (StripBarModel::Strips{2, 0}));
    model().onSelectColumn(2);
    model().onDrop(3, DropNewColumn{0});
    model().onMove(3, 1);
    model().onStrip(-1);
    model().onSendToStrip(3, 1);
    model().onShowStrip(1);
    EXPECT_EQ(wm().calls, std::vector<std::string>({"focusColumn 2 0", "drop 3", "moveColumn 3 1",
                                                    "goToStrip -1", "sendToStrip 3 1", "goToStripAt 1"}));
    // The model still holds its callbacks when the host goes. They must then do nothing, so the
    // log stays at its six calls.
    host->gone = true;
    model().onSelectColumn(1);
    EXPECT_EQ(wm().calls.size(), 6u);
}

TEST_F(StripOverlayTest, HideAllClosesEverythingWithoutCallingTheWindowManager) {
    overlay->beginPeek(k0);
    overlay->endPeek(true);
    overlay->hideAll();
    EXPECT_EQ(overlay->timeline(), Mode::off);
    EXPECT_FALSE(barWindow().visible);
    EXPECT_FALSE(claims->claimed({53, 0}));
    EXPECT_FALSE(model().takesKeys());
    // Closing with Escape brings the indicator back and starts its timer; hideAll() does neither.
    EXPECT_EQ(scheduler->pendingTimers(), 0);
    EXPECT_TRUE(wm().calls.empty());
}

TEST_F(StripOverlayTest, TheTimelineFollowsLevelsOfItsOwnDisplayOnly) {
    Display other;
    other.uuid = "DISPLAY-TWO";
    other.visible = {1000, 0, 1000, 800};
    wm().displayList.push_back(other);
    StripKey elsewhere{"DISPLAY-TWO", 0, 0};
    wm().stripTable[elsewhere] = strip({{8}});
    wm().stripTable[k1] = strip({{7}});
    overlay->beginPeek(k0);
    // This key has a strip with a column, so it is turned down for its display and not for being
    // empty.
    overlay->timelineFollows(elsewhere);
    EXPECT_EQ(overlay->timelineKey(), k0);
    overlay->timelineFollows(k1);
    EXPECT_EQ(overlay->timelineKey(), k1);
    EXPECT_EQ(model().tiles().size(), 1u);
    // A level with nothing on it closes the timeline.
    overlay->timelineFollows(StripKey{k0.display, 0, 2});
    // The rule for opening a peek holds here too: no columns, no timeline.
    EXPECT_EQ(overlay->timeline(), Mode::off);
}

TEST_F(StripOverlayTest, ARefreshShowingAnotherStripMovesTheTimelinesKeyWithIt) {
    wm().stripTable[k1] = strip({{7}, {8}});
    overlay->beginPeek(k0);
    overlay->endPeek(true);
    wm().active = {k1};
    // The key has to move along with the tiles, or a choice made in the timeline would act on k0
    // while the bar shows k1.
    overlay->refresh();
    EXPECT_EQ(overlay->timelineKey(), k1);
    EXPECT_EQ(model().tiles().size(), 2u);
    // Closing brings back the indicator of the strip shown now.
    overlay->closeTimeline();
    EXPECT_FALSE(model().expanded());
    // k0 still has its three columns, so two tiles show that the indicator was built from k1.
    EXPECT_EQ(model().tiles().size(), 2u);
    EXPECT_TRUE(barWindow().visible);
}

TEST_F(StripOverlayTest, ARefreshClosesATimelineWhoseStripEmptied) {
    overlay->beginPeek(k0);
    wm().stripTable[k0] = Strip();
    overlay->refresh();
    EXPECT_EQ(overlay->timeline(), Mode::off);
}

TEST_F(StripOverlayTest, DebugLinesGoUnderTheDisplaysShortName) {
    overlay->show(k0, false);
    auto lines = overlay->debugLines();
    ASSERT_EQ(lines.size(), 1u);
    // The key is the first eight characters of the display's uuid.
    EXPECT_EQ(lines.begin()->first, "DISPLAY-");
    // The expected text is 22 characters long, so only the start of the line is compared and the
    // rest is free to change.
    EXPECT_EQ(lines.begin()->second.substr(0, 22), "classic FrostedSurface");
}

} // namespace
} // namespace strip_overlay_tests
} // namespace varandel::stripbar
