/*
 * Runs the window manager on a simulated desktop and checks which strip holds each window after a
 * Space change, or after displays are lost, moved, returned or left without area. A test builds a
 * running Desk, usually overwrites the manager's strips with a known layout, emits the event,
 * advances time and compares keys, strips, names, undo history, logs or written frames. Strips are
 * keyed by display, Space and level, and a window carries the key of its strip as well, so both
 * sides must be set up in agreement. Setup comes before the event, because the manager reacts to
 * the state it then finds.
 */
#include "VarandelEngine/EventsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varandel {
namespace space_display_changes_tests {
namespace {

using eventstest::LogCapture;
using eventstest::Scene;
using State = ManagedWindow::State;

// An empty strip that carries only a name. Used as an undo or redo entry, the name shows which
// strip's past ended up under a key after levels were moved.
Strip tagged(const std::string& tag) {
    Strip s;
    s.name = tag;
    return s;
}

// The three displays stand edge to edge from left to right: 0 to 1440, 1440 to 2720 and 2720 to
// 4000. The main one is 100 points taller than the others.
Display mainDisplay() {
    return TestPlatform::display("main", {0, 0, 1440, 925}, 1, "Built-in");
}
Display sideDisplay() {
    return TestPlatform::display("side", {1440, 0, 1280, 825}, 2, "Side");
}
Display thirdDisplay() {
    return TestPlatform::display("third", {2720, 0, 1280, 825}, 3, "Third");
}

// A running manager over some displays with one editor of `count` windows, all first tiled on the
// main display's Space `space` (0 without Space support).
struct Desk : Scene {
    // Sorted once the manager has started, so index 0 is the lowest window ID. The tests name
    // windows by index.
    std::vector<WindowID> ids;
    explicit Desk(int count, std::vector<Display> displays, bool spaces = false)
        : Scene(Config{}, std::move(displays)) {
        // Each display shows a Space of its own, so a Space ID alone tells the display: 5 means
        // the side one. The Spaces are set whether or not the display is in the list, and before
        // the manager starts.
        if (spaces) {
            desk->setSupportsSpaces(true);
            desk->setCurrentSpace("main", 1);
            desk->setCurrentSpace("side", 5);
            desk->setCurrentSpace("third", 6);
        }
        ids = platform.addAppWithWindows(10, "com.example.editor", "Editor", count);
        // Windows report the Space that main shows before the manager starts; a different one
        // would give it a reason to file them elsewhere.
        for (WindowID id : ids)
            if (spaces) desk->window(id)->spaces = {1};
        startAndSettle();
        std::sort(ids.begin(), ids.end());
    }
    // Throws on an index beyond the windows made, so a mistake in a test's layout does not read
    // past the end.
    WindowID at(int index) const { return ids.at(static_cast<std::size_t>(index)); }

    // Sets every strip anew: each key gets one-window columns of the given window indexes.
    void arrange(const std::map<StripKey, std::vector<int>>& layout) {
        // Only strips and the keys of the listed windows are replaced. Shown levels and undo
        // history stay, and a window left out is in no strip but keeps its old key. An empty index
        // list still stores an empty strip, which some tests need.
        wm->strips.clear();
        for (const auto& [key, indexes] : layout) {
            Strip s;
            for (int i : indexes) {
                // Inserting at the current count appends, so columns stand in the order the
                // indexes are listed, each with width fraction 0.5.
                s.insertWindow(at(i), 0.5, s.count(), true);
                window(at(i))->key = key;
            }
            wm->strips[key] = s;
        }
    }
    std::vector<WindowID> windowsOf(const std::vector<int>& indexes) const {
        std::vector<WindowID> out;
        for (int i : indexes)
            out.push_back(at(i));
        return out;
    }
    // Every stored key with its windows.
    std::map<StripKey, std::vector<WindowID>> layout() const {
        // An empty strip gets an entry with no windows, so comparing whole layouts also catches an
        // empty level that should have been removed.
        std::map<StripKey, std::vector<WindowID>> out;
        for (const auto& [key, strip] : wm->strips)
            out[key] = strip.windows();
        return out;
    }
};

// ---- Windows and their Spaces -----------------------------------------------------------------

TEST(SpaceChanges, AWindowOnAnotherSpaceJoinsThatPlacesShownStripKeepingItsWidth) {
    // With mainShows set, the change comes from main switching to that Space; without it, only the
    // announcement is sent. Where expected is main's Space 1, the window has to stay.
    struct Case {
        const char* name;
        std::vector<SpaceID> spaces; // where the window is now, as the system reports it
        std::optional<SpaceID> mainShows;
        std::optional<int> shownLevelThere;
        StripKey expected;
        bool logged;
    };
    const std::vector<Case> cases{
        {"another Space of its display, now shown", {2}, 2, std::nullopt, {"main", 2, 0}, true},
        {"the shown level of that place", {2}, 2, 1, {"main", 2, 1}, true},
        {"a Space shown on another display", {5}, std::nullopt, std::nullopt, {"side", 5, 0}, true},
        {"a Space shown nowhere: it stays with its own display",
         {7},
         std::nullopt,
         std::nullopt,
         {"main", 7, 0},
         true},
        {"its strip's Space first, though on more",
         {1, 2},
         std::nullopt,
         std::nullopt,
         {"main", 1, 0},
         false},
        {"its Spaces unreadable", {}, std::nullopt, std::nullopt, {"main", 1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk s(4, {mainDisplay(), sideDisplay()}, true);
        const StripKey home{"main", 1, 0};
        // Window 3 waits in the destination strip, so the moved window has to join a strip that
        // exists. In the cases where nothing moves, the destination is home itself, and window 3
        // stands on the side display's Space 5 instead.
        s.arrange({{home, {0, 1, 2}}, {c.expected.at(0) == home ? StripKey{"side", 5, 0} : c.expected, {3}}});
        // Differs from the 0.5 that arrange gives, so a column made anew with that width would be
        // noticed. It has to follow arrange, which replaces the strips.
        s.wm->strips[home].columns[1].width = 0.7;
        const StripKey other = c.expected.at(0) == home ? StripKey{"side", 5, 0} : c.expected;
        // Window 3 must report the Space of the strip it was put in; still reporting Space 1, it
        // could be moved by the same event.
        s.desk->window(s.at(3))->spaces = {other.space};
        if (c.shownLevelThere) s.wm->shownLevels[c.expected.place()] = *c.shownLevelThere;
        s.desk->window(s.at(1))->spaces = c.spaces;
        LogCapture log;

        if (c.mainShows)
            s.desk->switchSpace("main", *c.mainShows);
        else
            s.desk->emit(SystemEvent::SpaceChanged{});
        s.advance(1);

        const auto w = s.window(s.at(1));
        EXPECT_EQ(w->key, c.expected);
        const Strip& there = s.strip(c.expected);
        auto location = there.locate(s.at(1));
        ASSERT_TRUE(location);
        EXPECT_EQ(there.columns[static_cast<std::size_t>(location->column)].width, 0.7);
        const std::string line = "Editor#" + std::to_string(s.at(1)) + " moved to another Space";
        EXPECT_EQ(log.count(line, "spaces"), c.logged ? 1 : 0);
        EXPECT_EQ(log.count("Space changed", "spaces"), 1);
        if (c.logged) {
            EXPECT_EQ(s.stripWindows(home), s.windowsOf({0, 2}));
            if (c.expected != home) {
                // The newcomer stands after the window that was already there.
                EXPECT_EQ(there.windows(), (std::vector<WindowID>{s.at(3), s.at(1)}));
            }
        }
    }
}

// Both displays show Space 1 and then Space 2, so the Space ID does not tell which display a
// window is on. The display in the window's own key decides: side 1 becomes side 2, and main 1
// becomes main 2.
TEST(SpaceChanges, WhereEveryDisplayShowsTheSameDesktopAWindowStaysOnItsOwnDisplay) {
    Desk s(3, {mainDisplay(), sideDisplay()}, true);
    s.arrange({{{"main", 1, 0}, {0, 2}}, {{"side", 1, 0}, {1}}});
    s.desk->setCurrentSpace("side", 1);
    s.desk->window(s.at(1))->spaces = {2};
    for (int i : {0, 2})
        s.desk->window(s.at(i))->spaces = {2};
    // Main is put on Space 2 first, so both displays already show it when the side display's
    // switch is handled.
    s.desk->setCurrentSpace("main", 2);

    s.desk->switchSpace("side", 2);
    s.advance(1);

    EXPECT_EQ(s.window(s.at(1))->key, (StripKey{"side", 2, 0}));
    EXPECT_EQ(s.window(s.at(0))->key, (StripKey{"main", 2, 0}));
}

// The window reports Space 9, which would otherwise be a reason to move it. It must leave its
// strip as full screen, and no strip may appear for Space 9.
TEST(SpaceChanges, AWindowThatWentFullScreenIsNotMoved) {
    Desk s(3, {mainDisplay()}, true);
    s.desk->window(s.at(1))->spaces = {9};
    s.desk->window(s.at(1))->fullScreen = true;
    LogCapture log;

    s.desk->emit(SystemEvent::SpaceChanged{});
    s.advance(0.5);

    EXPECT_EQ(s.window(s.at(1))->state, State::fullscreen);
    EXPECT_FALSE(s.strip({"main", 1, 0}).contains(s.at(1)));
    EXPECT_FALSE(s.findStrip({"main", 9, 0}));
    EXPECT_EQ(log.count("Editor#" + std::to_string(s.at(1)) + " moved to another Space", "spaces"), 0);
}

// The manager asks about windows and gets the answer a second later. Whatever happens in between
// makes that answer outdated, so the move to Space 2 that it would cause must not take place.
TEST(SpaceChanges, AnAnswerThatComesTooLateIsDropped) {
    struct Case {
        const char* name;
        std::function<void(Desk&)> meanwhile;
    };
    const std::vector<Case> cases{
        {"the user moved the window to another strip", [](Desk& s) { s.wm->sendToStrip(s.at(1), 1); }},
        {"a newer Space change",
         [](Desk& s) {
             // The window is back on Space 1 for the newer question, so a move that is logged
             // could only come from the old answer. The restart case does the same.
             s.desk->window(s.at(1))->spaces = {1};
             s.desk->emit(SystemEvent::SpaceChanged{});
         }},
        {"a newer display change", [](Desk& s) { s.desk->changeDisplays({mainDisplay()}); }},
        {"tiling stopped and started again",
         [](Desk& s) {
             s.desk->window(s.at(1))->spaces = {1};
             s.wm->stop();
             s.wm->start();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk s(3, {mainDisplay()}, true);
        // Set after the Desk has started and settled, so only the questions asked from here on are
        // slow.
        s.desk->setAnswerDelay(1.0);
        s.desk->window(s.at(1))->spaces = {2};
        LogCapture log;

        s.desk->emit(SystemEvent::SpaceChanged{});
        ASSERT_EQ(s.desk->fullScreenCount(s.at(1)), 1) << "the question is out";
        c.meanwhile(s);
        // Outlasts the one-second delay, so the old answer has arrived by the time of the checks.
        s.advance(1.5);

        EXPECT_EQ(log.count("Editor#" + std::to_string(s.at(1)) + " moved to another Space", "spaces"), 0);
        EXPECT_FALSE(s.findStrip({"main", 2, 0}));
    }
}

TEST(SpaceChanges, ASpaceChangeReportsTheFrontAppAndLooksForWindowsAgain) {
    struct Case {
        const char* name;
        bool front;
    };
    for (const auto& c : std::vector<Case>{{"with a front app", true}, {"without one", false}}) {
        SCOPED_TRACE(c.name);
        Desk s(2, {mainDisplay()}, true);
        s.desk->setFrontmost(c.front ? std::optional<ProcessID>(10) : std::nullopt);
        // Focus is emptied first, so a focused window at the end shows that the front app was
        // asked about during the Space change.
        s.wm->setFocusedID(std::nullopt);
        // A window the system never announced, already on the Space.
        TestWindow quiet;
        // The same process as the editor made by Desk, so the window belongs to an app the manager
        // already runs with.
        quiet.pid = 10;
        quiet.title = "Quiet";
        quiet.frame = {300, 100, 500, 400};
        quiet.spaces = {1};
        const WindowID found = s.desk->addWindow(quiet).id;
        s.overlays->clear();
        LogCapture log;

        s.desk->emit(SystemEvent::SpaceChanged{});
        s.advance(2);

        EXPECT_EQ(s.overlays->count("spaceChanged"), 1);
        EXPECT_EQ(s.wm->focusedID().has_value(), c.front);
        ASSERT_TRUE(s.window(found)) << "the window was looked for again";
        EXPECT_TRUE(s.strip({"main", 1, 0}).contains(found));
    }
}

TEST(SpaceChanges, AWindowBackFromFullScreenRejoinsItsStrip) {
    Desk s(3, {mainDisplay()}, true);
    const auto w = s.window(s.at(1));
    // Full screen is entered through the tracker while the system's own window is set to report
    // that it is not. The Space change makes the manager ask again, and that answer brings the
    // window back to its strip.
    s.wm->tracker().fullScreenChanged(*w, true);
    ASSERT_EQ(w->state, State::fullscreen);
    s.desk->window(s.at(1))->fullScreen = false;

    s.desk->emit(SystemEvent::SpaceChanged{});
    s.advance(1);

    EXPECT_EQ(w->state, State::tiled);
    EXPECT_TRUE(s.strip({"main", 1, 0}).contains(s.at(1)));
}

// ---- Displays ---------------------------------------------------------------------------------

TEST(DisplayChanges, UnpluggingADisplayWhosePlaceShowsLevel2OfThree) {
    // The side display's shown level 1 joins main's shown strip, and its hidden levels 0 and 2
    // move to main's next free levels, 2 and 3. The empty level 3 gets no place. Names, undo and
    // redo history and the keys of windows outside the strips have to follow the same mapping.
    Desk s(6, {mainDisplay(), sideDisplay(), thirdDisplay()});
    const StripKey m{"main", 0, 0}, side{"side", 0, 0};
    s.arrange(
        {{m, {0}}, {m.at(1), {1}}, {side, {2}}, {side.at(1), {3}}, {side.at(2), {4}}, {side.at(3), {}}});
    // Levels count from 0, so this shows the second one. Level 0 thereby becomes a hidden level
    // and must move whole instead of joining.
    s.wm->shownLevels[side] = 1;
    s.wm->strips[m].name = "Home";
    s.wm->strips[side].name = "Mail";
    s.wm->strips[side.at(1)].name = "Shown";
    for (int n = 0; n < 3; ++n)
        s.wm->undoStack[side.at(n)] = {tagged("side " + std::to_string(n))};
    // A leftover past at a level where main has no strip. The side's level 0 lands there, and its
    // own history has to replace this one.
    s.wm->undoStack[m.at(2)] = {tagged("stale")};
    s.wm->redoStack[side.at(2)] = {tagged("side redo")};
    // Windows set apart: one keyed to a hidden level that moves, one to a level that is gone.
    const auto floating = s.window(s.at(5));
    floating->state = State::floating;
    floating->key = side.at(2);
    const auto minimized = s.window(s.at(0));
    // Takes window 0 out of main's only column, so after the unplugging the strip in view holds
    // just window 3, the one that joined.
    s.wm->strips[m].remove(s.at(0));
    minimized->state = State::minimized;
    // The side display has no level 7, so the move gives this key no counterpart; the window falls
    // back to main's strip in view.
    minimized->key = side.at(7);
    LogCapture log;

    s.desk->changeDisplays({mainDisplay(), thirdDisplay()});

    EXPECT_EQ(log.count("displays changed: Built-in, Third", "spaces"), 1);
    const std::map<StripKey, std::vector<WindowID>> expected{
        {m, {s.at(3)}}, {m.at(1), {s.at(1)}}, {m.at(2), {s.at(2)}}, {m.at(3), {s.at(4)}}};
    EXPECT_EQ(s.layout(), expected);
    EXPECT_EQ(s.strip(m).name, "Home") << "the strip in view keeps its own name";
    EXPECT_EQ(s.strip(m.at(2)).name, "Mail") << "a hidden level moves whole, with its name";
    EXPECT_FALSE(s.strip(m.at(3)).name);
    EXPECT_EQ(s.wm->undoStack.at(m.at(2)).front().name, "side 0");
    EXPECT_EQ(s.wm->undoStack.at(m.at(3)).front().name, "side 2");
    EXPECT_EQ(s.wm->redoStack.at(m.at(3)).front().name, "side redo");
    EXPECT_FALSE(s.wm->undoStack.count(m)) << "the joined strip's past is its own";
    for (const auto& [key, stack] : s.wm->undoStack)
        EXPECT_NE(key.display, "side") << "no past is left under a key another strip will take";
    EXPECT_EQ(s.window(s.at(3))->key, m);
    EXPECT_EQ(s.window(s.at(2))->key, m.at(2));
    EXPECT_EQ(s.window(s.at(4))->key, m.at(3));
    EXPECT_EQ(floating->key, m.at(3));
    EXPECT_EQ(minimized->key, m);
    EXPECT_FALSE(s.wm->shownLevels.count(side));
}

// The next free level of the receiving place may hold an empty level the user named (empty and not
// shown, it is not counted among the levels): a hidden level of a lost display joins it there,
// and the named level keeps its name and its past.
TEST(DisplayChanges, AHiddenLevelOfALostDisplayJoinsWhatStandsAtTheNextFreeLevel) {
    struct Case {
        const char* name;
        bool standing; // a strip stands at main's level 1
        std::optional<std::string> standingName;
        std::optional<std::string> named; // its name once the side's level 1 joined
        std::string past;                 // the first entry of its undo history
    };
    // A standing level keeps its past in both cases, but takes the name Mail only if it has none.
    // With nothing standing, the side's level moves whole and brings its own past.
    const std::vector<Case> cases{
        {"an empty named level", true, "Drafts", "Drafts", "drafts"},
        {"an empty level without a name", true, std::nullopt, "Mail", "drafts"},
        {"nothing", false, std::nullopt, "Mail", "side 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk s(4, {mainDisplay(), sideDisplay()});
        const StripKey m{"main", 0, 0}, side{"side", 0, 0};
        s.arrange({{m, {0}}, {side, {1}}, {side.at(1), {2, 3}}});
        s.wm->strips[side.at(1)].name = "Mail";
        s.wm->undoStack[side.at(1)] = {tagged("side 1")};
        if (c.standing) {
            Strip standing;
            standing.name = c.standingName;
            s.wm->strips[m.at(1)] = standing;
            s.wm->undoStack[m.at(1)] = {tagged("drafts")};
        }

        s.desk->changeDisplays({mainDisplay()});

        const std::map<StripKey, std::vector<WindowID>> expected{{m, {s.at(0), s.at(1)}},
                                                                 {m.at(1), {s.at(2), s.at(3)}}};
        EXPECT_EQ(s.layout(), expected);
        EXPECT_EQ(s.strip(m.at(1)).name, c.named);
        ASSERT_TRUE(s.wm->undoStack.count(m.at(1)));
        EXPECT_EQ(s.wm->undoStack.at(m.at(1)).front().name, c.past);
        EXPECT_EQ(s.window(s.at(2))->key, m.at(1));
        EXPECT_EQ(s.window(s.at(3))->key, m.at(1));
    }
}

TEST(DisplayChanges, StripsOfTwoLostDisplaysComeInDisplayIdentifierOrder) {
    // The system lists the third display before the side one; identifiers decide.
    Desk s(5, {mainDisplay(), thirdDisplay(), sideDisplay()});
    const StripKey m{"main", 0, 0}, side{"side", 0, 0}, third{"third", 0, 0};
    // The third display holds lower window IDs than the side one, so ordering by window would give
    // 0, 1, 3 in view. By identifier, side comes before third: 0, 3, 1, and then hidden windows 4
    // and 2 at levels 1 and 2.
    s.arrange({{m, {0}}, {third, {1}}, {third.at(1), {2}}, {side, {3}}, {side.at(1), {4}}});

    s.desk->changeDisplays({mainDisplay()});

    const std::map<StripKey, std::vector<WindowID>> expected{
        {m, {s.at(0), s.at(3), s.at(1)}}, {m.at(1), {s.at(4)}}, {m.at(2), {s.at(2)}}};
    EXPECT_EQ(s.layout(), expected);
}

TEST(DisplayChanges, ALostDisplaysShownStripsOfEverySpaceJoinTheStripInView) {
    Desk s(5, {mainDisplay(), sideDisplay()}, true);
    const StripKey m{"main", 1, 0};
    // The side display shows Space 5, but its strips on Space 8 are lost as well. No shown level
    // is set, so level 0 counts as shown on both Spaces and joins main, while window 2 on level 1
    // becomes a level of its own.
    s.arrange({{m, {0}},
               {{"side", 8, 0}, {1}},
               {{"side", 8, 1}, {2}},
               {{"side", 5, 0}, {3}},
               {{"side", 5, 1}, {}}});

    s.desk->changeDisplays({mainDisplay()});

    // The Space with the lower id first; the empty hidden level of Space 5 makes no level.
    const std::map<StripKey, std::vector<WindowID>> expected{{m, {s.at(0), s.at(3), s.at(1)}},
                                                             {m.at(1), {s.at(2)}}};
    EXPECT_EQ(s.layout(), expected);
}

TEST(DisplayChanges, TheSameDisplaysRearrangedAskNothingOfTheSession) {
    Desk s(3, {mainDisplay(), sideDisplay()});
    // Three half columns, the last focused after the one beside it: shown right-aligned on the
    // main display, 2155 - 1440 = 715 in.
    s.arrange({{{"main", 0, 0}, {0, 1, 2}}});
    s.wm->relayout(s.wm->everyKey(), false, WindowManager::ScrollPolicy::reveal, true, false);
    s.advance(1);
    // With a gap of 10, each half is (1440 - 10) × 0.5 - 10 = 705 wide. The columns stand at 10,
    // 725 and 1440, and the last ends at 2145, or 2155 with its gap.
    ASSERT_EQ(s.strip({"main", 0, 0}).scroll, 715);
    int changes = 0;
    // Hooked up after the first layout has settled, so the count covers the display change alone.
    s.wm->onChange = [&] { ++changes; };
    const auto before = s.layout();
    s.writer().clearRecords();
    LogCapture log;

    // The side display moves to the left of the main one, which grows.
    const std::vector<Display> now{TestPlatform::display("main", {1280, 0, 1600, 925}, 1, "Built-in"),
                                   TestPlatform::display("side", {0, 0, 1280, 925}, 2, "Side")};
    s.desk->changeDisplays(now);
    s.advance(1);

    EXPECT_TRUE(s.wm->session().setups.empty()) << "nothing remembered";
    // The whole list is compared, so a line about putting windows back would fail the test too.
    EXPECT_EQ(log.messages("spaces"), std::vector<std::string>{"displays changed: Built-in, Side"});
    EXPECT_EQ(s.layout(), before);
    EXPECT_EQ(changes, 1);
    // Laid out on the display as it is now, 1600 wide at x 1280: halves of 785 at strip x 10, 805
    // and 1600; the last column and the one before still fit side by side, right-aligned at 795. The
    // first would only touch the left edge, where parking would reach onto the side display, so it
    // parks on the right edge instead, at 1280 + 1600 - 1.
    EXPECT_EQ(s.strip({"main", 0, 0}).scroll, 795);
    EXPECT_EQ(s.written(s.at(0)), (Rect{2879, 35, 785, 880}));
    // On screen, 1280 + 805 - 795 = 1290 and 1280 + 1600 - 795 = 2085. The last column ends at
    // 2870, one gap before the display's right edge at 2880.
    EXPECT_EQ(s.written(s.at(1)), (Rect{1290, 35, 785, 880}));
    EXPECT_EQ(s.written(s.at(2)), (Rect{2085, 35, 785, 880}));
}

TEST(DisplayChanges, ADisplayThatComesBackGetsItsStripsBackWithTheirNames) {
    Desk s(5, {mainDisplay(), sideDisplay(), thirdDisplay()});
    const StripKey m{"main", 0, 0}, side{"side", 0, 0};
    s.arrange({{m, {0}}, {side, {1, 2}}, {side.at(1), {3}}, {{"third", 0, 0}, {4}}});
    s.wm->strips[side].name = "Mail";
    s.wm->strips[side.at(1)].name = "Code";
    const auto before = s.layout();

    s.desk->changeDisplays({mainDisplay(), thirdDisplay()});
    // Confirms that the strips really were joined; otherwise the layout would match at the end
    // without anything having been put back.
    ASSERT_EQ(s.stripWindows(m), (std::vector<WindowID>{s.at(0), s.at(1), s.at(2)}));
    LogCapture log;
    s.desk->changeDisplays({mainDisplay(), sideDisplay(), thirdDisplay()});

    EXPECT_EQ(s.layout(), before);
    // Main's strip did not take this name when the two were joined, so it has to come from what
    // was remembered for the three displays.
    EXPECT_EQ(s.strip(side).name, "Mail");
    EXPECT_EQ(s.strip(side.at(1)).name, "Code");
    EXPECT_FALSE(s.strip(m).name);
    EXPECT_EQ(s.wm->stripNames(), (std::vector<std::string>{"Code", "Mail"})) << "no empty level left behind";
    for (int i : {1, 2})
        EXPECT_EQ(s.window(s.at(i))->key, side);
    EXPECT_EQ(s.window(s.at(3))->key, side.at(1));
    EXPECT_EQ(log.count("put windows back the way they were with Built-in, Side, Third", "spaces"), 1);
}

TEST(DisplayChanges, ADisplayWithoutAreaIsLaidOutOnceItHasAreaAgain) {
    Desk s(3, {mainDisplay()});
    // A hidden level too: its window would be parked at an edge of the display.
    s.arrange({{{"main", 0, 0}, {0, 1}}, {{"main", 0, 1}, {2}}});
    // arrange changes only the stored strips. This lays them out, so the frames are in place
    // before the records are cleared.
    s.wm->relayout(s.wm->everyKey(), false, WindowManager::ScrollPolicy::reveal, true, false);
    s.advance(1);
    s.writer().clearRecords();
    Display empty = mainDisplay();
    // Both rectangles are emptied, as a layout could otherwise still be computed from the visible
    // one.
    empty.frame = {0, 0, 0, 0};
    empty.visible = {0, 0, 0, 0};

    s.desk->changeDisplays({empty});
    s.advance(1);
    EXPECT_TRUE(s.writer().calls().empty()) << "nothing is computed for a display without area";

    // Back, narrower than before.
    const Display narrower = TestPlatform::display("main", {0, 0, 1280, 925}, 1, "Built-in");
    s.desk->changeDisplays({narrower});
    s.advance(1);
    // Two halves of 1280: 625 wide at 10 and 645, filling the narrower display.
    EXPECT_EQ(s.written(s.at(0)), (Rect{10, 35, 625, 880}));
    // (1280 - 10) × 0.5 - 10 = 625, and 10 + 625 + 10 = 645. This column ends at 1270, one gap
    // before the edge.
    EXPECT_EQ(s.written(s.at(1)), (Rect{645, 35, 625, 880}));
}

} // namespace
} // namespace space_display_changes_tests
} // namespace varandel
