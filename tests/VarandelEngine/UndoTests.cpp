/*
 * Checks undo and redo of a strip's layout. A test puts a strip on a desk, performs actions, and
 * compares the windows, widths, weights and tab flags with snapshots taken on the way. Each strip
 * key has its own undo and redo stack: an edit that changes the layout adds an undo entry and
 * empties that strip's redo, while moving the focus does neither. An entry is fitted to the
 * windows present when it comes back, and focus, name and scroll are not taken from it.
 */
#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace varandel {
namespace undo_tests {
namespace {

using namespace actionstest;
using wmtest::column;
using Columns = std::vector<std::vector<WindowID>>;

const StripKey kMainKey = keyOf(kMain);

// What undo restores: the windows of each column with its width, weights and tab flag.
struct Arrangement {
    Columns windows;
    std::vector<double> widths;
    std::vector<std::vector<double>> weights;
    std::vector<bool> tabbed;
    bool operator==(const Arrangement&) const = default;
};
// Focus, scroll and name are left out, so two strips that differ only in these count as the same
// arrangement.
Arrangement arrangementOf(const Strip& s) {
    Arrangement out;
    for (const auto& c : s.columns) {
        out.windows.push_back(c.windows);
        out.widths.push_back(c.width);
        out.weights.push_back(c.weights);
        out.tabbed.push_back(c.tabbed);
    }
    return out;
}

// Needs at least four ids; the second window has the focus. On the main display, with gaps of 10,
// a half column is (1440 - 10) * 0.5 - 10 = 705 wide, so the columns start at strip x 10, 725,
// 1440 and 2155 and the strip ends at 2870.
Strip fourColumns(const std::vector<WindowID>& w) {
    return Strip({column({w[0]}, 0.5), column({w[1]}, 0.5), column({w[2]}, 0.5), column({w[3]}, 0.5)}, 1);
}

TEST(UndoStack, ThirtyOneChangesKeepThirtyAndTheFirstCannotBeUndone) {
    Desk desk;
    desk.put(kMainKey, fourColumns(desk.w()));
    std::vector<Arrangement> states{arrangementOf(desk.strip(kMainKey))};
    // An action without effect would add no entry and spoil the count, which is why the loop
    // checks that each one changes the arrangement. 31 actions are five rounds of the six and one
    // more.
    const std::vector<Action> cycle{Action::moveRight, Action::wider,     Action::moveRight,
                                    Action::narrower,  Action::moveFirst, Action::toggleTabbed};
    for (int i = 0; i < 31; ++i) {
        desk.wm().perform(cycle[static_cast<std::size_t>(i) % cycle.size()]);
        states.push_back(arrangementOf(desk.strip(kMainKey)));
        ASSERT_NE(states.back(), states[states.size() - 2]) << "change " << i + 1;
    }
    desk.e.platform.advance(1);
    EXPECT_EQ(desk.wm().undoStack[kMainKey].size(), 30u);

    // states has 32 entries, 0 to 31. Thirty undos lead from 31 back to 1; the entry that led back
    // to states[0] was dropped when the 31st change came in.
    for (int i = 30; i >= 1; --i) {
        desk.wm().perform(Action::undo);
        EXPECT_EQ(arrangementOf(desk.strip(kMainKey)), states[i]) << "undo back to state " << i;
    }
    desk.e.spoken.clear();
    desk.wm().perform(Action::undo);
    EXPECT_EQ(arrangementOf(desk.strip(kMainKey)), states[1]);
    EXPECT_TRUE(desk.e.spoken.empty());
    EXPECT_EQ(desk.wm().redoStack[kMainKey].size(), 30u);
}

TEST(UndoStack, FocusAndScrollingBetweenChangesAddNothingAndKeepRedo) {
    Desk desk;
    desk.put(kMainKey, fourColumns(desk.w()));
    desk.perform(Action::moveRight);
    desk.perform(Action::undo);
    ASSERT_EQ(desk.wm().redoStack[kMainKey].size(), 1u);
    for (Action a : {Action::focusLeft, Action::focusLast, Action::center, Action::focus2})
        desk.perform(a);
    desk.wm().selectTab(kMainKey, 0, 0);
    EXPECT_TRUE(desk.wm().undoStack[kMainKey].empty());
    EXPECT_EQ(desk.wm().redoStack[kMainKey].size(), 1u);
    desk.perform(Action::redo);
    EXPECT_EQ(windowsByColumn(desk.strip(kMainKey)),
              (Columns{{desk.w()[0]}, {desk.w()[2]}, {desk.w()[1]}, {desk.w()[3]}}));
}

TEST(UndoStack, ANewChangeAfterUndoEmptiesOnlyThatStripsRedo) {
    Desk desk({kLeft, kRight}, 3);
    const StripKey left = keyOf(kLeft), right = keyOf(kRight);
    auto middleFocused = [&](const Display& d) {
        const auto& w = desk.w(d);
        return Strip({column({w[0]}, 0.5), column({w[1]}, 0.5), column({w[2]}, 0.5)}, 1);
    };
    // The right strip is worked first, up to one undo and one redo entry, and then left alone; the
    // later actions fall on the left one.
    desk.put(right, middleFocused(kRight));
    desk.perform(Action::moveLeft);
    desk.perform(Action::wider);
    desk.perform(Action::undo);
    desk.put(left, middleFocused(kLeft));
    desk.perform(Action::wider);
    desk.perform(Action::moveLeft);
    desk.perform(Action::undo);
    ASSERT_EQ(desk.wm().redoStack[left].size(), 1u);
    const auto rightUndo = desk.wm().undoStack[right];
    const auto rightRedo = desk.wm().redoStack[right];

    // One undo entry is left from wider; narrower adds the second and empties this redo, since the
    // undone moveLeft no longer follows from the present layout.
    desk.perform(Action::narrower);
    EXPECT_TRUE(desk.wm().redoStack[left].empty());
    EXPECT_EQ(desk.wm().undoStack[left].size(), 2u);
    EXPECT_EQ(desk.wm().undoStack[right], rightUndo);
    EXPECT_EQ(desk.wm().redoStack[right], rightRedo);
    EXPECT_EQ(rightRedo.size(), 1u);
}

TEST(UndoFitting, AClosedWindowStaysGoneAndANewOneIsKeptAtTheEnd) {
    Desk desk;
    const auto& w = desk.w();
    desk.put(kMainKey, Strip({column({w[0]}, 0.5), column({w[1]}, 0.5), column({w[2]}, 0.5)}, 1));
    desk.perform(Action::stackLeft); // [A B] [C]
    ASSERT_EQ(windowsByColumn(desk.strip(kMainKey)), (Columns{{w[0], w[1]}, {w[2]}}));

    // C closes, D joins at a width of its own.
    desk.e.system().closeWindow(w[2]);
    desk.e.platform.advance(1);
    ASSERT_FALSE(desk.strip(kMainKey).contains(w[2]));
    // D goes straight into the strip, with no action performed, so no undo entry knows of it and
    // undo has to find a place for it.
    desk.wm().strips[kMainKey].insertWindow(w[3], 0.4, std::nullopt, false);
    desk.wm().windows.at(w[3])->state = ManagedWindow::State::tiled; // it floated beside the strip

    desk.e.spoken.clear();
    // The entry says [A] [B] [C]. C is closed and is passed over; D is not in it and goes behind
    // the rest with its present width.
    desk.perform(Action::undo);
    const Strip& s = desk.strip(kMainKey);
    EXPECT_EQ(windowsByColumn(s), (Columns{{w[0]}, {w[1]}, {w[3]}}));
    EXPECT_DOUBLE_EQ(s.columns[2].width, 0.4);
    EXPECT_EQ(s.focusedWindow(), w[1]); // focus never moves to the newcomer
    EXPECT_EQ(desk.e.spoken, std::vector<std::string>{"Undone"});
    // Halves at 10 and 725 fill the view; the newcomer's 0.4 (562 wide) at 1440 is parked on the right.
    desk.expectWritten({w[0], w[1], w[3]}, {{10, 35, 705, 855}, {725, 35, 705, 855}, {1439, 35, 562, 855}});

    // Redo returns to what stood just before the undo, [A B] [D], so C does not come back here
    // either.
    desk.perform(Action::redo);
    EXPECT_EQ(windowsByColumn(desk.strip(kMainKey)), (Columns{{w[0], w[1]}, {w[3]}}));
    EXPECT_EQ(desk.e.spoken.back(), "Redone");
}

TEST(UndoFitting, FocusNameAndScrollStayAsTheyAreNow) {
    Desk desk;
    const auto& w = desk.w();
    desk.put(kMainKey, fourColumns(w));
    desk.perform(Action::moveRight);
    // Move around and rename before undoing.
    desk.perform(Action::focusLast);
    desk.wm().name(kMainKey, "Work");
    desk.wm().strips[kMainKey].scroll = 123;
    const Strip present = desk.strip(kMainKey);

    desk.perform(Action::undo);
    const Strip& s = desk.strip(kMainKey);
    EXPECT_EQ(windowsByColumn(s), (Columns{{w[0]}, {w[1]}, {w[2]}, {w[3]}}));
    EXPECT_EQ(s.focusedWindow(), present.focusedWindow());
    EXPECT_EQ(s.name, std::optional<std::string>("Work"));
    // The present scroll, 123, then revealed as any relayout does: the focused last column (strip x
    // 2155) is out of view and does not fit beside column 2, so it is centred, 2155 + 352.5 - 720,
    // and clamped to the strip's end, 2870 - 1440.
    EXPECT_EQ(s.scroll, 1430);
    EXPECT_EQ(desk.wm().activeKey, kMainKey);
    EXPECT_EQ(desk.e.overlays().last("showStrip")->key, kMainKey);
}

TEST(UndoStack, NothingToUndoDoesAndSaysNothing) {
    struct Case {
        const char* name;
        // Brings about the reason why undo and redo must do nothing: in the first two cases the
        // stack is empty, in the others an edit was made but there is no strip, or no tiling, to
        // apply it to.
        std::function<void(Desk&)> arrange;
    };
    const std::vector<Case> cases{
        {"empty stack", [](Desk&) {}},
        {"empty stack after redo ran out",
         [](Desk& d) {
             d.perform(Action::wider);
             d.perform(Action::undo);
             d.perform(Action::redo);
             d.wm().undoStack[kMainKey].clear();
         }},
        {"no current strip",
         [](Desk& d) {
             d.perform(Action::wider);
             d.put(kMainKey, Strip{});
         }},
        {"tiling stopped",
         [](Desk& d) {
             d.perform(Action::wider);
             d.wm().stop();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.put(kMainKey, fourColumns(desk.w()));
        c.arrange(desk);
        const auto strips = desk.wm().strips;
        const auto undo = desk.wm().undoStack;
        desk.e.spoken.clear();
        desk.e.overlays().clear();
        const auto writes = desk.e.writer().calls().size();
        desk.wm().undo();
        desk.wm().redo();
        desk.e.platform.advance(1);
        EXPECT_EQ(desk.wm().strips, strips);
        EXPECT_EQ(desk.wm().undoStack, undo);
        EXPECT_TRUE(desk.e.spoken.empty());
        EXPECT_EQ(desk.e.overlays().count("showStrip"), 0);
        EXPECT_EQ(desk.e.writer().calls().size(), writes);
    }
}

TEST(UndoRoundTrip, EveryFamilyOfEditsUndoesAndRedoesExactlyAndSurvivesARelayout) {
    Desk desk;
    const auto& w = desk.w();
    desk.put(kMainKey, fourColumns(w));
    const std::vector<Action> edits{Action::moveRight,    Action::stackLeft,       Action::taller,
                                    Action::toggleTabbed, Action::cycleWidth,      Action::popOutRight,
                                    Action::fullWidth,    Action::moveFirst,       Action::narrower,
                                    Action::stackRight,   Action::equalizeHeights, Action::moveDown};
    std::vector<Arrangement> states{arrangementOf(desk.strip(kMainKey))};
    // Snapshots are kept only for edits that change something. The last two do not: A and B
    // already have equal heights, and B is already the lower one. That leaves 10 changes, 11
    // states and 10 entries.
    for (Action a : edits) {
        desk.perform(a);
        if (arrangementOf(desk.strip(kMainKey)) != states.back())
            states.push_back(arrangementOf(desk.strip(kMainKey)));
    }
    ASSERT_EQ(states.size(), 11u) << "every edit but the last two changes the arrangement";
    EXPECT_EQ(desk.wm().undoStack[kMainKey].size(), states.size() - 1);

    for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
        desk.perform(Action::undo);
        ASSERT_EQ(arrangementOf(desk.strip(kMainKey)), states[i]) << "undo to " << i;
    }
    desk.wm().retile();
    desk.e.platform.advance(1);
    EXPECT_EQ(arrangementOf(desk.strip(kMainKey)), states[0]);
    // Undo keeps the focus on B, the window focused last, and each layout brings B's column back
    // into view from where the one before left the strip: the last undo finds it out of view at
    // scroll 1072.5 and centres it, 725 + 352.5 - 720 = 357.5, where the retile leaves it.
    EXPECT_EQ(desk.strip(kMainKey).focusedWindow(), w[1]);
    EXPECT_EQ(desk.strip(kMainKey).scroll, 357.5);
    // Frame x is strip x less the scroll of 357.5, with halves rounded away from zero: 10 gives
    // -347.5 and so -348, 725 gives 368, 1440 gives 1083. D would be at 1797.5, past the right
    // edge, and is parked at 1439, one point inside it.
    desk.expectWritten(
        w, {{-348, 35, 705, 855}, {368, 35, 705, 855}, {1083, 35, 705, 855}, {1439, 35, 705, 855}});

    for (std::size_t i = 1; i < states.size(); ++i) {
        desk.perform(Action::redo);
        ASSERT_EQ(arrangementOf(desk.strip(kMainKey)), states[i]) << "redo to " << i;
    }
    // The last edit's strip again, A and B stacked in a half column, C alone in a tabbed 2/3 column
    // (943 wide, below the 26-point bar), D past the edge: the stack in view at scroll 0.
    EXPECT_EQ(desk.strip(kMainKey).scroll, 0);
    // Two equal parts of 855 with a gap of 10 are 422.5 high each: the edges round to 35 to 458
    // and 468 to 890, giving 423 and 422. C is 1430 * 2 / 3 - 10 = 943 wide, and its 855 loses the
    // 26 of the bar, leaving 829.
    desk.expectWritten(w,
                       {{10, 35, 705, 423}, {10, 468, 705, 422}, {725, 61, 943, 829}, {1439, 35, 705, 855}});
}

// Seeded random runs of strip edits, undos and redos: the strip always stays whole, and undoing
// everything at the end brings back the first layout.
TEST(UndoRoundTrip, RandomRunsKeepTheStripWholeAndUndoBackToTheStart) {
    std::vector<Action> pool;
    for (Action a : allActions()) {
        switch (section(a)) {
        case ActionSection::move:
        case ActionSection::size:
        case ActionSection::stacks:
            // The checks below need all four windows in the strip at kMainKey after each step, so
            // floating and moving to another strip stay out of the pool.
            if (a != Action::toggleFloat && a != Action::moveToStripAbove && a != Action::moveToStripBelow)
                pool.push_back(a);
            break;
        case ActionSection::navigate:
            if (a != Action::overview && a != Action::jumpLabels && a != Action::focusStripAbove &&
                a != Action::focusStripBelow && a != Action::focusNextDisplay)
                pool.push_back(a);
            break;
        case ActionSection::system:
            if (a == Action::undo || a == Action::redo) pool.push_back(a);
            break;
        }
    }
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Desk desk;
        const auto& w = desk.w();
        desk.put(kMainKey, fourColumns(w));
        const Arrangement first = arrangementOf(desk.strip(kMainKey));
        // mt19937 gives the same numbers for a seed on each platform, and pool follows the order
        // of allActions, so a failing seed can be run again as it was.
        std::mt19937 random(seed);
        // 25 steps stay below the 30 entries that a stack holds, so the oldest is not dropped and
        // the layout at the start can still be reached.
        for (int step = 0; step < 25; ++step) {
            const Action a = pool[random() % pool.size()];
            desk.wm().perform(a);
            desk.e.platform.advance(0.5);
            const Strip& s = desk.strip(kMainKey);
            // A multiset, so that a window held twice shows up as well as one that is lost.
            std::multiset<WindowID> held;
            for (const auto& c : s.columns) {
                ASSERT_FALSE(c.windows.empty()) << toString(a);
                ASSERT_EQ(c.weights.size(), c.windows.size()) << toString(a);
                held.insert(c.windows.begin(), c.windows.end());
            }
            ASSERT_EQ(held, std::multiset<WindowID>(w.begin(), w.end())) << toString(a);
            ASSERT_TRUE(s.focusedWindow()) << toString(a);
            ASSERT_LE(desk.wm().undoStack[kMainKey].size(), 30u);
            if (desk.wm().focusedID()) {
                ASSERT_TRUE(s.contains(*desk.wm().focusedID())) << toString(a);
            }
        }
        desk.e.platform.advance(2);
        for (WindowID id : w) {
            auto frame = desk.e.written(id);
            ASSERT_TRUE(frame && frame->isFinite());
        }
        // Ends only because each undo takes one entry off the stack, even after the random undos
        // and redos.
        while (!desk.wm().undoStack[kMainKey].empty())
            desk.wm().perform(Action::undo);
        EXPECT_EQ(arrangementOf(desk.strip(kMainKey)).windows, first.windows);
        EXPECT_EQ(arrangementOf(desk.strip(kMainKey)), first);
    }
}

} // namespace
} // namespace undo_tests
} // namespace varandel
