/*
 * Checks moves between the strips stacked as levels on one display: going to a level, moving a
 * column, sending a window, and naming strips or finding them by name. Levels builds the windows,
 * arrangeLevels places them by index and picks the level shown, and kMain.at(n) is the key of
 * level n, with kMain itself as level 0. Levels count from 0 in the code but from 1 in logs and
 * speech. Making or dropping a level renumbers those below it, so windows' keys, undo stacks and
 * the shown level must move along, and many of the checks are about that.
 */
#include "Host/Foundation/Collation.h"
#include "VarandelEngine/LevelsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varandel {
namespace level_moves_tests {
namespace {

using eventstest::kMain;
using eventstest::LogCapture;
using levelstest::Levels;
using State = ManagedWindow::State;

// ---- Going to a level -------------------------------------------------------------------------

TEST(LevelMoves, GoingBelowTheLastLevelMakesAnEmptyOneAndHoldsTheFocusedWindowBack) {
    Levels s(2);
    s.arrangeLevels({{0}, {1}}, 1);
    s.wm->setFocusedID(s.ids[1]);
    LogCapture log;

    // The argument is an offset from the level shown: 1 + 1 = 2 lies just past the last level, so
    // level 2 is made.
    s.wm->goToStrip(1);

    EXPECT_EQ(s.storedLevels(kMain), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.wm->shownLevel(kMain), 2);
    EXPECT_EQ(s.wm->activeKey, kMain.at(2));
    // An empty level has no window to focus, so focus is cleared and the window that had it is
    // remembered as held back.
    EXPECT_FALSE(s.wm->focusedID());
    EXPECT_EQ(s.focus().heldBack, s.ids[1]);
    EXPECT_EQ(log.count("showing strip 3 of 3", "layout"), 1);
    EXPECT_EQ(s.spoken.back(), "Strip 3 of 3, empty");
}

TEST(LevelMoves, GoingToALevelByItsPosition) {
    struct Case {
        const char* name;
        int index;
        bool running;
        int shownAfter;
        bool revealed; // the levels view came up
    };
    // Positions count from 0, and unlike a step with goToStrip, a position outside 0 to 2 makes no
    // level and changes nothing.
    const std::vector<Case> cases{
        {"the level below", 1, true, 1, true},
        {"the last level", 2, true, 2, true},
        {"the level already shown: not even the levels view", 0, true, 0, false},
        {"before the first", -1, true, 0, false},
        {"past the last", 3, true, 0, false},
        {"tiling stopped", 1, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(3);
        s.arrangeLevels({{0}, {1}, {2}}, 0);
        s.overlays->clear();
        s.spoken.clear();
        if (!c.running) s.wm->running = false;

        // The key passed is on level 2 while level 0 is shown, yet index 1 still leads to level 1:
        // the index is a position on the display, not a step from the key's level.
        s.wm->goToStripAt(c.index, kMain.at(2));

        s.wm->running = true;
        EXPECT_EQ(s.wm->shownLevel(kMain), c.shownAfter);
        // The levels view and the announcement come together, and both stay away when the shown
        // level does not change.
        EXPECT_EQ(s.overlays->count("showLevels"), c.revealed ? 1 : 0);
        EXPECT_EQ(s.spoken.empty(), !c.revealed);
        EXPECT_EQ(s.storedLevels(kMain), (std::vector<int>{0, 1, 2}));
    }
}

// ---- Moving the focused column ----------------------------------------------------------------

TEST(LevelMoves, AMovedColumnMakesALevelOnlyWhenItLeavesOthersBehind) {
    // After its name, a case gives the levels before, the level shown, the step, the levels after
    // and the level shown then. In the last case window 0 lands behind window 1, its old level
    // disappears, and the joined level moves up from 1 to 0, so the shown number is 0 although
    // another strip is now on screen.
    const std::vector<levelstest::LevelStep> cases{
        {"one column at the top: nothing", {{0}, {1}}, 0, -1, {{0}, {1}}, 0},
        {"two columns at the top: a new level 0 holds the moved one",
         {{0, 1}, {2}},
         0,
         -1,
         {{1}, {0}, {2}},
         0},
        {"one column at the bottom: nothing", {{0}, {1}}, 1, 1, {{0}, {1}}, 1},
        {"two columns at the bottom: a new level below", {{0}, {1, 2}}, 1, 1, {{0}, {1}, {2}}, 2},
        {"one column on a higher level joins the one below; its level goes", {{0}, {1}}, 0, 1, {{1, 0}}, 0},
    };
    levelstest::expectLevelSteps(cases, [](Levels& s, const levelstest::LevelStep& c) {
        Strip& from = s.wm->strips[kMain.at(c.shown)];
        // The last column is the one that moves, so with {{0, 1}, {2}} a step up carries window 1
        // and leaves window 0 behind.
        from.focusColumn(from.count() - 1);
        s.wm->moveColumnToStrip(c.by);
    });
}

TEST(LevelMoves, AColumnMovedOnTopIsFocusedAndTheLevelsBelowKeepTheirPast) {
    Levels s(3);
    s.arrangeLevels({{0, 1}, {2}}, 0);
    // Each level gets an undo entry tagged with its old number, which shows later where its past
    // ended up.
    for (int n = 0; n < 2; ++n)
        s.wm->undoStack[kMain.at(n)] = {Levels::tagged("undo " + std::to_string(n))};
    s.wm->strips[kMain].focusColumn(1);
    // Requests from the setup are dropped, so the count of focus requests below belongs to the
    // move alone.
    s.desk->clearRequests();
    LogCapture log;

    s.wm->moveColumnToStrip(-1);

    EXPECT_EQ(log.count("column moved to the strip above", "layout"), 1);
    // The new level 0 starts without a past. Old level 0 is now level 1 and old level 1 is level
    // 2, and each took its undo stack along; left under the old numbers, an undo would act on the
    // wrong strip.
    EXPECT_FALSE(s.wm->undoStack.count(kMain.at(0)));
    EXPECT_EQ(s.wm->undoStack.at(kMain.at(1)).front().name, "undo 0");
    EXPECT_EQ(s.wm->undoStack.at(kMain.at(2)).front().name, "undo 1");
    // The key held by each window is renumbered too, also for window 2, whose strip took no part
    // in the move.
    EXPECT_EQ(s.window(s.ids[1])->key, kMain.at(0));
    EXPECT_EQ(s.window(s.ids[0])->key, kMain.at(1));
    EXPECT_EQ(s.window(s.ids[2])->key, kMain.at(2));
    EXPECT_EQ(s.requests("focus", s.ids[1]), 1);
    EXPECT_EQ(s.spoken.back(), "Strip 1 of 3");
}

TEST(LevelMoves, ATabbedColumnKeepsItsTabsWhileASentWindowArrivesAlone) {
    Levels s(4);
    s.arrangeLevels({{0}, {3}}, 0);
    Strip& top = s.wm->strips[kMain];
    // Unequal weights, a width of 0.4 and tabbing make it visible if any of these is lost on the
    // way.
    Column tabs({s.ids[1], s.ids[2]}, 0.4, true, std::vector<double>{2.0, 1.0});
    tabs.active = 1;
    ASSERT_TRUE(top.insertColumn(tabs, std::nullopt, true));
    // Inserting the column into the strip directly leaves the windows' own keys to be set by hand,
    // so that they agree with the strip that holds them.
    for (WindowID id : {s.ids[1], s.ids[2]})
        s.window(id)->key = kMain;

    // The whole column goes down…
    s.wm->moveColumnToStrip(1);
    const Strip& below = s.strip(kMain.at(1));
    // Window 3's column was there first, so the tabs arrive as the second column, at index 1.
    ASSERT_EQ(below.count(), 2);
    EXPECT_EQ(below.columns[1].windows, tabs.windows);
    EXPECT_TRUE(below.columns[1].tabbed);
    EXPECT_EQ(below.columns[1].weights, tabs.weights);
    EXPECT_EQ(below.columns[1].width, 0.4);

    // …but one of its windows sent back up travels on its own, at the column's width.
    s.wm->sendToStrip(s.ids[2], 0);
    const Strip& above = s.strip(kMain.at(0));
    auto at = above.locate(s.ids[2]);
    // The position is dereferenced next, so a window that did not arrive has to end the test here.
    ASSERT_TRUE(at);
    const Column& arrived = above.columns[static_cast<std::size_t>(at->column)];
    EXPECT_EQ(arrived.windows, std::vector<WindowID>{s.ids[2]});
    EXPECT_FALSE(arrived.tabbed);
    EXPECT_EQ(arrived.width, 0.4);
    EXPECT_EQ(arrived.weights, std::vector<double>{1.0});
    // The other tab stays below in the column it was in, now by itself.
    EXPECT_EQ(s.strip(kMain.at(1)).columns[1].windows, std::vector<WindowID>{s.ids[1]});
}

// ---- Sending one window -----------------------------------------------------------------------

TEST(LevelMoves, SendingAWindowByIndex) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> before;
        int shown;
        int window;
        // The target level as a position from 0. -1 stands for a new level on top, and the count
        // or more for a new one at the bottom.
        int index;
        std::vector<std::vector<int>> after;
        int shownAfter;
        std::optional<std::string> logged; // "sent to strip …" after the window's label
    };
    // The logged number is the one at the time of arrival, before an emptied level is dropped.
    // With {{0}, {1}, {2}}, window 1 sent to index 2 is logged as "strip 3 of 3", though only two
    // levels remain afterwards. A level that is shown is kept even when its last window leaves.
    const std::vector<Case> cases{
        {"to the level above", {{0}, {1, 2}}, 1, 2, 0, {{0, 2}, {1}}, 1, "sent to strip 1 of 2"},
        {"-1: a new level on top; the shown strip stays shown under its new number",
         {{0, 1}, {2}},
         0,
         1,
         -1,
         {{1}, {0}, {2}},
         1,
         "sent to strip 1 of 3"},
        {"the count: a new level at the bottom",
         {{0, 1}, {2}},
         0,
         0,
         2,
         {{1}, {2}, {0}},
         0,
         "sent to strip 3 of 3"},
        {"past the count: a new level at the bottom too",
         {{0, 1}, {2}},
         0,
         0,
         9,
         {{1}, {2}, {0}},
         0,
         "sent to strip 3 of 3"},
        {"its own level: nothing", {{0, 1}, {2}}, 0, 0, 0, {{0, 1}, {2}}, 0, std::nullopt},
        {"the last window of a hidden level: that level goes",
         {{0}, {1}, {2}},
         0,
         1,
         2,
         {{0}, {2, 1}},
         0,
         "sent to strip 3 of 3"},
        {"the only window of the shown level: it stays, empty",
         {{0}, {1}},
         0,
         0,
         1,
         {{}, {1, 0}},
         0,
         "sent to strip 2 of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(3);
        s.arrangeLevels(c.before, c.shown);
        const WindowID id = s.ids.at(static_cast<std::size_t>(c.window));
        s.overlays->clear();
        s.spoken.clear();
        LogCapture log;

        s.wm->sendToStrip(id, c.index);

        // The cases name windows by index; byIndex turns these into the real ids before comparing.
        EXPECT_EQ(s.levelWindows(), s.byIndex(c.after));
        EXPECT_EQ(s.wm->shownLevel(kMain), c.shownAfter);
        const std::string label = "Editor#" + std::to_string(id) + " ";
        // When the window is already on the level asked for, the layout log must stay empty.
        if (c.logged)
            EXPECT_EQ(log.count(label + *c.logged, "layout"), 1);
        else
            EXPECT_TRUE(log.messages("layout").empty());
        // Every window's key has to match the strip that holds it, including windows that were not
        // sent but whose level got a new number.
        for (int n = 0; n < static_cast<int>(c.after.size()); ++n)
            for (WindowID w : s.stripWindows(kMain.at(n)))
                EXPECT_EQ(s.window(w)->key, kMain.at(n)) << w;
        // No reveal: nothing is announced and the levels view stays away.
        EXPECT_TRUE(s.spoken.empty());
        EXPECT_EQ(s.overlays->count("showLevels"), 0);
    }
}

TEST(LevelMoves, SendingLeavesTheTargetStripsFocusAlone) {
    Levels s(4);
    s.arrangeLevels({{0, 1, 2}, {3}}, 1);
    s.wm->strips[kMain].focusColumn(0);

    s.wm->sendToStrip(s.ids[3], 0);

    const Strip& top = s.strip(kMain);
    // Window 3 is placed right after the focused column, giving 0, 3, 1, 2, and the focused index
    // stays at 0. Placing it before that column would have left the index pointing at the
    // newcomer.
    EXPECT_EQ(top.windows(), (std::vector<WindowID>{s.ids[0], s.ids[3], s.ids[1], s.ids[2]}));
    EXPECT_EQ(top.focused, 0);
}

TEST(LevelMoves, SendingByAnOffsetFromTheWindowsOwnLevel) {
    // Each case ends in a shape only its own path gives: a level made on top, one made at the
    // bottom, or the level that is there. The window's old level stays while it holds windows, and
    // the level shown stays the one shown (its number moves when a level is made above it).
    struct Case {
        const char* name;
        std::vector<std::vector<int>> before; // level 0 shown
        int window;
        int by;
        std::vector<std::vector<int>> after;
        int shownAfter;
    };
    // The step is added to the window's level: 0 - 1 lies above the top and 0 + 5 lies past the
    // two levels, so both end in a new level, one at each end.
    const std::vector<Case> cases{
        {"from the top upwards: a new level on top", {{0, 1}, {2}}, 0, -1, {{0}, {1}, {2}}, 1},
        {"from the bottom downwards: a new level at the bottom", {{0}, {1, 2}}, 2, 1, {{0}, {1}, {2}}, 0},
        {"far past the bottom: a new level at the bottom too", {{0, 1}, {2}}, 0, 5, {{1}, {2}, {0}}, 0},
        {"one down, into the level that is there", {{0, 1}, {2}}, 1, 1, {{0}, {2, 1}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(3);
        s.arrangeLevels(c.before, 0);
        // In the second case window 2 sits on hidden level 1, so a step of 1 means level 2.
        // Counted from the shown level 0 it would mean level 1, where the window already is, and
        // nothing would move.
        s.wm->sendToStripBy(s.ids.at(static_cast<std::size_t>(c.window)), c.by);
        EXPECT_EQ(s.levelWindows(), s.byIndex(c.after));
        EXPECT_EQ(s.wm->shownLevel(kMain), c.shownAfter);
    }
}

TEST(LevelMoves, SendingTheFocusedWindowAwaySettlesFocusUnlessAnOverlayIsOpen) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> before;
        bool overview;
        std::optional<int> focusedAfter; // window index
        bool heldBack;
    };
    // In the first case window 1 remains on the shown strip and takes the focus. In the second
    // nothing remains, so there is no window to give it to.
    const std::vector<Case> cases{
        {"to the shown strip's focused window", {{0, 1}, {2}}, false, 1, false},
        {"the shown strip left empty: focus is cleared, the window held back",
         {{0}, {2}},
         false,
         std::nullopt,
         true},
        {"the Overview open: focus is left alone", {{0, 1}, {2}}, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(3);
        s.arrangeLevels(c.before, 0);
        // The strip's own focus and the manager's focused window are set separately, and both must
        // point at window 0 for it to count as the focused window being sent away.
        s.wm->strips[kMain].focusWindow(s.ids[0]);
        s.wm->setFocusedID(s.ids[0]);
        if (c.overview) s.overlays->showOverview(kMain);
        s.desk->clearRequests();

        s.wm->sendToStrip(s.ids[0], 1);

        if (c.focusedAfter)
            EXPECT_EQ(s.wm->focusedID(), s.ids.at(static_cast<std::size_t>(*c.focusedAfter)));
        else
            EXPECT_FALSE(s.wm->focusedID());
        // A window is held back in just the case where focus was cleared; with the Overview open,
        // window 0 keeps the focus although it now sits on a hidden level.
        EXPECT_EQ(s.focus().heldBack.has_value(), c.heldBack);
        EXPECT_TRUE(s.input().warps().empty()) << "no pointer warp";
    }
}

TEST(LevelMoves, OnlyATiledWindowInItsStripIsSent) {
    Levels s(3);
    s.arrangeLevels({{0, 1}, {2}}, 0);
    auto floating = s.window(s.ids[1]);
    // The floating window is taken out of its strip by hand, so its state and the strip agree
    // before anything is sent.
    s.wm->strips[kMain].remove(s.ids[1]);
    floating->state = State::floating;
    // A full copy of the strips, taken after the setup, so any change by the calls below shows up
    // in the comparison.
    const auto before = s.wm->strips;

    s.wm->sendToStrip(s.ids[1], 1); // floating
    s.wm->sendToStrip(99999, 1);    // not tracked
    s.wm->sendToStripBy(99999, 1);
    // Window 0 is tiled and in its strip, which leaves the stopped tiling as the one reason to
    // refuse it.
    s.wm->running = false;
    s.wm->sendToStrip(s.ids[0], 1); // tiling stopped
    s.wm->running = true;

    EXPECT_EQ(s.wm->strips, before);
}

// ---- Named strips -----------------------------------------------------------------------------

TEST(NamedStrips, NamesAreTrimmedAndABlankNameTakesTheNameAway) {
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::optional<std::string> stored;
        std::string logged;
    };
    // Trimming covers the no-break space U+00A0 and the ideographic space U+3000 as well as ASCII
    // blanks, while the two spaces inside "Side  work" are kept. A name with nothing left after
    // trimming counts as no name.
    const std::vector<Case> cases{
        {"spaces and a newline around", std::string("  Work \n"), "Work", "strip named Work"},
        {"Unicode blanks around", std::string("\u00a0Mail\u3000"), "Mail", "strip named Mail"},
        {"inner blanks stay", std::string(" Side  work "), "Side  work", "strip named Side  work"},
        {"only blanks", std::string(" \t\n "), std::nullopt, "strip's name taken away"},
        {"no name", std::nullopt, std::nullopt, "strip's name taken away"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(2);
        s.arrangeLevels({{0}, {1}}, 0);
        // An earlier name is needed to tell a name taken away from one that was never set.
        s.wm->strips[kMain.at(1)].name = "Old";
        s.overlays->clear();
        LogCapture log;

        s.wm->name(kMain.at(1), c.given);

        EXPECT_EQ(s.strip(kMain.at(1)).name, c.stored);
        // The whole layout log is compared, so a rename writes this one line and nothing else.
        EXPECT_EQ(log.messages("layout"), std::vector<std::string>{c.logged});
        EXPECT_EQ(s.overlays->count("refresh"), 1);
        EXPECT_EQ(s.strip(kMain.at(1)).windows(), std::vector<WindowID>{s.ids[1]});
    }
}

TEST(NamedStrips, NamingALevelWithoutAStripStoresAnEmptyNamedOne) {
    Levels s(1);
    s.wm->name(kMain.at(4), std::string("Later"));
    // The strip is stored under the very key that was given, level 4, and is not moved up to a
    // nearer number.
    ASSERT_TRUE(s.findStrip(kMain.at(4)));
    EXPECT_TRUE(s.strip(kMain.at(4)).isEmpty());
    EXPECT_EQ(s.strip(kMain.at(4)).name, "Later");

    s.wm->running = false;
    s.wm->name(kMain, std::string("Stopped"));
    EXPECT_FALSE(s.strip(kMain).name) << "nothing is named while tiling is stopped";
    s.wm->running = true;
}

// Taking the name of a level that has no strip stores an empty strip too, without a name.
TEST(NamedStrips, TakingTheNameOfALevelWithoutAStripStoresAnEmptyOne) {
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::string logged;
    };
    // " \n" is blank once trimmed, so it has to behave just like no name, down to the log line.
    const std::vector<Case> cases{
        {"no name", std::nullopt, "strip's name taken away"},
        {"a blank name", std::string(" \n"), "strip's name taken away"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(1);
        ASSERT_FALSE(s.findStrip(kMain.at(2)));
        LogCapture log;
        s.wm->name(kMain.at(2), c.given);
        ASSERT_TRUE(s.findStrip(kMain.at(2))) << "an empty strip is stored under the key";
        EXPECT_TRUE(s.strip(kMain.at(2)).isEmpty());
        EXPECT_FALSE(s.strip(kMain.at(2)).name);
        EXPECT_EQ(log.messages("layout"), std::vector<std::string>{c.logged});
    }
}

TEST(NamedStrips, LookupIgnoresCaseAndBlanksAndTakesTheLowestReachableLevel) {
    struct Case {
        const char* asked;
        std::optional<int> level;
    };
    // Of the two strips called "mail" the one on level 1 wins over level 3. "été" finds "ÉTÉ", so
    // case is ignored beyond ASCII, and "Mai" finds nothing because the whole name has to match.
    const std::vector<Case> cases{
        {"mail", 1},             // the same name on levels 1 and 3
        {"  MAIL\n", 1},         //
        {"code", 2},             //
        {"été", 0},              // stored as "ÉTÉ"
        {"draft", std::nullopt}, // an empty level that is not shown cannot be reached
        {"Mai", std::nullopt},
        {"   ", std::nullopt},
    };
    Levels s(4);
    s.arrangeLevels({{0}, {1}, {2}, {3}}, 0);
    s.wm->strips[kMain.at(0)].name = "ÉTÉ";
    s.wm->strips[kMain.at(1)].name = "Mail";
    s.wm->strips[kMain.at(2)].name = "Code";
    s.wm->strips[kMain.at(3)].name = "mail";
    Strip draft;
    draft.name = "Draft";
    s.wm->strips[kMain.at(4)] = draft;
    for (const auto& c : cases) {
        // The last argument says whether a missing strip may be made; here it may not. The key
        // passed is on level 2, yet the answer does not depend on that level.
        auto found = s.wm->stripKeyNamed(c.asked, kMain.at(2), false);
        if (c.level)
            EXPECT_EQ(found, kMain.at(*c.level)) << c.asked;
        else
            EXPECT_FALSE(found) << c.asked;
    }
    EXPECT_EQ(s.storedLevels(kMain), (std::vector<int>{0, 1, 2, 3, 4})) << "looking makes nothing";
}

TEST(NamedStrips, AStripIsMadeAtTheBottomForANameNoReachableLevelCarries) {
    Levels s(3);
    s.arrangeLevels({{0}, {1}, {2}}, 0);
    Strip draft; // level 3: named, empty, not shown, with a past of its own
    draft.name = "Draft";
    s.wm->strips[kMain.at(3)] = draft;
    // An undo entry left at level 3 shows whether the new strip wrongly inherits it.
    s.wm->undoStack[kMain.at(3)] = {Levels::tagged("old")};
    // Layout work from the setup is run and given time to finish before the records are cleared,
    // so a write seen later can come only from making the strip.
    s.wm->relayout(s.wm->everyKey(), false, WindowManager::ScrollPolicy::reveal, true, false);
    s.advance(1);
    s.writer().clearRecords();
    LogCapture log;

    // The draft on level 3 is empty and not shown, so it cannot be reached and does not count as a
    // match. The new strip goes below the last level with windows, which is level 3 again, and
    // takes the draft's place.
    auto made = s.wm->stripKeyNamed(" draft ", kMain, true);

    ASSERT_EQ(made, kMain.at(3));
    EXPECT_TRUE(s.strip(kMain.at(3)).isEmpty());
    // The lower-case spelling comes from the name asked for, not from the old "Draft", which shows
    // that the strip was replaced.
    EXPECT_EQ(s.strip(kMain.at(3)).name, "draft");
    EXPECT_FALSE(s.wm->undoStack.count(kMain.at(3))) << "the past of what stood there is not the new strip's";
    EXPECT_TRUE(s.wm->session().seen.count(kMain.at(3)));
    EXPECT_EQ(log.count("made a strip named draft", "layout"), 1);
    // Making a strip does not go to it: level 0 stays shown.
    EXPECT_EQ(s.wm->shownLevel(kMain), 0);
    // Time has to pass here as well, or a delayed layout would slip by unnoticed.
    s.advance(1);
    EXPECT_TRUE(s.writer().calls().empty()) << "nothing is laid out";
    // A blank name makes nothing, even when making is allowed.
    EXPECT_FALSE(s.wm->stripKeyNamed("", kMain, true));
}

TEST(NamedStrips, NamesAreListedOnceEachInAlphabeticalOrder) {
    Levels s(3);
    s.arrangeLevels({{0}, {1}, {2}}, 0);
    // "Alpha" and "alpha" differ in case and count as two names, although a lookup would treat
    // them as the same.
    s.wm->strips[kMain.at(0)].name = "Beta";
    s.wm->strips[kMain.at(1)].name = "Alpha";
    s.wm->strips[kMain.at(2)].name = "alpha";
    // Strips of another display count too, empty ones as well; a name used twice is listed once.
    const std::vector<std::string> elsewhere{"Beta", "Zeta", "Ébauche", "gamma", "Delta"};
    for (int level = 0; level < static_cast<int>(elsewhere.size()); ++level) {
        Strip named;
        named.name = elsewhere[static_cast<std::size_t>(level)];
        s.wm->strips[StripKey{"side", 3, level}] = named;
    }

    // Eight strips carry names and "Beta" is used on both displays, which leaves seven.
    const std::vector<std::string> names = s.wm->stripNames();

    // Alphabetical without regard to case or accents: byte order would put every capital first
    // (Alpha, Beta, Delta, Zeta, alpha, gamma, Ébauche), and lower-cased code points would put
    // Ébauche after Zeta; the reader's order puts it among the E's.
    ASSERT_EQ(names.size(), 7u);
    EXPECT_TRUE((names[0] == "Alpha" && names[1] == "alpha") || (names[0] == "alpha" && names[1] == "Alpha"))
        << "names equal but for case are adjacent, in either order";
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
              (std::vector<std::string>{"Beta", "Delta", "Ébauche", "gamma", "Zeta"}));
}

// The names in the order of the user's language, case ignored, whatever the code points say.
TEST(StripNamesCollated, NamesFollowTheLocalesOrderIgnoringCase) {
    struct Case {
        const char* locale;
        std::vector<std::string> stored; // on levels 0, 1, … in this order
        std::vector<std::string> listed;
    };
    // The "C" cases expect the same order as the English ones, so that locale must not fall back
    // to comparing bytes, where É would come after Z and every capital before the small letters.
    const std::vector<Case> cases{
        {"en_US.UTF-8", {"Zeta", "Ébauche"}, {"Ébauche", "Zeta"}},
        {"C", {"Zeta", "Ébauche"}, {"Ébauche", "Zeta"}},
        {"fr_FR", {"zèbre", "Élan", "école"}, {"école", "Élan", "zèbre"}},
        {"en_US.UTF-8", {"beta", "Gamma", "Alpha", "delta"}, {"Alpha", "beta", "delta", "Gamma"}},
        {"C", {"beta", "Gamma", "Alpha", "delta"}, {"Alpha", "beta", "delta", "Gamma"}},
        // Swedish sorts Ö and Å after Z; English sorts them with O and A.
        {"sv_SE", {"Öga", "Zeta", "Åker", "Ost"}, {"Ost", "Zeta", "Åker", "Öga"}},
        {"en_GB", {"Öga", "Zeta", "Åker", "Ost"}, {"Åker", "Öga", "Ost", "Zeta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.stored.front());
        host::setCollationLocaleForTesting(std::string(c.locale));
        Levels s(1);
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            Strip named;
            named.name = c.stored[i];
            // The names start at level 1; level 0 stays unnamed and must add nothing to the list.
            s.wm->strips[kMain.at(static_cast<int>(i) + 1)] = named;
        }
        EXPECT_EQ(s.wm->stripNames(), c.listed);
    }
    // The chosen locale outlives a single case, so it is given back after the loop; otherwise
    // later tests would go on sorting with the last one.
    host::setCollationLocaleForTesting(std::nullopt);
}

// Names that differ only in case are both listed, side by side; exactly equal ones once.
TEST(StripNamesCollated, CaseOnlyDifferencesStayAndExactRepeatsGo) {
    host::setCollationLocaleForTesting(std::string("en_US"));
    Levels s(1);
    for (const auto& [level, name] : std::vector<std::pair<int, std::string>>{
             {1, "Beta"}, {2, "Alpha"}, {3, "alpha"}, {4, "Beta"}, {5, "Ébauche"}, {6, "ébauche"}}) {
        Strip named;
        named.name = name;
        s.wm->strips[kMain.at(level)] = named;
    }
    const std::vector<std::string> names = s.wm->stripNames();
    // The locale is reset before the first ASSERT, because a failing ASSERT leaves the test at
    // once and would keep en_US in force for the tests after it.
    host::setCollationLocaleForTesting(std::nullopt);
    ASSERT_EQ(names.size(), 5u);
    // The order within a pair that differs only in case is left open, so the two are compared as a
    // set. The exact repeat of "Beta" is gone, making five names out of six strips.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2),
              (std::set<std::string>{"Alpha", "alpha"}));
    EXPECT_EQ(names[2], "Beta");
    EXPECT_EQ(std::set<std::string>(names.begin() + 3, names.end()),
              (std::set<std::string>{"Ébauche", "ébauche"}));
}

TEST(NamedStrips, GoingToAStripByName) {
    struct Case {
        const char* name;
        std::string asked;
        int shownAfter;
        std::vector<int> storedAfter;
        std::optional<std::string> newName; // of the level shown after
        int levelsViews;
        bool announced;
    };
    // Asking for the strip already shown brings up the levels view but announces nothing, since
    // the level does not change. " Notes " is trimmed and matches no strip, so it becomes level 2,
    // below the two that exist.
    const std::vector<Case> cases{
        {"the working strip's own name: only the levels view", "home", 0, {0, 1}, std::nullopt, 1, false},
        {"another level's name: that level is shown", "CODE", 1, {0, 1}, std::nullopt, 1, true},
        {"a name no level carries: a new named level at the bottom",
         " Notes ",
         2,
         {0, 1, 2},
         "Notes",
         1,
         true},
        {"a blank name: nothing", "  ", 0, {0, 1}, std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Levels s(2);
        s.arrangeLevels({{0}, {1}}, 0);
        s.wm->strips[kMain].name = "Home";
        s.wm->strips[kMain.at(1)].name = "Code";
        // Window 0 has to hold the focus first, so that going to the new empty level has something
        // to clear and hold back.
        s.wm->setFocusedID(s.ids[0]);
        s.overlays->clear();
        s.spoken.clear();

        s.wm->goToStripNamed(c.asked);

        EXPECT_EQ(s.wm->shownLevel(kMain), c.shownAfter);
        EXPECT_EQ(s.storedLevels(kMain), c.storedAfter);
        if (c.newName) {
            EXPECT_EQ(s.strip(kMain.at(c.shownAfter)).name, c.newName);
            EXPECT_FALSE(s.wm->focusedID()) << "an empty level clears focus";
            EXPECT_EQ(s.focus().heldBack, s.ids[0]);
        }
        EXPECT_EQ(s.overlays->count("showLevels"), c.levelsViews);
        // An announcement is tied to a change of level, not to the levels view: "home" gives the
        // view without speech.
        EXPECT_EQ(s.spoken.empty(), !c.announced);
    }
}

TEST(NamedStrips, NamingTheWorkingStripShowsTheLevels) {
    Levels s(2);
    s.arrangeLevels({{0}, {1}}, 1);
    s.overlays->clear();

    // No key is passed: the name goes to the strip being worked in, here level 1, which is the one
    // shown.
    s.wm->nameStripHere(std::string(" Review "));

    EXPECT_EQ(s.strip(kMain.at(1)).name, "Review");
    // Level 0 must stay unnamed, which rules out that the name went to the display's first strip.
    EXPECT_FALSE(s.strip(kMain).name);
    // The recorded call is dereferenced next, so a missing one has to stop the test here.
    ASSERT_TRUE(s.overlays->last("showLevels"));
    EXPECT_EQ(s.overlays->last("showLevels")->key, kMain.at(1));
}

} // namespace
} // namespace level_moves_tests
} // namespace varandel
