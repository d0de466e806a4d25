#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varandel {
namespace actions_tests {
namespace {

using namespace actionstest;
using wmtest::column;
using Columns = std::vector<std::vector<WindowID>>;

const StripKey kMainKey = keyOf(kMain);

// ---- Strip edits on a small strip ------------------------------------------------------------

// Three columns A | B C | D, each half wide, the middle one focused on its lower window C.
Strip smallStrip(const std::vector<WindowID>& w) {
    Strip s({column({w[0]}, 0.5), column({w[1], w[2]}, 0.5), column({w[3]}, 0.5)}, 1);
    s.columns[1].active = 1;
    return s;
}

struct EditCase {
    Action action;
    std::vector<std::vector<int>> columns; // indexes into the desk's windows
    int focusedWindow;                     // index into the desk's windows
    bool recorded;                         // the layout changed: an undo entry, a relayout, a focus request
    std::string spoken;
    double width = 0.5;               // of the focused column afterwards
    std::vector<double> weights = {}; // of the focused column afterwards, when checked
    bool tabbed = false;
};

const std::vector<std::vector<int>> kSame{{0}, {1, 2}, {3}};

const std::vector<EditCase> kEdits{
    // Focus moves change no layout: nothing to undo and nothing said, but the window gets focus.
    {Action::focusLeft, kSame, 0, false, ""},
    {Action::focusRight, kSame, 3, false, ""},
    {Action::focusUp, kSame, 1, false, ""},
    {Action::focusDown, kSame, 2, false, ""},
    {Action::focusFirst, kSame, 0, false, ""},
    {Action::focusLast, kSame, 3, false, ""},
    {Action::focus1, kSame, 0, false, ""},
    {Action::focus2, kSame, 2, false, ""},
    {Action::focus9, kSame, 3, false, ""}, // the strip has three columns: the last one
    {Action::moveLeft, {{1, 2}, {0}, {3}}, 2, true, "Column 1 of 3"},
    {Action::moveRight, {{0}, {3}, {1, 2}}, 2, true, "Column 3 of 3"},
    {Action::moveUp, {{0}, {2, 1}, {3}}, 2, true, ""},
    {Action::moveDown, kSame, 2, false, ""}, // already at the bottom
    {Action::moveFirst, {{1, 2}, {0}, {3}}, 2, true, "Column 1 of 3"},
    {Action::moveLast, {{0}, {3}, {1, 2}}, 2, true, "Column 3 of 3"},
    {Action::moveTo1, {{1, 2}, {0}, {3}}, 2, true, "Column 1 of 3"},
    {Action::moveTo2, kSame, 2, false, ""},
    {Action::moveTo9, {{0}, {3}, {1, 2}}, 2, true, "Column 3 of 3"},
    {Action::cycleWidth, kSame, 2, true, "Width 67%", 2.0 / 3.0},
    {Action::fullWidth, kSame, 2, true, "Full width", 1.0},
    {Action::wider, kSame, 2, true, "Width 60%", 0.6},
    {Action::narrower, kSame, 2, true, "Width 40%", 0.4},
    {Action::taller, kSame, 2, true, "", 0.5, {0.4, 0.6}},
    {Action::shorter, kSame, 2, true, "", 0.5, {0.6, 0.4}},
    {Action::equalizeHeights, kSame, 2, false, "", 0.5, {1, 1}},
    {Action::stackLeft, {{0, 2}, {1}, {3}}, 2, true, "In a stack of 2"},
    {Action::stackRight, {{0}, {1}, {3, 2}}, 2, true, "In a stack of 2"},
    {Action::popOutLeft, {{0}, {2}, {1}, {3}}, 2, true, "A column of its own, column 2 of 4"},
    {Action::popOutRight, {{0}, {1}, {2}, {3}}, 2, true, "A column of its own, column 3 of 4"},
    {Action::toggleTabbed, kSame, 2, true, "Tabs", 0.5, {}, true},
};

// Where each edit that changes the strip leaves the four windows, in the order A, B, C, D. Columns
// of 0.5 on the 1440 wide visible frame with gap 10 are 705 wide at strip x 10, 725, 1440 and 2155
// (2/3 gives 943, 0.6 gives 848, 0.4 gives 562, full width 1420); windows are 855 high at y 35, two
// stacked ones 423 and 422 (845 shared, halves rounded away from zero) with the lower at y 468, and
// a tabbed column leaves 26 for its bar. A column scrolled off the view by all but one point or less
// is parked one point inside the edge it leans to: x 1 - 705 = -704 on the left, 1439 on the right.
// The focused column is revealed: shown as it is when it fits; when its neighbour it came from fits
// beside it, its right edge meets the view's; else centred and clamped to the strip's ends.
using Frames = std::vector<Rect>;
const Frames kStart{{10, 35, 705, 855}, {725, 35, 705, 423}, {725, 468, 705, 422}, {1439, 35, 705, 855}};
// Column 3 beside column 2, right-aligned: scroll 2155 - 1440 = 715.
const Frames kAtTheEnd{{-704, 35, 705, 855}, {10, 35, 705, 423}, {10, 468, 705, 422}, {725, 35, 705, 855}};
const Frames kMovedFirst{{725, 35, 705, 855}, {10, 35, 705, 423}, {10, 468, 705, 422}, {1439, 35, 705, 855}};
// Column 3 centred, 1072.5, clamped to the end, 715.
const Frames kMovedLast{{-704, 35, 705, 855}, {725, 35, 705, 423}, {725, 468, 705, 422}, {10, 35, 705, 855}};
const std::map<Action, Frames> kLaidOut{
    {Action::focusLeft, kStart},
    {Action::focusRight, kAtTheEnd},
    {Action::focusUp, kStart},
    {Action::focusFirst, kStart},
    {Action::focusLast, kAtTheEnd},
    {Action::focus1, kStart},
    {Action::focus9, kAtTheEnd},
    {Action::moveLeft, kMovedFirst},
    {Action::moveRight, kMovedLast},
    {Action::moveUp, {{10, 35, 705, 855}, {725, 468, 705, 422}, {725, 35, 705, 423}, {1439, 35, 705, 855}}},
    {Action::moveFirst, kMovedFirst},
    {Action::moveLast, kMovedLast},
    {Action::moveTo1, kMovedFirst},
    {Action::moveTo9, kMovedLast},
    // 943 wide, centred: scroll 725 + 471.5 - 720 = 476.5; -466.5 and 248.5 and 1201.5 round away from
    // zero, and the columns cut by the edges stay, since no display lies beyond.
    {Action::cycleWidth,
     {{-467, 35, 705, 855}, {249, 35, 943, 423}, {249, 468, 943, 422}, {1202, 35, 705, 855}}},
    // 1420 wide, centred at 725 + 710 - 720 = 715.
    {Action::fullWidth,
     {{-704, 35, 705, 855}, {10, 35, 1420, 423}, {10, 468, 1420, 422}, {1439, 35, 705, 855}}},
    // 848 wide, centred at 725 + 424 - 720 = 429.
    {Action::wider, {{-419, 35, 705, 855}, {296, 35, 848, 423}, {296, 468, 848, 422}, {1154, 35, 705, 855}}},
    // 562 wide: it fits where it is; the last column starts at 1297 and is cut by the edge.
    {Action::narrower, {{10, 35, 705, 855}, {725, 35, 562, 423}, {725, 468, 562, 422}, {1297, 35, 705, 855}}},
    // Weights 0.4 and 0.6 of 845: 338 and the rest, 507, at 35 + 338 + 10.
    {Action::taller, {{10, 35, 705, 855}, {725, 35, 705, 338}, {725, 383, 705, 507}, {1439, 35, 705, 855}}},
    {Action::shorter, {{10, 35, 705, 855}, {725, 35, 705, 507}, {725, 552, 705, 338}, {1439, 35, 705, 855}}},
    {Action::stackLeft, {{10, 35, 705, 423}, {725, 35, 705, 855}, {10, 468, 705, 422}, {1439, 35, 705, 855}}},
    {Action::stackRight,
     {{-704, 35, 705, 855}, {10, 35, 705, 855}, {725, 468, 705, 422}, {725, 35, 705, 423}}},
    {Action::popOutLeft,
     {{10, 35, 705, 855}, {1439, 35, 705, 855}, {725, 35, 705, 855}, {1439, 35, 705, 855}}},
    // Column 3 of 4 centred at 1072.5: -1062.5 parks, -347.5, 367.5 and 1082.5 round away from zero.
    {Action::popOutRight,
     {{-704, 35, 705, 855}, {-348, 35, 705, 855}, {368, 35, 705, 855}, {1083, 35, 705, 855}}},
    // Tabs below a 26-point bar; the one behind is parked on the right.
    {Action::toggleTabbed,
     {{10, 35, 705, 855}, {1439, 61, 705, 829}, {725, 61, 705, 829}, {1439, 35, 705, 855}}},
};

TEST(ActionsStripEdits, EachEditChangesTheStripAsItsTitleSays) {
    for (const auto& c : kEdits) {
        SCOPED_TRACE(std::string(toString(c.action)));
        Desk desk;
        const auto& w = desk.w();
        const Strip before = smallStrip(w);
        desk.put(kMainKey, before);
        desk.e.system().clearRequests();
        desk.e.overlays().clear();
        desk.e.spoken.clear();
        const auto writesBefore = desk.e.writer().calls().size();

        desk.perform(c.action);

        const Strip& after = desk.strip(kMainKey);
        Columns expected;
        for (const auto& col : c.columns) {
            expected.emplace_back();
            for (int i : col)
                expected.back().push_back(w[i]);
        }
        EXPECT_EQ(windowsByColumn(after), expected);
        EXPECT_EQ(after.focusedWindow(), w[c.focusedWindow]);
        ASSERT_NE(after.focusedColumn(), nullptr);
        EXPECT_NEAR(after.focusedColumn()->width, c.width, 1e-9);
        if (!c.weights.empty()) {
            ASSERT_EQ(after.focusedColumn()->weights.size(), c.weights.size());
            for (std::size_t i = 0; i < c.weights.size(); ++i)
                EXPECT_NEAR(after.focusedColumn()->weights[i], c.weights[i], 1e-9);
        }
        EXPECT_EQ(after.focusedColumn()->tabbed, c.tabbed);

        // Only a change of the layout is worth an undo entry, and the entry is the strip before.
        const auto& undo = desk.wm().undoStack[kMainKey];
        ASSERT_EQ(undo.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(undo.back(), before);
        }

        EXPECT_EQ(desk.e.spoken,
                  c.spoken.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.spoken});

        // The flash follows the action's own flag, changed or not.
        EXPECT_EQ(desk.e.overlays().count("showStrip"), showsStrip(c.action) ? 1 : 0);
        if (showsStrip(c.action)) {
            EXPECT_EQ(desk.e.overlays().last("showStrip")->key, kMainKey);
        }

        // A change is laid out and its focused window asked for; no change leaves the screen alone.
        const bool changed = after != before;
        if (changed) {
            ASSERT_TRUE(kLaidOut.contains(c.action));
            desk.expectWritten(w, kLaidOut.at(c.action));
            auto asked = desk.e.system().requests("focus");
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.front().window, w[c.focusedWindow]);
            EXPECT_EQ(desk.wm().focusedID(), w[c.focusedWindow]);
            EXPECT_EQ(desk.wm().activeKey, kMainKey);
        } else {
            EXPECT_FALSE(kLaidOut.contains(c.action));
            EXPECT_EQ(desk.e.writer().calls().size(), writesBefore);
            EXPECT_EQ(desk.e.system().count("focus"), 0);
        }
        EXPECT_EQ(desk.performed, std::vector<Action>{c.action});
    }
}

TEST(ActionsStripEdits, FocusNineOnThreeColumnsFocusesTheLastButFocusColumnOutOfRangeDoesNothing) {
    Desk desk;
    const auto& w = desk.w();
    desk.put(kMainKey, smallStrip(w));

    desk.wm().focusColumnIn(3, kMainKey); // one past the end
    desk.wm().focusColumnIn(-1, kMainKey);
    desk.e.platform.advance(1);
    EXPECT_EQ(desk.strip(kMainKey).focused, 1);
    EXPECT_EQ(desk.e.overlays().count("showStrip"), 0);

    desk.wm().focusColumnIn(2, kMainKey);
    desk.e.platform.advance(1);
    EXPECT_EQ(desk.strip(kMainKey).focused, 2);
    EXPECT_EQ(desk.wm().focusedID(), w[3]);
    EXPECT_EQ(desk.e.overlays().last("showStrip")->key, kMainKey);
}

TEST(ActionsStripEdits, WiderAtFullWidthDoesNothingAtAll) {
    Desk desk;
    Strip full = smallStrip(desk.w());
    full.columns[1].width = 1.0;
    desk.put(kMainKey, full);
    const Strip before = desk.strip(kMainKey);
    desk.e.overlays().clear();
    const auto writes = desk.e.writer().calls().size();

    desk.perform(Action::wider);

    EXPECT_EQ(desk.strip(kMainKey), before);
    EXPECT_TRUE(desk.wm().undoStack[kMainKey].empty());
    EXPECT_EQ(desk.e.writer().calls().size(), writes);
    EXPECT_TRUE(desk.e.spoken.empty());
    EXPECT_TRUE(desk.e.overlays().calls().empty()); // no relayout, no refresh, no flash
}

TEST(ActionsStripEdits, CenterLaysOutOnlyWhenTheScrollMoves) {
    Desk desk;
    const auto& w = desk.w();
    Strip s({column({w[0]}, 0.5), column({w[1]}, 0.5), column({w[2]}, 0.5), column({w[3]}, 0.5)}, 1);
    desk.put(kMainKey, s);
    const Strip before = desk.strip(kMainKey);

    ASSERT_EQ(before.scroll, 0) << "the second column shows as it is";

    desk.perform(Action::center);
    // Column 2 centred: 725 + 352.5 - 720 = 357.5, within the strip's ends (0...1430); clamped, not
    // revealed again.
    EXPECT_EQ(desk.strip(kMainKey).scroll, 357.5);
    desk.expectWritten(
        w, {{-348, 35, 705, 855}, {368, 35, 705, 855}, {1083, 35, 705, 855}, {1439, 35, 705, 855}});
    EXPECT_TRUE(desk.wm().undoStack[kMainKey].empty()); // scrolling is nothing to undo

    const auto writes = desk.e.writer().calls().size();
    desk.e.system().clearRequests();
    desk.perform(Action::center);
    EXPECT_EQ(desk.strip(kMainKey).scroll, 357.5);
    EXPECT_EQ(desk.e.writer().calls().size(), writes);
    EXPECT_EQ(desk.e.system().count("focus"), 0);
}

TEST(ActionsStripEdits, WidthChangesTeachTheAppItsOpeningWidthButFullWidthDoesNot) {
    struct Case {
        Action action;
        std::optional<double> learned;
    };
    const std::vector<Case> cases{{Action::cycleWidth, 2.0 / 3.0},
                                  {Action::wider, 0.6},
                                  {Action::narrower, 0.4},
                                  {Action::fullWidth, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.action)));
        Desk desk;
        desk.put(kMainKey, smallStrip(desk.w()));
        desk.perform(c.action);
        auto stored = desk.e.defaults->value("learnedWidths");
        if (!c.learned) {
            EXPECT_FALSE(stored && stored->contains("com.example.app10"));
            continue;
        }
        ASSERT_TRUE(stored && stored->contains("com.example.app10"));
        EXPECT_NEAR((*stored)["com.example.app10"].get<double>(), *c.learned, 1e-9);
    }
}

// ---- What runs while paused, and the callback ------------------------------------------------

TEST(ActionsPaused, OnlyThePauseToggleWorksWhilePausedAndItIsNeverReported) {
    Desk desk;
    desk.wm().stop();
    desk.performed.clear();
    // A strip left behind by hand, of windows a stopped manager no longer tracks: nothing may touch
    // it while paused.
    desk.e.checksInvariants = false;
    const Strip left = smallStrip(desk.w());
    desk.wm().strips[kMainKey] = left;
    desk.e.overlays().clear();
    desk.e.system().clearRequests();
    const auto writes = desk.e.writer().calls().size();

    for (Action a : allActions()) {
        if (a == Action::toggleTiling) continue;
        desk.wm().chord().used = false;
        desk.wm().perform(a);
        EXPECT_TRUE(desk.wm().chord().used) << toString(a);
    }
    desk.e.platform.advance(2);
    EXPECT_FALSE(desk.wm().running);
    EXPECT_EQ(desk.wm().strips.at(kMainKey), left);
    EXPECT_TRUE(desk.performed.empty());
    EXPECT_TRUE(desk.e.overlays().calls().empty());
    EXPECT_TRUE(desk.e.system().requests().empty());
    EXPECT_EQ(desk.e.writer().calls().size(), writes);
    EXPECT_TRUE(desk.e.spoken.empty());
    EXPECT_TRUE(desk.wm().undoStack.empty() || desk.wm().undoStack[kMainKey].empty());

    desk.wm().perform(Action::toggleTiling);
    EXPECT_TRUE(desk.wm().running);
    desk.wm().perform(Action::toggleTiling);
    EXPECT_FALSE(desk.wm().running);
    EXPECT_TRUE(desk.performed.empty());
    EXPECT_EQ(desk.e.spoken, (std::vector<std::string>{"Tiling resumed", "Tiling paused"}));
}

TEST(ActionsPaused, OnPerformHearsOfTheActionBeforeItsWork) {
    Desk desk;
    desk.put(kMainKey, smallStrip(desk.w()));
    std::optional<Strip> seen;
    desk.wm().onPerform = [&](Action) { seen = desk.strip(kMainKey); };
    desk.perform(Action::moveLeft);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, smallStrip(desk.w()));
    EXPECT_NE(desk.strip(kMainKey), *seen);
}

// ---- Crossing displays at the strip's ends ---------------------------------------------------

TEST(ActionsDisplays, FocusMovesAtAStripsEndCrossToTheDisplayBeside) {
    struct Case {
        const char* name;
        Action action;
        bool fromRight;      // start on the right display's strip (else the left one's)
        bool emptyNeighbour; // the other display's strip has no window
        bool disableNeighbour;
        bool crosses;
    };
    const std::vector<Case> cases{
        {"left from the first column", Action::focusLeft, true, false, false, true},
        {"right from the last column", Action::focusRight, false, false, false, true},
        {"left with nothing beside", Action::focusLeft, false, false, false, false},
        {"right with nothing beside", Action::focusRight, true, false, false, false},
        {"to an empty strip", Action::focusLeft, true, true, false, false},
        {"to a disabled display", Action::focusLeft, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk({kLeft, kRight}, 2);
        const StripKey left = keyOf(kLeft), right = keyOf(kRight);
        const StripKey from = c.fromRight ? right : left, to = c.fromRight ? left : right;
        const Display& toDisplay = c.fromRight ? kLeft : kRight;
        Strip start = desk.strip(from);
        start.focusColumn(c.action == Action::focusLeft ? 0 : start.count() - 1);
        if (c.emptyNeighbour) desk.put(to, Strip{});
        if (c.disableNeighbour) {
            Config config = desk.wm().config;
            config.disabledDisplays = {toDisplay.uuid};
            desk.wm().apply(config);
        }
        desk.put(from, start);
        desk.e.overlays().clear();
        const auto focusedBefore = desk.wm().focusedID();

        desk.perform(c.action);

        EXPECT_EQ(desk.strip(from).focused, start.focused);
        const auto flashes = [&] {
            std::vector<StripKey> keys;
            for (const auto& call : desk.e.overlays().calls())
                if (call.name == "showStrip") keys.push_back(*call.key);
            return keys;
        }();
        if (c.crosses) {
            const auto target = desk.strip(to).focusedWindow();
            ASSERT_TRUE(target);
            EXPECT_EQ(desk.wm().focusedID(), target);
            EXPECT_EQ(desk.wm().activeKey, to);
            EXPECT_EQ(flashes, std::vector<StripKey>{to}); // the old strip does not flash
        } else {
            EXPECT_EQ(desk.wm().focusedID(), focusedBefore);
            EXPECT_EQ(desk.wm().activeKey, from);
            EXPECT_EQ(flashes, std::vector<StripKey>{from});
        }
    }
}

TEST(ActionsDisplays, SendToNextDisplayMovesTheWindowOverAndBackWithoutAnUndoEntry) {
    Desk desk({kLeft, kRight}, 2);
    const StripKey left = keyOf(kLeft), right = keyOf(kRight);
    const auto& l = desk.w(kLeft);
    const auto& r = desk.w(kRight);
    desk.put(right, Strip({column({r[0]}, 0.5), column({r[1]}, 0.5)}, 0));
    Strip start({column({l[0]}, 0.4), column({l[1]}, 0.5)}, 0);
    desk.put(left, start);

    desk.perform(Action::sendToNextDisplay);
    EXPECT_EQ(windowsByColumn(desk.strip(left)), (Columns{{l[1]}}));
    // After the focused column on the right, at the width it had, and focused there.
    EXPECT_EQ(windowsByColumn(desk.strip(right)), (Columns{{r[0]}, {l[0]}, {r[1]}}));
    EXPECT_DOUBLE_EQ(desk.strip(right).columns[1].width, 0.4);
    EXPECT_EQ(desk.strip(right).focusedWindow(), l[0]);
    EXPECT_EQ(desk.wm().windows.at(l[0])->key, right);
    EXPECT_EQ(desk.wm().activeKey, right);
    EXPECT_EQ(desk.wm().focusedID(), l[0]);
    // Left: one half column at 10. Right (1920 wide at x 1440, visible 1055 high at y 25): halves of
    // 945 and 0.4 of 754 at strip x 10, 965 and 1729, all in view; the last is cut by the edge.
    desk.expectWritten({l[1]}, {{10, 35, 705, 855}});
    desk.expectWritten({r[0], l[0], r[1]},
                       {{1450, 35, 945, 1035}, {2405, 35, 754, 1035}, {3169, 35, 945, 1035}});
    EXPECT_TRUE(kRight.frame.contains(desk.e.system().window(l[0])->frame.center()));

    desk.perform(Action::sendToNextDisplay);
    EXPECT_EQ(windowsByColumn(desk.strip(right)), (Columns{{r[0]}, {r[1]}}));
    EXPECT_EQ(windowsByColumn(desk.strip(left)), (Columns{{l[1]}, {l[0]}}));
    EXPECT_EQ(desk.wm().windows.at(l[0])->key, left);
    EXPECT_TRUE(kLeft.frame.contains(desk.e.system().window(l[0])->frame.center()));
    EXPECT_TRUE(desk.wm().undoStack[left].empty());
    EXPECT_TRUE(desk.wm().undoStack[right].empty());
}

TEST(ActionsDisplays, SendToNextDisplayNeedsTwoEnabledDisplays) {
    Desk desk({kLeft, kRight}, 2);
    Config config = desk.wm().config;
    config.disabledDisplays = {kRight.uuid};
    desk.wm().apply(config);
    const StripKey left = keyOf(kLeft);
    desk.put(left, desk.strip(left));
    const Strip before = desk.strip(left);
    desk.perform(Action::sendToNextDisplay);
    EXPECT_EQ(desk.strip(left), before);
    for (const auto id : desk.w(kLeft))
        EXPECT_EQ(desk.wm().windows.at(id)->key, left);
}

// ---- Floating -----------------------------------------------------------------------------------

TEST(ActionsFloat, AFloatedWindowIsCentredAtSixTenthsBySevenTenthsAndTilesAgainAfterItsFocus) {
    const Display wide = TestPlatform::display("wide", {0, 0, 1920, 1080}, 1, "Wide");
    ASSERT_EQ(wide.visible, (Rect{0, 25, 1920, 1055}));
    Desk desk({wide}, 3);
    const StripKey key = keyOf(wide);
    const auto& w = desk.w(wide);
    desk.put(key, Strip({column({w[0]}, 0.5), column({w[1]}, 0.5), column({w[2]}, 0.5)}, 1));
    desk.wm().setFocusedID(w[1]);
    desk.e.spoken.clear();

    desk.perform(Action::toggleFloat);
    const auto& floated = *desk.wm().windows.at(w[1]);
    EXPECT_EQ(floated.state, ManagedWindow::State::floating);
    EXPECT_EQ(floated.manualFloat, true);
    EXPECT_EQ(windowsByColumn(desk.strip(key)), (Columns{{w[0]}, {w[2]}}));
    const auto last = desk.e.writer().lastCall(w[1]);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->frame, (Rect{384, 183, 1152, 739})); // 738.5 rounds up; y = 552.5 − 369.5
    EXPECT_TRUE(last->writeSize);
    EXPECT_EQ(desk.wm().focusedID(), w[1]);
    EXPECT_EQ(desk.e.spoken, std::vector<std::string>{"Floating"});
    // Halves of 1920 are 945 wide; the two left fill the view.
    desk.expectWritten({w[0], w[2]}, {{10, 35, 945, 1035}, {965, 35, 945, 1035}});

    // Back into the strip: after the focused column, at its opening width, with focus.
    desk.put(key, desk.strip(key));
    desk.wm().setFocusedID(w[1]);
    desk.perform(Action::toggleFloat);
    EXPECT_EQ(floated.state, ManagedWindow::State::tiled);
    EXPECT_EQ(floated.manualFloat, false);
    EXPECT_EQ(floated.key, key);
    EXPECT_EQ(desk.strip(key).focusedWindow(), w[1]);
    EXPECT_EQ(desk.strip(key).count(), 3);
    EXPECT_EQ(desk.e.spoken.back(),
              "In the strip, column " + std::to_string(desk.strip(key).focused + 1) + " of 3");
    // Back at its opening width, half, after the first column, which it joins in view; the third is
    // parked on the right.
    desk.expectWritten({w[0], w[1], w[2]},
                       {{10, 35, 945, 1035}, {965, 35, 945, 1035}, {1919, 35, 945, 1035}});
}

TEST(ActionsFloat, WithoutAFocusedWindowTheFrontmostAppsOwnFocusedWindowFloats) {
    Desk desk({kMain}, 2);
    const auto& w = desk.w();
    desk.put(kMainKey, Strip({column({w[0]}, 0.5), column({w[1]}, 0.5)}, 0));
    desk.e.system().setEchoesFocus(false);
    desk.e.system().focus(w[1], 10); // the app itself says w[1] has focus
    // Nothing tracked has focus in the manager's eyes.
    desk.wm().focus().pendingFocus.reset();
    desk.wm().setFocusedID(std::nullopt);
    desk.wm().perform(Action::toggleFloat);
    EXPECT_EQ(desk.wm().windows.at(w[1])->state,
              ManagedWindow::State::tiled); // the answer is still on its way
    desk.e.platform.advance(1);
    EXPECT_EQ(desk.wm().windows.at(w[1])->state, ManagedWindow::State::floating);
    EXPECT_EQ(desk.wm().windows.at(w[0])->state, ManagedWindow::State::tiled);
}

TEST(ActionsFloat, PlacingActionsMoveAFocusedFloatingWindowAndLeaveTheStripAlone) {
    // Three one-window columns, the second focused; the fourth window floats by hand and has the focus.
    const auto floatFourth = [](Desk& desk) {
        const auto& w = desk.w();
        desk.put(kMainKey, Strip({column({w[0]}, 0.5), column({w[1]}, 0.5), column({w[2]}, 0.5)}, 1));
        desk.wm().windows.at(w[3])->manualFloat = true;
        desk.wm().setFocusedID(w[3]);
    };
    const std::vector<Action> placing{Action::moveLeft, Action::moveRight,        Action::moveUp,
                                      Action::moveDown, Action::fullWidth,        Action::center,
                                      Action::wider,    Action::narrower,         Action::taller,
                                      Action::shorter,  Action::sendToNextDisplay};
    for (Action a : placing) {
        SCOPED_TRACE(std::string(toString(a)));
        Desk desk({kMain}, 4);
        const auto& w = desk.w();
        floatFourth(desk);
        const Strip before = desk.strip(kMainKey);
        desk.e.overlays().clear();

        desk.perform(a);
        EXPECT_EQ(desk.strip(kMainKey), before);
        EXPECT_TRUE(desk.wm().undoStack[kMainKey].empty());
        EXPECT_EQ(desk.e.overlays().count("showStrip"), 0);
        EXPECT_EQ(desk.performed, std::vector<Action>{a}); // still reported
        EXPECT_EQ(desk.wm().windows.at(w[3])->state, ManagedWindow::State::floating);
    }

    // Any other action still works on the strip.
    Desk desk({kMain}, 4);
    const auto& w = desk.w();
    floatFourth(desk);
    desk.perform(Action::focusRight);
    EXPECT_EQ(desk.strip(kMainKey).focusedWindow(), w[2]);
}

// ---- Overlays and the operations of the strip bar --------------------------------------------

TEST(ActionsSystem, OverviewOpensOnlyOverWindowsAndClosesWhateverTheStrip) {
    Desk desk;
    desk.emptyStrips();
    desk.e.overlays().clear();
    desk.perform(Action::overview);
    EXPECT_FALSE(desk.e.overlays().overviewOpen());
    EXPECT_EQ(desk.e.overlays().count("showOverview"), 0);

    desk.put(kMainKey, smallStrip(desk.w()));
    desk.perform(Action::overview);
    EXPECT_TRUE(desk.e.overlays().overviewOpen());
    EXPECT_EQ(desk.e.overlays().last("showOverview")->key, kMainKey);

    desk.emptyStrips();
    desk.perform(Action::overview);
    EXPECT_FALSE(desk.e.overlays().overviewOpen());
}

TEST(ActionsSystem, ActionsOfOtherFeaturesAreHandedOnToThem) {
    Desk desk;
    desk.put(kMainKey, smallStrip(desk.w()));
    int missing = 0;
    desk.wm().onScratchpadMissing = [&] { ++missing; };

    // A strip below the one with windows is made and shown; the one above is the first again.
    desk.perform(Action::focusStripBelow);
    EXPECT_EQ(desk.wm().shownLevel(kMainKey), 1);
    desk.perform(Action::focusStripAbove);
    EXPECT_EQ(desk.wm().shownLevel(kMainKey), 0);

    desk.perform(Action::toggleScratchpad);
    EXPECT_EQ(missing, 1);

    desk.e.overlays().showJumpLabels({});
    ASSERT_TRUE(desk.e.overlays().jumpLabelsOpen());
    desk.perform(Action::jumpLabels);
    EXPECT_FALSE(desk.e.overlays().jumpLabelsOpen());

    EXPECT_EQ(desk.performed, (std::vector<Action>{Action::focusStripBelow, Action::focusStripAbove,
                                                   Action::toggleScratchpad, Action::jumpLabels}));
    EXPECT_TRUE(desk.wm().undoStack[kMainKey].empty());
}

TEST(ActionsSystem, TimelineOpensPinnedAndCloses) {
    Desk desk;
    desk.put(kMainKey, smallStrip(desk.w()));
    desk.perform(Action::toggleTimeline);
    EXPECT_TRUE(desk.e.overlays().timelineOpen());
    EXPECT_TRUE(desk.e.overlays().timelinePinned());
    EXPECT_EQ(desk.e.overlays().last("beginTimelinePeek")->key, kMainKey);
    desk.perform(Action::toggleTimeline);
    EXPECT_FALSE(desk.e.overlays().timelineOpen());
}

TEST(ActionsSystem, StripBarOperationsEditTheNamedStrip) {
    Desk desk;
    const auto& w = desk.w();
    const Strip start = smallStrip(w);

    // A drop lands the window where it was dropped, focused, and can be undone.
    desk.put(kMainKey, start);
    desk.wm().drop(w[3], DropStack{0, 1}, kMainKey);
    desk.e.platform.advance(2);
    EXPECT_EQ(windowsByColumn(desk.strip(kMainKey)), (Columns{{w[0], w[3]}, {w[1], w[2]}}));
    EXPECT_EQ(desk.wm().focusedID(), w[3]);
    ASSERT_EQ(desk.wm().undoStack[kMainKey].size(), 1u);
    // Dropping where it already is records nothing.
    desk.wm().drop(w[3], DropStack{0, 1}, kMainKey);
    EXPECT_EQ(desk.wm().undoStack[kMainKey].size(), 1u);

    // Moving a column from the strip bar leaves focus on the window that had it.
    desk.wm().undoStack.clear();
    desk.put(kMainKey, start);
    desk.wm().moveColumnHolding(w[0], 2, kMainKey);
    desk.e.platform.advance(2);
    EXPECT_EQ(windowsByColumn(desk.strip(kMainKey)), (Columns{{w[1], w[2]}, {w[3]}, {w[0]}}));
    EXPECT_EQ(desk.strip(kMainKey).focusedWindow(), w[2]);
    EXPECT_EQ(desk.wm().undoStack[kMainKey].size(), 1u);
    desk.expectWritten(w,
                       {{1439, 35, 705, 855}, {10, 35, 705, 423}, {10, 468, 705, 422}, {725, 35, 705, 855}});

    // A tab click focuses that row; a row out of range does nothing.
    desk.put(kMainKey, start);
    desk.wm().selectTab(kMainKey, 1, 2);
    desk.wm().selectTab(kMainKey, 3, 0);
    EXPECT_EQ(desk.strip(kMainKey).focusedWindow(), w[2]);
    desk.wm().selectTab(kMainKey, 1, 0);
    desk.e.platform.advance(1);
    EXPECT_EQ(desk.strip(kMainKey).focusedWindow(), w[1]);
    EXPECT_EQ(desk.wm().focusedID(), w[1]);
}

} // namespace
} // namespace actions_tests
} // namespace varandel
