#include "VarandelEngine/WindowManagerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace window_manager_relayout_tests {
namespace {

using wmtest::Engine;
using Policy = WindowManager::ScrollPolicy;

const Display kMain = TestPlatform::display("main", {0, 0, 1440, 900}, 1, "Main");
const Display kSide = TestPlatform::display("side", {1440, 0, 1920, 1080}, 2, "Side");
const StripKey kMainKey{"main", 0, 0};

// Four windows of one app on the main display (four half-width columns, wider than the display)
// and, when asked, two on a display to its right.
struct Desk {
    std::vector<WindowID> main, side;
    Desk(Engine& e, bool twoDisplays = false) {
        e.system().setDisplays(twoDisplays ? std::vector<Display>{kMain, kSide}
                                           : std::vector<Display>{kMain});
        main = e.platform.addAppWithWindows(10, "com.example.editor", "Editor", 4, {700, 500});
        if (twoDisplays) {
            e.system().addApp(20, "com.example.term", "Term");
            side.push_back(e.system().addWindow(20, "t1", {1500, 100, 600, 500}).id);
            side.push_back(e.system().addWindow(20, "t2", {2100, 100, 600, 500}).id);
        }
        e.startAndSettle();
    }
};

TEST(Relayout, WhileStoppedNothingChanges) {
    Engine e;
    e.wm->displays = {kMain};
    Strip strip({wmtest::column({1}, 0.5), wmtest::column({2}, 0.5), wmtest::column({3}, 0.5)}, 2, 999);
    e.wm->strips[kMainKey] = strip;
    e.wm->minWidths[1] = 1200;
    for (Policy policy : {Policy::reveal, Policy::clamp, Policy::revealWithoutCentering, Policy::keep}) {
        e.wm->relayout({kMainKey}, true, policy, true, false);
        e.wm->relayout({kMainKey}, true, policy, false, true);
    }
    EXPECT_EQ(e.wm->strips.at(kMainKey), strip);
    EXPECT_TRUE(e.writer().calls().empty());
    EXPECT_TRUE(e.overlays().calls().empty());
    EXPECT_EQ(e.platform.scheduler->pendingTimers(), 0);
    EXPECT_FALSE(e.wm->animator->clockRunning());
}

// Every scroll policy under two centring modes, with every frame worked out by hand. Columns of 0.5 on 1440
// with gap 10 are 705 wide; the second, widened to its window's 900, pushes the others right: spans at 10,
// 725, 1635 and 2350, a strip 3065 wide, so edge-clamped scrolls run 0...1625. Column 3 centres at 1982.5;
// column 0 at -357.5. Frames are 855 high at y 35 (visible frame 875 high at y 25, less two gaps);
// a frame with at most one point on the display is parked one point inside the edge it leans to
// (x -704 for a 705 wide column on the left, -899 for the 900 wide one, 1439 on the right).
TEST(Relayout, ScrollPoliciesPinnedFrames) {
    using Frames = std::vector<Rect>;
    const auto at = [](double x, double width) { return Rect(x, 35, width, 855); };
    const Frames scrolledToEnd{at(-704, 705), at(-899, 900), at(10, 705), at(725, 705)};
    const Frames atStart{at(10, 705), at(725, 900), at(1439, 705), at(1439, 705)};
    const Frames leftAsItWas{at(60, 705), at(775, 900), at(1439, 705), at(1439, 705)};
    // Scroll 1982.5: x -1972.5 and -1257.5 are parked; -347.5 and 367.5 round away from zero.
    const Frames centred{at(-704, 705), at(-899, 900), at(-348, 705), at(368, 705)};
    struct Case {
        CenterMode mode;
        Policy policy;
        double scroll;
        Frames frames;
    };
    const Case cases[] = {
        {CenterMode::onOverflow, Policy::reveal, 1625, scrolledToEnd},
        {CenterMode::onOverflow, Policy::clamp, 0, atStart},
        {CenterMode::onOverflow, Policy::revealWithoutCentering, 1625, scrolledToEnd},
        {CenterMode::onOverflow, Policy::keep, -50, leftAsItWas},
        {CenterMode::always, Policy::reveal, 1982.5, centred},
        {CenterMode::always, Policy::clamp, -50, leftAsItWas}, // inside the centre clamp's -357.5
        {CenterMode::always, Policy::revealWithoutCentering, 1625, scrolledToEnd},
        {CenterMode::always, Policy::keep, -50, leftAsItWas},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.mode)) + " " + std::to_string(static_cast<int>(c.policy)));
        Config config;
        config.centerMode = c.mode;
        Engine e(config);
        Desk desk(e);
        std::vector<Column> columns;
        for (WindowID id : desk.main)
            columns.push_back(wmtest::column({id}, 0.5));
        e.wm->strips[kMainKey] = Strip(columns, 3, -50);
        e.wm->minWidths[desk.main[1]] = 900;

        e.wm->relayout({kMainKey}, false, c.policy, true, false);
        EXPECT_EQ(e.strip(kMainKey).scroll, c.scroll);
        // Whatever the policy, the narrow column is widened to its window's 900: (900 + 10) / 1430.
        EXPECT_DOUBLE_EQ(e.strip(kMainKey).columns[1].width, 910.0 / 1430.0);
        for (std::size_t k = 0; k < desk.main.size(); ++k) {
            EXPECT_EQ(e.wm->animator->target(desk.main[k]), c.frames[k]) << "column " << k;
            EXPECT_EQ(e.written(desk.main[k]), c.frames[k]) << "column " << k;
        }
    }
}

TEST(Relayout, HiddenLevelsParkAtOnceAndKeepTheirScroll) {
    Engine e;
    Desk desk(e, true);
    const StripKey hidden = kMainKey;
    // Half-width columns at 10, 725, 1440 and 2155 on the main display, with the side display to
    // its right: the first two show at y 35, 705 by 855; the last two would only touch the right
    // edge, and parked there they would reach onto the side display, so they park on the left
    // edge at x 1 - 705 = -704.
    std::vector<Column> columns;
    for (WindowID id : desk.main)
        columns.push_back(wmtest::column({id}, 0.5));
    e.wm->strips[hidden] = Strip(columns, 0, 0);
    e.wm->relayout({hidden}, false, Policy::keep, true, false);
    const Rect leftParked{-704, 35, 705, 855};
    const std::map<WindowID, Rect> targets{{desk.main[0], {10, 35, 705, 855}},
                                           {desk.main[1], {725, 35, 705, 855}},
                                           {desk.main[2], leftParked},
                                           {desk.main[3], leftParked}};
    for (WindowID id : desk.main)
        ASSERT_EQ(e.wm->animator->target(id), targets.at(id)) << id;
    e.wm->strips[hidden].scroll = 37;

    e.wm->shownLevels[kMainKey.place()] = 1; // another level is shown on the main display now
    e.writer().clearRecords();
    e.wm->relayout({hidden, hidden}, true, Policy::reveal, true, false);

    // Written in the call itself, no animation: each frame parked at the side it leans to,
    // clear of the side display.
    EXPECT_FALSE(e.wm->animator->clockRunning());
    e.platform.runDue(); // the apps take the frames
    // The first column leans left and parks there; the second leans right, where parking would
    // reach onto the side display, so it parks on the left too; the others are parked there already.
    for (WindowID id : desk.main) {
        const Rect t = targets.at(id);
        const Rect parked = leftParked;
        // A window already parked there is not written again.
        EXPECT_EQ(e.writer().callsFor(id).size(), parked == t ? 0u : 1u) << id;
        EXPECT_EQ(e.wm->animator->target(id), parked) << id;
        EXPECT_EQ(e.system().window(id)->frame, parked) << id;
        EXPECT_FALSE(parked.intersects(kSide.frame));
    }
    EXPECT_EQ(e.strip(hidden).scroll, 37);
    EXPECT_TRUE(e.writer().callsFor(desk.side[0]).empty());
}

TEST(Relayout, AnimatesOnlyWhenAskedAllowedAndMotionIsWelcome) {
    struct Case {
        bool animated, animate, reduceMotion, moving;
    };
    for (const Case& c : {Case{true, true, false, true}, Case{true, false, false, false},
                          Case{true, true, true, false}, Case{false, true, false, false}}) {
        Config config;
        config.animate = c.animate;
        Engine e(config);
        Desk desk(e);
        e.system().setReduceMotion(c.reduceMotion);
        ASSERT_EQ(e.strip(kMainKey).windows(), desk.main);
        e.wm->strips.at(kMainKey).focusColumn(3);
        e.writer().clearRecords();
        e.wm->relayout({kMainKey}, c.animated, Policy::reveal, true, false);
        EXPECT_EQ(e.wm->animator->clockRunning(), c.moving);
        // The last column in view at the strip's end, scroll 2870 - 1440 = 1430: the first two are
        // parked on the left.
        const std::vector<Rect> revealed{
            {-704, 35, 705, 855}, {-704, 35, 705, 855}, {10, 35, 705, 855}, {725, 35, 705, 855}};
        if (!c.moving) {
            for (std::size_t k = 0; k < desk.main.size(); ++k)
                EXPECT_EQ(e.written(desk.main[k]), revealed[k]) << "written at once, column " << k;
        }
        e.platform.advance(2);
        for (std::size_t k = 0; k < desk.main.size(); ++k)
            EXPECT_EQ(e.system().window(desk.main[k])->frame, revealed[k])
                << "every window lands, column " << k;
    }
}

TEST(Relayout, FollowTracksTargetsWithoutSavingAndPlainFollowMovesAtOnce) {
    const auto file =
        std::filesystem::temp_directory_path() / ("relayout-follow-" + std::to_string(::getpid()) + ".json");
    Engine e(Config{}, file);
    Desk desk(e);
    e.platform.advance(3); // let the first save happen
    e.wm->strips.at(kMainKey).scroll = 300;
    e.overlays().clear();

    e.wm->relayout({kMainKey}, true, Policy::clamp, false, true);
    EXPECT_TRUE(e.wm->animator->isMoving(desk.main[1]));
    EXPECT_EQ(e.store->pending, nullptr) << "gesture steps leave saving to their closing relayout";
    EXPECT_EQ(e.overlays().count("refresh"), 0);
    EXPECT_GE(e.overlays().count("followFrames"), 1);

    e.platform.advance(1);
    e.wm->strips.at(kMainKey).scroll = 0;
    e.wm->relayout({kMainKey}, false, Policy::clamp, false, true);
    EXPECT_FALSE(e.wm->animator->clockRunning());
    // At the strip's start: two halves in view, the other two parked on the right.
    const std::vector<Rect> atStart{
        {10, 35, 705, 855}, {725, 35, 705, 855}, {1439, 35, 705, 855}, {1439, 35, 705, 855}};
    ASSERT_EQ(e.strip(kMainKey).windows(), desk.main);
    for (std::size_t k = 0; k < desk.main.size(); ++k)
        EXPECT_EQ(e.written(desk.main[k]), atStart[k]) << "column " << k;
    std::filesystem::remove(file);
}

TEST(Relayout, ExcludedWindowKeepsItsFrame) {
    Engine e;
    Desk desk(e);
    e.wm->strips.at(kMainKey).focusColumn(3);
    e.writer().clearRecords();
    e.wm->relayout({kMainKey}, false, Policy::reveal, true, false, desk.main[2]);
    EXPECT_TRUE(e.writer().callsFor(desk.main[2]).empty());
    EXPECT_FALSE(e.writer().callsFor(desk.main[0]).empty());
}

TEST(Relayout, ReservedHeightShortensWindowsButNotColumns) {
    Engine e;
    Desk desk(e);
    e.overlays().setReservedHeight([](int columns, const Display&) { return columns == 4 ? 60.0 : 0.0; });
    ASSERT_EQ(e.strip(kMainKey).windows(), desk.main);
    e.wm->strips.at(kMainKey).focusColumn(0);
    e.wm->strips.at(kMainKey).scroll = 0;
    e.wm->relayout({kMainKey}, false, Policy::reveal, true, false);
    // Widths and scroll are those of the full visible frame; only the heights lose the bar's 60:
    // 875 - 60 - 2 × 10 = 795.
    const std::vector<Rect> shortened{
        {10, 35, 705, 795}, {725, 35, 705, 795}, {1439, 35, 705, 795}, {1439, 35, 705, 795}};
    for (std::size_t k = 0; k < desk.main.size(); ++k)
        EXPECT_EQ(e.written(desk.main[k]), shortened[k]) << "column " << k;
    EXPECT_EQ(e.written(desk.main[0])->height(), kMain.visible.height() - 60 - 2 * e.wm->config.gap);

    // A reservation that is not a number reserves nothing.
    e.overlays().setReservedHeight(std::numeric_limits<double>::quiet_NaN());
    e.wm->relayout({kMainKey}, false, Policy::reveal, true, false);
    EXPECT_EQ(e.written(desk.main[0])->height(), kMain.visible.height() - 2 * e.wm->config.gap);
}

TEST(Relayout, DisplayWithoutAreaIsSkippedAndOthersStillLaidOut) {
    Engine e;
    Desk desk(e, true);
    Display flat = kMain;
    flat.visible.size.height = 0;
    e.wm->displays = {flat, kSide};
    e.wm->strips.at(kMainKey).focusColumn(3);
    const Strip before = e.strip(kMainKey);
    e.writer().clearRecords();
    e.wm->strips.at(StripKey{"side", 0, 0}).scroll = -40;
    e.wm->relayout(e.wm->everyKey(), false, Policy::reveal, true, false);
    for (WindowID id : desk.main)
        EXPECT_TRUE(e.writer().callsFor(id).empty());
    EXPECT_EQ(e.strip(kMainKey), before);
    EXPECT_EQ(e.strip(StripKey{"side", 0, 0}).scroll, 0);
    for (const auto& call : e.writer().calls())
        EXPECT_TRUE(call.frame.isFinite());
}

TEST(Relayout, EmptyRelayoutStillRefreshesAndSchedulesTheSave) {
    const auto file =
        std::filesystem::temp_directory_path() / ("relayout-empty-" + std::to_string(::getpid()) + ".json");
    Engine e(Config{}, file);
    e.system().setDisplays({kMain});
    e.startAndSettle();
    e.platform.advance(2);
    e.overlays().clear();
    e.wm->relayout({}, true, Policy::reveal, true, false);
    EXPECT_EQ(e.overlays().names(), (std::vector<std::string>{"followFrames", "refresh"}));
    EXPECT_NE(e.store->pending, nullptr);
    std::filesystem::remove(file);
}

// ---- Size feedback ----------------------------------------------------------------------------

TEST(Relayout, RefusedSizesAreSentAgainAsOftenAsAllowed) {
    struct Case {
        int attempts;
        int resends;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
        Engine e;
        Desk desk(e);
        const WindowID id = desk.main[0];
        const Rect target = *e.wm->animator->target(id);
        // The app shrinks the window 8 points and keeps it so, whatever is written.
        e.writer().keepSize(id, {target.width() - 8, target.height()});
        e.system().window(id)->frame.size.width = target.width() - 8;
        e.writer().clearRecords();
        const double start = e.platform.scheduler->now();
        e.wm->checkSizes({kMainKey, kMainKey}, 0.72, c.attempts);
        e.platform.advance(10);
        std::vector<double> times;
        for (const auto& call : e.writer().callsFor(id))
            if (call.writeSize && call.frame == target) times.push_back(call.time - start);
        ASSERT_EQ(static_cast<int>(times.size()), c.resends) << c.attempts;
        for (int i = 0; i < c.resends; ++i)
            EXPECT_NEAR(times[i], 0.72 + i, 1e-9);
        // The other windows took their sizes and are left alone.
        EXPECT_TRUE(e.writer().callsFor(desk.main[1]).empty());
    }
}

TEST(Relayout, WiderThanAskedIsAcceptedBySizeChecks) {
    Engine e;
    Desk desk(e);
    const WindowID id = desk.main[0];
    const Rect target = *e.wm->animator->target(id);
    e.system().window(id)->frame.size.width = target.width() + 30;
    e.writer().clearRecords();
    e.wm->checkSizes({kMainKey}, 0.1, 2);
    e.platform.advance(5);
    EXPECT_TRUE(e.writer().callsFor(id).empty());
}

TEST(Relayout, MinimumWidthIsLearnedOnlyFromAnAppThatKeptItsWidth) {
    struct Case {
        double startWidth; // the window's width before tiling
        bool learned;
    };
    for (const Case& c : {Case{900, true}, Case{899, true}, Case{700, false}}) {
        SCOPED_TRACE(c.startWidth);
        Engine e;
        e.system().setDisplays({kMain});
        e.system().addApp(10, "com.example.wide", "Wide");
        const WindowID id = e.system().addWindow(10, "w", {100, 100, c.startWidth, 500}).id;
        const WindowID other = e.system().addWindow(10, "n", {900, 100, 700, 500}).id;
        e.writer().setMinimumSize(id, {c.startWidth >= 899 ? c.startWidth : 900, 0});
        e.startAndSettle();
        if (!c.learned) {
            EXPECT_FALSE(e.wm->minWidths.contains(id));
            continue;
        }
        ASSERT_TRUE(e.wm->minWidths.contains(id));
        EXPECT_EQ(e.wm->minWidths.at(id), c.startWidth);
        // The column was widened to fit, and it stays so through later layouts.
        const double fitted = (c.startWidth + 10) / (kMain.visible.width() - 10);
        EXPECT_NEAR(e.strip(kMainKey).columns[0].width, fitted, 1e-9);
        e.wm->retile();
        e.platform.advance(2);
        EXPECT_GE(e.system().window(id)->frame.width(), c.startWidth);
        EXPECT_EQ(e.wm->minWidths.at(id), c.startWidth);
        EXPECT_FALSE(e.wm->minWidths.contains(other));
    }
}

TEST(Relayout, AdoptingASizeTogglesFullWidthOrTakesTheFraction) {
    struct Case {
        const char* name;
        double width;
        std::optional<double> saved;
        double frameWidth;
        double expectWidth;
        std::optional<double> expectSaved;
    };
    const double vw = kMain.visible.width();
    const std::vector<Case> cases{
        {"full width remembers the old width", 0.5, std::nullopt, 0.95 * vw, 1.0, 0.5},
        {"again restores it", 1.0, 0.5, 0.95 * vw, 0.5, std::nullopt},
        {"full without memory opens at the default", 1.0, std::nullopt, vw, 0.5, std::nullopt},
        {"narrower takes the fraction", 0.5, 0.7, 353, (353.0 + 10) / (vw - 10), std::nullopt},
        {"tiny is kept at the smallest width", 0.5, std::nullopt, 20, 0.1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        e.wm->minWidths = {{1, 500}, {2, 500}, {3, 200}};
        Strip strip({wmtest::column({1, 2}, c.width), wmtest::column({3}, 0.3)});
        strip.columns[0].savedWidth = c.saved;
        e.wm->adoptSize({0, 0, c.frameWidth, 400}, 2, strip, kMain, std::nullopt);
        EXPECT_NEAR(strip.columns[0].width, c.expectWidth, 1e-12);
        EXPECT_EQ(strip.columns[0].savedWidth, c.expectSaved);
        EXPECT_FALSE(e.wm->minWidths.contains(1));
        EXPECT_FALSE(e.wm->minWidths.contains(2));
        EXPECT_TRUE(e.wm->minWidths.contains(3));
    }
    // Judged on the column as it was before the resize, when given.
    Engine e;
    Strip strip({wmtest::column({1}, 1.0)});
    Column before = wmtest::column({1}, 0.4);
    e.wm->adoptSize({0, 0, vw, 400}, 1, strip, kMain, before);
    EXPECT_EQ(strip.columns[0].width, 1.0);
    EXPECT_EQ(strip.columns[0].savedWidth, 0.4);
    // A window the strip does not hold changes nothing.
    const Strip unchanged = strip;
    e.wm->adoptSize({0, 0, 300, 400}, 99, strip, kMain, std::nullopt);
    EXPECT_EQ(strip, unchanged);
}

TEST(Relayout, ResizingOnItsOwnMarksOnlyTheFocusedWindowForAShortTime) {
    Engine e;
    Desk desk(e);
    e.wm->noteResizingOnItsOwn(desk.main[0]);
    EXPECT_FALSE(e.wm->isResizingOnItsOwn(desk.main[0])) << "not focused";

    e.wm->setFocusedID(desk.main[0]);
    e.overlays().clear();
    e.wm->noteResizingOnItsOwn(desk.main[0]);
    EXPECT_TRUE(e.wm->isResizingOnItsOwn(desk.main[0]));
    EXPECT_EQ(e.overlays().count("followFrames"), 1);
    e.platform.advance(0.3);
    e.wm->noteResizingOnItsOwn(desk.main[0]); // extended: no second follow, its own expiry
    EXPECT_EQ(e.overlays().count("followFrames"), 1);
    e.platform.advance(0.3); // the first check finds the mark extended
    EXPECT_TRUE(e.wm->isResizingOnItsOwn(desk.main[0]));
    EXPECT_EQ(e.overlays().count("refresh"), 0);
    e.platform.advance(0.3);
    EXPECT_FALSE(e.wm->isResizingOnItsOwn(desk.main[0]));
    EXPECT_FALSE(e.wm->resizingOnItsOwn.contains(desk.main[0]));
    EXPECT_EQ(e.overlays().count("refresh"), 1);
}

TEST(Relayout, ReleaseFallsBackToTheFirstDisplayAndSkipsWithoutOne) {
    Engine e;
    Desk desk(e, true);
    // The side display is gone from the manager's list: its windows go to the first display.
    e.wm->displays = {kMain};
    e.wm->releaseAll();
    EXPECT_EQ(e.system().requests("releaseAll").back().text, "6 windows, 1.500000 s");
    for (WindowID id : desk.side)
        EXPECT_EQ(e.system().window(id)->frame.intersection(kMain.visible), e.system().window(id)->frame);
    e.wm->displays.clear();
    e.wm->releaseAll();
    EXPECT_EQ(e.system().requests("releaseAll").back().text, "0 windows, 1.500000 s");
}

TEST(Relayout, ShownFramePrefersWhatTheWriterApplied) {
    Engine e;
    Desk desk(e);
    const WindowID id = desk.main[0];
    EXPECT_EQ(e.wm->shownFrame(id), e.writer().appliedFrame(id));
    e.writer().forgetWindow(id);
    EXPECT_EQ(e.wm->shownFrame(id), e.wm->animator->current(id));
    EXPECT_FALSE(e.wm->shownFrame(4242));
}

} // namespace
} // namespace window_manager_relayout_tests
} // namespace varandel
