// The checker of the window manager's promises, on small desks spoiled by hand: each promise
// catches the fault it names, a sound desk passes, the rigs report a fault once, and a random run
// names its seed and its steps.
#include "VarandelEngine/LevelsTestSupport.h"
#include "VarandelEngine/RandomRun.h"
#include "VarandelEngine/support/EngineInvariants.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace varandel {
namespace window_manager_invariants_tests {
namespace {

using levelstest::kMain;
using levelstest::Levels;
using Faults = std::vector<std::string>;

// NaN compares false with every number, so a range test written as "below the minimum or above the
// maximum" lets it through. The cases that use it, and the infinity below, pin that such values
// are reported as faults too.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Three windows of one app tiled side by side on "main" (visible frame 0, 25, 1440 × 900), ids
// 1001 to 1003, settled.
struct Desk : Levels {
    Desk() : Levels(3) {}
    WindowID w(int i) const { return ids.at(static_cast<std::size_t>(i)); }
    // Lays out every strip again and lets the frames land.
    void settle() {
        // The first false asks for no animation, so the frames are written within the call.
        // Advancing the clock afterwards gives the simulated apps time to take them, which matters
        // to a check that reads the windows' real frames.
        wm->relayout(wm->everyKey(), false, WindowManager::ScrollPolicy::reveal, false, false);
        advance(1);
    }
    Faults all() { return invariants::stateFaults(*wm, writer(), system()); }
};

TEST(WindowManagerInvariants, ASoundDeskWithLevelsTabsAndAnUndoPastKeepsEveryPromise) {
    Desk d;
    // The ids are pinned first because the rest of this test and the fault texts of the later ones
    // spell them out as literals.
    ASSERT_EQ(d.ids, (std::vector<WindowID>{1001, 1002, 1003}));
    d.wm->perform(Action::stackLeft); // the focused window joins the column at its left
    // Each action gets a second of its own, so the next one starts from a settled desk.
    d.advance(1);
    d.wm->perform(Action::toggleTabbed);
    d.advance(1);
    d.wm->sendToStripBy(1001, 1);
    d.advance(1);
    EXPECT_EQ(d.levelWindows().size(), 2u) << "a level below, hidden";
    // Together with the level count above, this keeps the last check from passing for want of
    // anything to look at: there must be a second level and a recorded undo state for the promises
    // to hold over.
    EXPECT_FALSE(d.wm->undoStack.empty());
    EXPECT_EQ(d.all(), Faults{});
}

// Each case starts from a fresh desk, breaks one thing and compares the whole list of faults, so a
// spoil that set off a second fault as well would fail its case.
TEST(WindowManagerInvariants, EveryWindowIsInExactlyOnePlace) {
    struct Case {
        const char* name;
        // Writes straight into the manager's strips or windows instead of performing an action, so
        // the manager gets no chance to put the state right before the check.
        std::function<void(Desk&)> spoil;
        Faults faults;
    };
    // The texts count columns from one while the code indexes them from zero: columns[1] is
    // "column 2", and focused = 7 reads "column 8 of 3". Strip keys and active rows stay
    // zero-based, so active = 1 in a column of one window reads "active row 1 of 1".
    const std::vector<Case> cases{
        {"in two strips",
         [](Desk& d) { d.wm->strips[kMain.at(1)].insertWindow(1001, 0.5, 0, true); },
         {"place: window 1001 is in 2 places: main/0/0, main/0/1"}},
        {"tiled in no strip",
         [](Desk& d) { d.wm->strips[kMain].remove(1002); },
         {"place: window 1002 is tiled but in no strip (keyed to main/0/0)"}},
        {"floating yet in a strip",
         [](Desk& d) { d.window(1003)->state = ManagedWindow::State::floating; },
         {"place: window 1003 is floating but in strip main/0/0"}},
        {"a window nobody tracks",
         [](Desk& d) { d.wm->strips[kMain].insertWindow(4242, 0.5, 0, false); },
         {"place: window 4242 is in strip main/0/0 but not tracked"}},
        {"keyed to another strip",
         [](Desk& d) { d.window(1001)->key = kMain.at(2); },
         {"place: window 1001 is in strip main/0/0 but keyed to main/0/2"}},
        {"an empty column kept",
         [](Desk& d) { d.wm->strips[kMain].columns.emplace_back(); },
         {"place: strip main/0/0 column 4 is empty"}},
        {"focus past the last column",
         [](Desk& d) { d.wm->strips[kMain].focused = 7; },
         {"place: strip main/0/0 focuses column 8 of 3"}},
        {"an active row outside its column",
         [](Desk& d) { d.wm->strips[kMain].columns[1].active = 1; },
         {"place: strip main/0/0 column 2 has active row 1 of 1"}},
        {"a weight too few",
         [](Desk& d) { d.wm->strips[kMain].columns[0].weights.clear(); },
         {"place: strip main/0/0 column 1 has 0 weights for 1 windows"}},
        {"a strip on a display that is gone",
         [](Desk& d) {
             // The strip holds no windows, so the fault comes from its key alone: a strip filed
             // under an unknown display is wrong even when empty.
             d.wm->strips[StripKey{"gone", 0, 0}] = Strip{};
         },
         {"place: strip gone/0/0 is on a display that is gone"}},
        {"a floating window keyed to a display that is gone",
         [](Desk& d) {
             // The window leaves its strip first. Left there, it would also be reported as
             // floating but in a strip, and the case is only about the display named by its key.
             d.wm->strips[kMain].remove(1003);
             d.window(1003)->state = ManagedWindow::State::floating;
             d.window(1003)->key = StripKey{"gone", 0, 0};
         },
         {"place: window 1003 is keyed to a display that is gone: gone/0/0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        // A clean result before the spoil proves that the faults found afterwards come from it.
        // The clock is not run between spoil and check, because the rig would then report the same
        // fault itself as a test failure.
        ASSERT_EQ(invariants::placeFaults(*d.wm), Faults{});
        c.spoil(d);
        EXPECT_EQ(invariants::placeFaults(*d.wm), c.faults);
    }
}

TEST(WindowManagerInvariants, FocusNamesATrackedWindowInAStripOnScreen) {
    struct Case {
        const char* name;
        std::function<void(Desk&)> spoil;
        // Passed to the check beside the manager's own focus. It decides the three untracked
        // cases: with 4242 focused in the manager, a system focus of 1002 is a fault, while 4242
        // or no focus at all is accepted.
        std::optional<WindowID> systemFocus; // the window the system itself has focused
        Faults faults;
    };
    const std::vector<Case> cases{
        {"a window nobody tracks, while the system focuses another",
         [](Desk& d) { d.wm->setFocusedID(4242); },
         1002,
         {"focus: window 4242 has the focus but is not tracked"}},
        {"a window nobody tracks that the system has focused: a dialog the manager leaves alone",
         [](Desk& d) { d.wm->setFocusedID(4242); },
         4242,
         {}},
        {"a window nobody tracks, the system focusing nothing",
         [](Desk& d) { d.wm->setFocusedID(4242); },
         std::nullopt,
         {}},
        {"a window of a hidden level",
         [](Desk& d) {
             // The numbers are positions in the list of ids, and the last argument is the level
             // shown: 1001 and 1002 stay on level 0 in view, while 1003 goes to the hidden level
             // 1, the main/0/1 of the fault text.
             d.arrangeLevels({{0, 1}, {2}}, 0);
             d.wm->setFocusedID(1003);
         },
         1003,
         {"focus: window 1003 has the focus but its strip main/0/1 is not on screen"}},
        {"a window of a hidden level while the Overview is open, which settles focus as it closes",
         [](Desk& d) {
             d.arrangeLevels({{0, 1}, {2}}, 0);
             d.wm->setFocusedID(1003);
             // The open Overview is the one difference from the case before, so the empty fault
             // list is due to it and not to another arrangement.
             d.overlays->showOverview(kMain);
         },
         1003,
         {}},
        {"a minimized window",
         [](Desk& d) {
             // Taken out of the strip as well as marked, as a minimized window has no place in a
             // column. The fault names the minimized state, not the missing strip.
             d.wm->strips[kMain].remove(1002);
             d.window(1002)->state = ManagedWindow::State::minimized;
             d.wm->setFocusedID(1002);
         },
         1002,
         {"focus: window 1002 has the focus but is minimized"}},
        {"a tiled window without a strip key",
         [](Desk& d) {
             // The strip's columns still hold 1001. The check goes by the window's key, so without
             // one the window counts as being in no strip.
             d.window(1001)->key.reset();
             d.wm->setFocusedID(1001);
         },
         1001,
         {"focus: window 1001 has the focus but is in no strip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.wm->setFocusedID(1002);
        ASSERT_EQ(invariants::focusFaults(*d.wm, 1002), Faults{}) << "the focused window of the shown strip";
        // Focus is empty again when the spoil starts, so a case has to set the focus it wants to
        // test.
        d.wm->setFocusedID(std::nullopt);
        ASSERT_EQ(invariants::focusFaults(*d.wm, 1002), Faults{}) << "no focus at all";
        c.spoil(d);
        EXPECT_EQ(invariants::focusFaults(*d.wm, c.systemFocus), c.faults);
    }
}

TEST(WindowManagerInvariants, WidthsStayWithinATenthAndTheWholeViewport) {
    struct Case {
        const char* name;
        std::function<void(Desk&)> spoil;
        Faults faults;
    };
    // Numbers are printed in their short form, so 2.0 reads "2" and 0.0 reads "0". Strips kept for
    // undo are held to the same range as live ones, with their entries counted from one.
    const std::vector<Case> cases{
        {"wider than the viewport",
         [](Desk& d) { d.wm->strips[kMain].columns[0].width = 1.5; },
         {"width: strip main/0/0 column 1 is 1.5 wide"}},
        {"narrower than a tenth",
         [](Desk& d) { d.wm->strips[kMain].columns[2].width = 0.05; },
         {"width: strip main/0/0 column 3 is 0.05 wide"}},
        {"not a number",
         [](Desk& d) { d.wm->strips[kMain].columns[1].width = nan; },
         {"width: strip main/0/0 column 2 is nan wide"}},
        {"a width kept for full width out of range",
         [](Desk& d) { d.wm->strips[kMain].columns[0].savedWidth = 2.0; },
         {"width: strip main/0/0 column 1 keeps 2 for full width"}},
        {"a scroll that is not finite",
         [](Desk& d) { d.wm->strips[kMain].scroll = inf; },
         {"width: strip main/0/0 scrolls to inf"}},
        {"a strip kept for undo",
         [](Desk& d) { d.wm->undoStack[kMain] = {Strip({Column({1001}, 0.0)})}; },
         {"width: undo entry 1 of strip main/0/0 column 1 is 0 wide"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        // Both limits are put in place before the clean check, so a comparison that shut out 0.1
        // or 1.0 itself would fail here. The spoil then overwrites one of them or touches
        // something else, leaving a single fault.
        d.wm->strips[kMain].columns[0].width = 0.1;
        d.wm->strips[kMain].columns[1].width = 1.0;
        ASSERT_EQ(invariants::widthFaults(*d.wm), Faults{}) << "both bounds are widths a column may have";
        c.spoil(d);
        EXPECT_EQ(invariants::widthFaults(*d.wm), c.faults);
    }
}

TEST(WindowManagerInvariants, EveryFrameSentIsFiniteAndAtLeastAPointEachWay) {
    Desk d;
    // With no frames sent, the clean result on the next line would prove nothing.
    ASSERT_GT(d.writer().calls().size(), 0u);
    ASSERT_EQ(invariants::frameFaults(d.writer()), Faults{}) << "the frames the first layout sent";
    // Marks where the hand-made frames begin, so the check below leaves out those the first layout
    // sent.
    const std::size_t from = d.writer().calls().size();
    // The first three frames each have one bad value: an x that is not a number, a width of 0, a
    // height of 0.5. The fourth is exactly 1 by 1 and must not be reported.
    d.writer().write(1001, 10, testHandle(1001), Rect{nan, 25, 705, 850}, true);
    d.writer().write(1002, 10, testHandle(1002), Rect{10, 35, 0, 850}, true);
    d.writer().write(1003, 10, testHandle(1003), Rect{10, 35, 705, 0.5}, true);
    d.writer().write(1003, 10, testHandle(1003), Rect{10, 35, 1, 1}, true);
    EXPECT_EQ(invariants::frameFaults(d.writer(), from),
              (Faults{
                  "frame: window 1001 was sent (nan, 25, 705, 850)",
                  "frame: window 1002 was sent (10, 35, 0, 850)",
                  "frame: window 1003 was sent (10, 35, 705, 0.5)",
              }));
    // Skips the three bad frames and leaves only the 1 by 1 one.
    EXPECT_EQ(invariants::frameFaults(d.writer(), from + 3), Faults{}) << "one point each way is a size";
}

TEST(WindowManagerInvariants, ParkedWindowsLieOutsideTheVisibleFrame) {
    Desk d;
    d.arrangeLevels({{0, 1}, {2}}, 0);
    // Replaces the shown strip with one tabbed column, 1001 in front and 1002 behind it. Together
    // with 1003 on the hidden level, this gives both kinds of parked window. The strip is swapped
    // directly, so the frames follow only once the desk is settled again.
    d.wm->strips[kMain] = Strip({Column({1001, 1002}, 0.5, true)});
    d.settle();
    // Parked as the engine parks them: a one-point sliver left at the display's edge.
    ASSERT_EQ(d.desk->window(1002)->frame.x(), 1439) << "the tab behind, at the right edge";
    ASSERT_EQ(invariants::parkedFaults(*d.wm, d.writer(), d.system()), Faults{});

    // The visible frame ends at x 1440 and at y 25 + 900 = 925. From x 1439 the first window shows
    // one point across; from y 924 the second shows one point high, although 605 points of its
    // width lie within the frame.
    d.desk->window(1002)->frame = Rect{1439, 400, 705, 600};
    d.desk->window(1003)->frame = Rect{-100, 924, 705, 600};
    EXPECT_EQ(invariants::parkedFaults(*d.wm, d.writer(), d.system()), Faults{})
        << "one point across, or one point high, is the sliver parking leaves";

    // One point further in, each window shows two points, at 1438 to 1440 across and 923 to 925
    // down, and both are faults. The frames are set on the simulated system, so the check must
    // read where the windows really are, not where the layout meant them to be.
    d.desk->window(1002)->frame = Rect{1438, 400, 705, 600};
    d.desk->window(1003)->frame = Rect{-100, 923, 705, 600};
    EXPECT_EQ(
        invariants::parkedFaults(*d.wm, d.writer(), d.system()),
        (Faults{
            "parked: window 1002 of a tab behind another is at (1438, 400, 705, 600), inside the visible "
            "frame (0, 25, 1440, 900)",
            "parked: window 1003 of hidden strip main/0/1 is at (-100, 923, 705, 600), inside the visible "
            "frame (0, 25, 1440, 900)",
        }));
}

// The check takes the recorded strip and the strips just before and after the undo. It expects the
// recorded columns without the windows closed since, followed by those opened since. The set of
// windows and the focus must be the same before and after: with window 4 opened and focused, focus
// stays on 4 although 3 was recorded.
TEST(WindowManagerInvariants, UndoRestoresWhatItRecorded) {
    auto strip = [](std::vector<Column> columns, WindowID focused) {
        Strip s(std::move(columns));
        s.focusWindow(focused);
        return s;
    };
    using wmtest::column;
    // Recorded: 1 alone, 2 and 3 stacked; then 2 and 3 popped out beside 1.
    const Strip recorded = strip({column({1}, 0.5), column({2, 3}, 0.25)}, 3);
    const Strip before = strip({column({1}, 0.5), column({2}, 0.5), column({3}, 0.75)}, 3);
    struct Case {
        const char* name;
        Strip before;
        Strip after;
        Faults faults;
    };
    // In the texts, square brackets are a stacked column and angle brackets a tabbed one. Widths
    // are compared but not printed, so the lost width gives the same shape as expected and as got.
    // One bad undo can break several rules, reported in the order windows, focus, layout.
    const std::vector<Case> cases{
        {"brought back", before, strip({column({1}, 0.5), column({2, 3}, 0.25)}, 3), {}},
        {"left as it was",
         before,
         before,
         {"undo: recorded [1] [2 3], had [1] [2] [3], expected [1] [2 3] but got [1] [2] [3]"}},
        {"the recorded width lost",
         before,
         strip({column({1}, 0.5), column({2, 3}, 0.5)}, 3),
         {"undo: recorded [1] [2 3], had [1] [2] [3], expected [1] [2 3] but got [1] [2 3]"}},
        {"the focus moved",
         before,
         strip({column({1}, 0.5), column({2, 3}, 0.25)}, 1),
         {"undo: the focus moved from window 3 to window 1"}},
        {"a window closed since stays closed",
         strip({column({1}, 0.5), column({3}, 0.75)}, 3),
         strip({column({1}, 0.5), column({3}, 0.25)}, 3),
         {}},
        {"a window closed since brought back",
         strip({column({1}, 0.5), column({3}, 0.75)}, 3),
         strip({column({1}, 0.5), column({2, 3}, 0.25)}, 3),
         {"undo: the windows changed from [1] [3] to [1] [2 3]",
          "undo: recorded [1] [2 3], had [1] [3], expected [1] [3] but got [1] [2 3]"}},
        {"a window opened since stays, at the end with its width",
         strip({column({1}, 0.5), column({2}, 0.5), column({3}, 0.75), column({4}, 1.0)}, 4),
         strip({column({1}, 0.5), column({2, 3}, 0.25), column({4}, 1.0)}, 4),
         {}},
        {"a window opened since lost",
         strip({column({1}, 0.5), column({2}, 0.5), column({3}, 0.75), column({4}, 1.0)}, 4),
         strip({column({1}, 0.5), column({2, 3}, 0.25)}, 3),
         {"undo: the windows changed from [1] [2] [3] [4] to [1] [2 3]",
          "undo: the focus moved from window 4 to window 3",
          "undo: recorded [1] [2 3], had [1] [2] [3] [4], expected [1] [2 3] [4] but got [1] [2 3]"}},
        {"tabs are a shape of their own",
         before,
         strip({column({1}, 0.5), wmtest::column({2, 3}, 0.25, true)}, 3),
         {"undo: recorded [1] [2 3], had [1] [2] [3], expected [1] [2 3] but got [1] <2 3>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(invariants::undoFaults(recorded, c.before, c.after), c.faults);
    }
}

TEST(WindowManagerInvariants, TheRigsReportABrokenPromiseOnceWhenTheClockRuns) {
    // The desk lives inside the lambda, so its whole life falls within the statement whose
    // failures are caught below.
    const auto spoilAndRun = [] {
        Desk d;
        d.wm->strips[kMain].remove(1002);
        d.advance(0.1);
        d.advance(0.1); // the same fault again is not reported again
    };
    // The macro passes only if the statement gives exactly one non-fatal failure containing this
    // text. A second report from the second advance would therefore fail the test.
    EXPECT_NONFATAL_FAILURE(spoilAndRun(), "place: window 1002 is tiled but in no strip (keyed to main/0/0)");

    const auto spoilQuietly = [] {
        Desk d;
        // Must come before the clock runs, since that is when the rig checks. Nothing catches
        // failures around this call, so a report would fail the test itself.
        d.checksInvariants = false;
        d.wm->strips[kMain].remove(1002);
        d.advance(0.1);
    };
    spoilQuietly(); // a test that breaks the state on purpose turns the checks off
}

TEST(WindowManagerInvariants, ARandomRunNamesItsSeedAndTheStepsThatLedToAFault) {
    // Stays 0 if no strip holds a window at step 3, which the assertion after the run tells apart
    // from a fault that went unnoticed.
    WindowID spoilt = 0;
    const auto meddle = [&spoilt](WindowManager& m, int step) {
        if (step != 3) return;
        for (auto& [key, strip] : m.strips)
            if (!strip.isEmpty()) {
                // The id is kept before the window is removed, because the expected fault text is
                // built from it. The window stays tracked as tiled, so the run meets the "tiled
                // but in no strip" fault, and returning at once limits the damage to one window.
                spoilt = strip.windows().front();
                strip.remove(spoilt);
                return;
            }
    };
    // Seed 7 with up to 50 steps. Steps count from one, so the meddling at step 3 should end the
    // run with 3 steps and 3 log entries.
    const randomtest::RunResult result = randomtest::run(7, 50, meddle);
    ASSERT_NE(spoilt, 0u);
    EXPECT_EQ(result.steps, 3) << "the run stops at the first step that breaks a promise";
    ASSERT_EQ(result.log.size(), 3u);
    ASSERT_FALSE(result.faults.empty());
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. The rest of the text names the window's strip, which depends on the run.
    EXPECT_EQ(result.faults.front().rfind(
                  "place: window " + std::to_string(spoilt) + " is tiled but in no strip", 0),
              0u)
        << result.faults.front();
    const std::string report = result.report(7);
    EXPECT_EQ(report.rfind("seed 7, step 3 of the run:\n  place: window ", 0), 0u) << report;
    const std::string steps = "steps that lead there:\n  1. " + result.log[0] + "\n  2. " + result.log[1] +
                              "\n  3. " + result.log[2] + "\n";
    // Compares the tail of the report, so the numbered steps must be complete, in order and the
    // last thing in it.
    EXPECT_EQ(report.substr(report.size() - steps.size()), steps) << report;

    // The seed alone gives the same steps again: what the report names can be replayed.
    EXPECT_EQ(randomtest::run(7, 3).log, result.log);
    // Both runs have three steps, so the logs differ because of the seed and not because of their
    // length.
    EXPECT_NE(randomtest::run(8, 3).log, result.log) << "another seed, other steps";
}

} // namespace
} // namespace window_manager_invariants_tests
} // namespace varandel
