/*
 * Checks what happens when one display switches between its numbered levels: which levels survive
 * and how they are renumbered, where focus settles, and how columns travel between levels. Levels
 * places windows by index, the test takes one step on the manager, and the stored levels, recorded
 * requests, overlay calls and spoken text are compared with what the step should leave. A level
 * number is part of the strip key, so when an empty level goes, the undo and redo stacks and the
 * window keys must move with the levels that shift. Many tests clear the recorded requests or
 * speech just before the step, so that setup is not counted as its effect.
 */
#include "VarandelEngine/LevelsTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace levels_tests {
namespace {

using eventstest::kMain;
using eventstest::LogCapture;
using levelstest::expectLevelSteps;
using levelstest::Levels;
using levelstest::LevelStep;
using State = ManagedWindow::State;

// Each old level gets undo and redo entries named after its number, so the names found afterwards
// tell which old level became which new one. With levels {}, {1}, {2} and level 1 shown next, the
// empty level 0 goes, old 1 becomes 0 and old 2 becomes 1, hence from is {1, 2} and the shown
// level is 0.
TEST(LevelsShow, RebuildsTheLevelsAndCarriesHistoriesAndKeys) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> before;
        int shown;
        int show;
        std::vector<std::vector<int>> after;
        std::vector<int> from; // the old level of each new level, -1 for a new one
        // Counted in the new numbering, so it can be lower than show: with {0}, {}, {2, 3},
        // showing level 2 ends on level 1 because the empty one between them is gone.
        int shownAfter;
    };
    // An empty level goes when it is not the one being shown, which is why showing empty level 0
    // again leaves all three in place. A number past the end is clamped to one new level: asking
    // for 7 with two levels gives level 2.
    const std::vector<Case> cases{
        {"an empty shown level at the bottom goes", {{0}, {1}, {}}, 2, 1, {{0}, {1}}, {0, 1}, 1},
        {"showing the empty shown level again keeps every number",
         {{}, {1}, {2}},
         0,
         0,
         {{}, {1}, {2}},
         {0, 1, 2},
         0},
        {"levels below an empty level that goes move up", {{}, {1}, {2}}, 0, 1, {{1}, {2}}, {1, 2}, 0},
        {"a level past the end is made at the bottom", {{0}, {1}}, 0, 7, {{0}, {1}, {}}, {0, 1, -1}, 2},
        {"an empty hidden level is closed up", {{0}, {}, {2, 3}}, 0, 2, {{0}, {2, 3}}, {0, 2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s;
        s.arrangeLevels(c.before, c.shown);
        // The old number goes into the names before the step, as the keys themselves are reused
        // for other levels afterwards.
        for (int n = 0; n < static_cast<int>(c.before.size()); ++n) {
            s.wm->undoStack[kMain.at(n)] = {Levels::tagged("undo " + std::to_string(n))};
            s.wm->redoStack[kMain.at(n)] = {Levels::tagged("redo " + std::to_string(n))};
        }
        // Drops what setup announced, so the last text read below comes from show.
        s.spoken.clear();

        // No case has a level 4, so the key only names the place: the level to show comes from the
        // first argument and the level being left from the manager's own record.
        s.wm->show(c.show, kMain.at(4), true);

        EXPECT_EQ(s.levelWindows(), s.byIndex(c.after));
        EXPECT_EQ(s.wm->shownLevel(kMain), c.shownAfter);
        EXPECT_EQ(s.wm->activeKey, kMain.at(c.shownAfter));
        for (int n = 0; n < static_cast<int>(c.after.size()); ++n) {
            const StripKey key = kMain.at(n);
            const int old = c.from[static_cast<std::size_t>(n)];
            // A level made by the step must start without histories. The check uses count because
            // operator[] would create the very entry it looks for.
            if (old < 0) {
                EXPECT_FALSE(s.wm->undoStack.count(key)) << n;
                EXPECT_FALSE(s.wm->redoStack.count(key)) << n;
            } else {
                // Stops the test here when the history did not arrive, since the next lines index
                // its first element.
                ASSERT_EQ(s.wm->undoStack[key].size(), 1u);
                EXPECT_EQ(s.wm->undoStack[key][0].name, "undo " + std::to_string(old)) << n;
                EXPECT_EQ(s.wm->redoStack[key][0].name, "redo " + std::to_string(old)) << n;
            }
            // A window stores its own strip key, which has to agree with the strip that holds it
            // after the renumbering.
            for (WindowID id : s.stripWindows(key))
                EXPECT_EQ(s.window(id)->key, key) << id;
            EXPECT_TRUE(s.wm->session().seen.count(key)) << n;
        }
        // The first key past the last level must hold no history. When three levels shrink to two,
        // key 2 still had "undo 2" before the step, and a leftover would pass to the next level
        // made there.
        EXPECT_FALSE(s.wm->undoStack.count(kMain.at(static_cast<int>(c.after.size()))));
        const auto& shownWindows = c.after[static_cast<std::size_t>(c.shownAfter)];
        // Levels are spoken counting from one, so shown level 0 of two is "Strip 1 of 2".
        EXPECT_EQ(s.spoken.back(), "Strip " + std::to_string(c.shownAfter + 1) + " of " +
                                       std::to_string(c.after.size()) +
                                       (shownWindows.empty() ? ", empty" : ""));
    }
}

// Floating, minimized and fullscreen windows are in no strip, so their keys need renumbering on
// their own. A key whose level survives follows that level; a key whose level is gone or never
// existed falls to the shown level.
TEST(LevelsShow, WindowsSetApartFollowTheirLevelOrTheShownOne) {
    Levels s;
    // Levels: 0 empty and shown, 1 and 2 with windows; three windows are out of the strips.
    s.arrangeLevels({{}, {1}, {2}}, 0);
    struct Apart {
        int index;
        State state;
        int level;    // keyed to before
        int expected; // level after showing level 1
    };
    // Showing level 1 removes empty level 0, so old 1 becomes 0 and old 2 becomes 1. The floating
    // window loses level 0 and lands on shown level 0, the minimized one follows 2 to 1, and the
    // fullscreen one, keyed to absent level 5, also lands on 0.
    const std::vector<Apart> apart{
        {0, State::floating, 0, 0}, {3, State::minimized, 2, 1}, {4, State::fullscreen, 5, 0}};
    for (const auto& a : apart) {
        auto w = s.window(s.ids.at(static_cast<std::size_t>(a.index)));
        w->state = a.state;
        w->key = kMain.at(a.level);
    }
    s.wm->show(1, kMain, true);
    ASSERT_EQ(s.storedLevels(kMain), (std::vector<int>{0, 1}));
    for (const auto& a : apart)
        EXPECT_EQ(s.window(s.ids.at(static_cast<std::size_t>(a.index)))->key, kMain.at(a.expected))
            << a.index;
}

// Covers one full reveal with focus: the old level's windows go off to the side, the new level
// appears in its final place, and focus, pointer, overlay and speech all follow it.
TEST(LevelsReveal, ShowingALevelParksTheOthersAtOnceAndFocusesWithAWarp) {
    Config config;
    config.mouseFollowsFocus = true;
    Levels s(3, config);
    s.arrangeLevels({{0, 1}, {2}}, 0);
    // Lays everything out and lets time pass first, so that motion left from setup is not taken
    // for motion started by show.
    s.wm->relayout(s.wm->everyKey(), false, WindowManager::ScrollPolicy::reveal, true, false);
    s.advance(1);
    s.wm->setFocusedID(s.ids[0]);
    LogCapture log;
    s.desk->clearRequests();

    s.wm->show(1, kMain, true);

    EXPECT_EQ(log.count("showing strip 2 of 2", "layout"), 1);
    const Rect screen = s.wm->displays.front().frame;
    for (WindowID id : {s.ids[0], s.ids[1]}) {
        EXPECT_FALSE(s.wm->animator->isMoving(id)) << "hidden levels are parked at once";
        auto parked = s.wm->animator->target(id);
        ASSERT_TRUE(parked);
        // A parked window keeps a strip one unit wide on the screen. On a screen from 0 to 1000
        // its right edge would be at 1 or its left edge at 999.
        EXPECT_TRUE(parked->maxX() == screen.minX() + 1 || parked->minX() == screen.maxX() - 1) << id;
    }
    EXPECT_FALSE(s.wm->animator->isMoving(s.ids[2])) << "the shown level is laid out without animation";
    EXPECT_EQ(s.requests("focus", s.ids[2]), 1);
    auto target = s.wm->animator->target(s.ids[2]);
    ASSERT_TRUE(target);
    ASSERT_FALSE(s.input().warps().empty());
    // The pointer goes to the centre of the frame the window is headed for.
    EXPECT_EQ(s.input().warps().back(), target->center());
    EXPECT_EQ(s.overlays->last("showLevels")->key, kMain.at(1));
    EXPECT_EQ(s.spoken.back(), "Strip 2 of 2");
    EXPECT_FALSE(s.focus().heldBack);
}

// A pinned timeline suppresses only the focus request, even though show is called with focus
// wanted. The active key, the layout, the overlay and the announcement change as usual.
TEST(LevelsReveal, APinnedTimelineKeepsFocusWhereItIs) {
    Levels s(3);
    s.arrangeLevels({{0, 1}, {2}}, 0);
    s.overlays->beginTimelinePeek(kMain);
    s.overlays->endTimelinePeek(true);
    s.desk->clearRequests();
    s.overlays->clear();

    s.wm->show(1, kMain, true);

    EXPECT_EQ(s.desk->count("focus"), 0);
    EXPECT_EQ(s.wm->activeKey, kMain.at(1));
    EXPECT_TRUE(s.wm->animator->target(s.ids[2]));
    EXPECT_EQ(s.overlays->count("showLevels"), 1);
    EXPECT_EQ(s.spoken.back(), "Strip 2 of 2");
}

// Asking for level 7 with two filled levels makes empty level 2. There is no window to focus
// there, so focus is cleared and the window just left is remembered as held back.
TEST(LevelsReveal, AnEmptyLevelClearsFocusAndHoldsTheLeftWindowBack) {
    Levels s(2);
    s.arrangeLevels({{0}, {1}}, 0);
    s.wm->setFocusedID(s.ids[0]);
    s.overlays->clear();

    s.wm->show(7, kMain, true);

    EXPECT_EQ(s.storedLevels(kMain), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.wm->shownLevel(kMain), 2);
    EXPECT_FALSE(s.wm->focusedID());
    EXPECT_EQ(s.focus().heldBack, s.ids[0]);
    EXPECT_GE(s.overlays->count("refresh"), 1);
    EXPECT_EQ(s.overlays->last("showLevels")->key, kMain.at(2));
    EXPECT_EQ(s.spoken.back(), "Strip 3 of 3, empty");
}

// Closing an overlay makes the manager compare the focused window's level with the shown one. It
// asks for focus only if they differ, the shown strip has a window and tiling runs; with an empty
// shown strip it clears focus and holds the old window back instead.
TEST(LevelsFocus, SettlingMovesFocusOffAHiddenLevelOnly) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> levels;
        int shown;
        int focused; // window index
        bool running;
        std::optional<int> requested; // window index asked for
        bool heldBack;
    };
    const std::vector<Case> cases{
        {"to the shown strip's focused window", {{0}, {1, 2}}, 1, 0, true, 2, false},
        {"an empty shown strip holds the window back", {{0}, {}}, 1, 0, true, std::nullopt, true},
        {"focus already on the shown level", {{0}, {1}}, 1, 1, true, std::nullopt, false},
        {"tiling stopped", {{0}, {1}}, 1, 0, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(3);
        s.arrangeLevels(c.levels, c.shown);
        s.wm->setFocusedID(s.ids.at(static_cast<std::size_t>(c.focused)));
        // Changed after the arrangement and focus are in place, so only the settling sees stopped
        // tiling.
        if (!c.running) s.wm->running = false;
        s.desk->clearRequests();

        s.wm->overlayClosed();

        if (c.requested) {
            const WindowID want = s.ids.at(static_cast<std::size_t>(*c.requested));
            EXPECT_EQ(s.requests("focus", want), 1);
            EXPECT_EQ(s.wm->focusedID(), want);
            EXPECT_TRUE(s.input().warps().empty()) << "no pointer warp";
        } else {
            EXPECT_EQ(s.desk->count("focus"), 0);
        }
        EXPECT_EQ(s.focus().heldBack.has_value(), c.heldBack);
        if (c.heldBack) {
            EXPECT_EQ(s.focus().heldBack, s.ids.at(static_cast<std::size_t>(c.focused)));
            EXPECT_FALSE(s.wm->focusedID());
        }
        s.wm->running = true;
    }
}

// The order inside show matters: the level must change before the Overview's closing settles
// focus. Settled against the old level, window 0 would already be in the right place and no
// request would go out.
TEST(LevelsFocus, AnOverviewClosedByARevealSettlesAgainstTheNewLevel) {
    Levels s(3);
    s.arrangeLevels({{0}, {1, 2}}, 0);
    // Picks window 1 explicitly, because in this same arrangement the settling test above finds
    // window 2 focused.
    s.wm->strips[kMain.at(1)].focusWindow(s.ids[1]);
    s.wm->setFocusedID(s.ids[0]);
    s.overlays->showOverview(kMain);
    s.desk->clearRequests();

    // Without focus the reveal asks for nothing itself: the request comes from the Overview closing.
    s.wm->show(1, kMain, false);

    EXPECT_FALSE(s.overlays->overviewOpen());
    EXPECT_EQ(s.requests("focus", s.ids[1]), 1);
    EXPECT_EQ(s.desk->count("focus"), 1);
}

// Losing windows delays automatic focus for one second, but only if they were on the level in
// view. With space 4 current and level 1 shown, level 0 of that space is hidden, and level 1 of
// space 5 does not count despite its matching number.
TEST(LevelsFocus, ALostWindowHoldsAutomaticFocusOnlyOnTheShownLevel) {
    Config config;
    Levels s(2, config);
    s.desk->setSupportsSpaces(true);
    s.desk->setCurrentSpace("main", 4);
    s.wm->refreshSpaces();
    const StripKey place{"main", 4, 0};
    s.wm->shownLevels[place] = 1;
    struct Case {
        StripKey key;
        bool held;
    };
    for (const auto& c :
         std::vector<Case>{{place.at(1), true}, {place.at(0), false}, {StripKey{"main", 5, 1}, false}}) {
        // The first case sets a hold, which would otherwise make the following cases fail.
        s.focus().holdNextUntil.reset();
        s.wm->stripLostWindows(c.key);
        if (c.held)
            EXPECT_EQ(s.focus().holdNextUntil, s.now() + 1.0) << c.key.level;
        else
            EXPECT_FALSE(s.focus().holdNextUntil) << c.key.space << " " << c.key.level;
    }
}

// Stepping makes a new level only below a last level that has windows, so empty levels never pile
// up. A step of 5 from level 0 of two counts as one step down and ends on level 1 without making
// another.
TEST(LevelMoves, SteppingThroughLevels) {
    const std::vector<LevelStep> cases{
        {"above the top: nothing", {{0}, {1}}, 0, -1, {{0}, {1}}, 0},
        {"below a last level with windows makes one", {{0}, {1}}, 1, 1, {{0}, {1}, {}}, 2},
        {"below an empty last level: nothing", {{0}, {}}, 1, 1, {{0}, {}}, 1},
        {"from an empty top level down", {{}, {1}, {2}}, 0, 1, {{1}, {2}}, 0},
        {"an overshoot shows the level right below", {{0}, {1}}, 0, 5, {{0}, {1}}, 1},
    };
    expectLevelSteps(cases, [](Levels& s, const LevelStep& c) { s.wm->goToStrip(c.by); });
}

// A column may open a new level at either end only if it leaves others behind, since otherwise the
// level it left would be empty and go. From {0, 1}, {2}, moving window 1 up gives {1}, {0}, {2}.
// From {0}, {1}, moving window 0 down joins it after window 1, and the merged level becomes level
// 0.
TEST(LevelMoves, ColumnsMoveUpAndDownTheLevels) {
    const std::vector<LevelStep> cases{
        {"a lone column makes no level on top", {{0}, {1}}, 0, -1, {{0}, {1}}, 0},
        {"a column leaving others makes a level on top", {{0, 1}, {2}}, 0, -1, {{1}, {0}, {2}}, 0},
        {"a lone column makes no level at the bottom", {{0}, {1}}, 1, 1, {{0}, {1}}, 1},
        {"a lone column joins the level below and its level goes", {{0}, {1}}, 0, 1, {{1, 0}}, 0},
        {"to the level above an existing one", {{0}, {1, 2}}, 1, -1, {{0, 2}, {1}}, 0},
    };
    expectLevelSteps(cases, [](Levels& s, const LevelStep& c) {
        // The last column is the one that moves, so in {0, 1} it is window 1.
        s.wm->strips[kMain.at(c.shown)].focusColumn(s.wm->strips[kMain.at(c.shown)].count() - 1);
        s.wm->moveColumnToStrip(c.by);
    });
}

// Width, weights, tabbing and the active tab must survive the move. The values differ from an
// even, untabbed column so that a rebuilt one would show up.
TEST(LevelMoves, ATabbedColumnArrivesWholeAndFocused) {
    Levels s(4);
    s.arrangeLevels({{0}, {3}}, 0);
    Strip& top = s.wm->strips[kMain];
    Column stack({s.ids[1], s.ids[2]}, 0.4, true, std::vector<double>{2.0, 1.0});
    stack.active = 1;
    ASSERT_TRUE(top.insertColumn(stack, std::nullopt, true));
    // The column was put into the strip directly, so the windows' own keys are set by hand to
    // match.
    for (WindowID id : {s.ids[1], s.ids[2]})
        s.window(id)->key = kMain;
    s.wm->activeKey = kMain;
    s.desk->clearRequests();

    s.wm->moveColumnToStrip(1);

    // Looked up again after the move rather than through the earlier reference, as the strips may
    // have been rearranged.
    const Strip& below = *s.findStrip(kMain.at(1));
    ASSERT_EQ(below.count(), 2);
    const Column& moved = below.columns[static_cast<std::size_t>(below.focused)];
    EXPECT_EQ(moved.windows, stack.windows);
    EXPECT_EQ(moved.weights, stack.weights);
    EXPECT_EQ(moved.width, 0.4);
    EXPECT_TRUE(moved.tabbed);
    EXPECT_EQ(moved.active, 1);
    EXPECT_EQ(s.wm->activeKey, kMain.at(1));
    EXPECT_EQ(s.window(s.ids[2])->key, kMain.at(1));
    EXPECT_EQ(s.requests("focus", s.ids[2]), 1) << "the moved column's active window is focused";
    EXPECT_EQ(s.spoken.back(), "Strip 2 of 2");
}

// The window is 400 wide and starts 200 left of the middle, so its centre falls exactly on the
// display's and neither side is nearer. The tie goes right.
TEST(LevelsParking, AWindowCentredOnTheDisplayParksRight) {
    Levels s(1);
    const Display d = s.wm->displays.front();
    const Rect centred{d.frame.midX() - 200, 100, 400, 300};
    s.wm->animator->assume(s.ids[0], centred);
    auto parked = s.wm->parkedFrame(s.ids[0], d);
    ASSERT_TRUE(parked);
    EXPECT_EQ(*parked, Parking::park(centred, Parking::Side::right, d.frame, {}));
}

} // namespace
} // namespace levels_tests
} // namespace varandel
