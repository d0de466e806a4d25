/*
 * Checks how swipes, chord scrolls and wheel steps move a strip and where the focus ends up.
 * WideDesk starts an engine with four columns on one display, and the tests send it input events:
 * a gesture begins, moves and ends, and at its end the strip settles on a column edge. Wheel steps
 * have no end event, so they land once a wait that restarts with each step runs out. The chord
 * tests hold and release modifiers and read what the overlays were told, and the last test drives
 * ChordScroll alone, without an engine.
 */
#include "VarandelEngine/ChordController.h"
#include "VarandelEngine/ChordScroll.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/InputTestSupport.h"
#include "VarandelEngine/ScrollController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace varandel {
namespace scroll_controller_tests {
namespace {

using wmtest::Engine;

// A display 1,000 points wide with four half-width columns: each column is 485 points and the
// columns line up with the left edge at scroll offsets 0, 495 and 990 (the last one possible).
struct WideDesk {
    Engine e;
    Display display = TestPlatform::display("wide", {0, 0, 1000, 800});
    StripKey key{"wide", 0, 0};
    std::vector<WindowID> ids;
    // The window of fixed size, which floats instead of taking a column and so leaves the strip
    // with four.
    WindowID palette = 0;

    explicit WideDesk(Config config = {}) : e(std::move(config)) {
        e.system().setDisplays({display});
        ids = e.platform.addAppWithWindows(30, "com.example.viewer", "Viewer", 4, {500, 500});
        TestWindow fixed{
            .id = 0, .pid = 30, .title = "palette", .frame = {600, 300, 200, 200}, .fixedSize = true};
        palette = e.system().addWindow(fixed).id;
        e.input().setPointer({500, 400});
        e.startAndSettle();
    }

    const Strip& strip() const { return e.strip(key); }
    std::vector<WindowID> focusRequests() {
        std::vector<WindowID> out;
        for (const auto& r : e.system().requests("focus"))
            if (r.window) out.push_back(*r.window);
        return out;
    }
};

// ---- Swipes and chord scrolls -----------------------------------------------------------------

TEST(ScrollSettle, SwipesLandOnTheColumnTheirFlingReaches) {
    struct Case {
        const char* what;
        std::vector<double> deltas; // of the display's width
        double velocity;            // display widths a second
        double scroll;
        int focused;
    };
    // A negative delta makes the scroll grow. At 495 columns 1 and 2 both show whole and 1 gets
    // the focus; at 990 the same holds for 2 and 3, so a flick to the end focuses 2 and not the
    // last column. A positive delta at the start has nowhere to go.
    const Case cases[] = {
        {"a slow swipe comes to the nearer alignment", {-0.2, -0.2}, 0, 495, 1},
        {"a flick is capped at half a width of travel", {-0.4}, -5, 990, 2},
        {"a fling back to the start", {-0.3}, 3, 0, 0},
        {"past the start stays at the start", {0.1}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WideDesk desk;
        desk.e.system().clearRequests();
        ASSERT_TRUE(desk.e.input().swipe(c.deltas, c.velocity));
        EXPECT_DOUBLE_EQ(desk.strip().scroll, c.scroll);
        EXPECT_EQ(desk.strip().focused, c.focused);
        EXPECT_FALSE(desk.e.wm->scroll().key);
        EXPECT_EQ(desk.e.wm->activeKey, desk.key);
        const WindowID landed = desk.ids[static_cast<std::size_t>(c.focused)];
        EXPECT_EQ(desk.focusRequests(), std::vector<WindowID>{landed}) << "even when it had focus already";
        ASSERT_TRUE(desk.e.wm->focus().quietFocus);
        EXPECT_EQ(desk.e.wm->focus().quietFocus->id, landed);
        EXPECT_EQ(desk.e.overlays().last("showStrip")->flag, false);
    }
}

TEST(ScrollSettle, TheFlingIsAProjectionOfTheVelocity) {
    // A chord scroll is not scaled: 1000 pt/s projects 120 pt, a huge velocity at most half a width
    // (500). From scroll 600 the resting places are the column edges 0, 495 and 990 (and -495 and
    // 1485, outside the strip). 600 - 120 = 480 and 600 + 120 = 720 come to 495, where columns 1 and
    // 2 show whole, as wide and as far from the centre: the first wins. 100 comes to 0 (column 0),
    // 1100 to 990, where columns 2 and 3 show whole and column 2 wins.
    struct Case {
        double velocity;
        double scroll;
        int focused;
    };
    for (const Case& c : {Case{1000, 495, 1}, Case{-1000, 495, 1}, Case{1e9, 0, 0}, Case{-1e9, 990, 2}}) {
        const double velocity = c.velocity;
        SCOPED_TRACE(velocity);
        WideDesk desk;
        ASSERT_TRUE(desk.e.input().send(InputEvent{InputEvent::ScrollBegan{}}));
        ASSERT_TRUE(desk.e.input().send(InputEvent{InputEvent::ScrollMoved{-600}}));
        // Copied before the gesture ends, because the end changes the scroll and the focus, and
        // Layout is asked below about the strip as it was.
        Strip before = desk.strip();
        ASSERT_DOUBLE_EQ(before.scroll, 600);
        const double fling = std::clamp(velocity * 0.12, -500.0, 500.0);
        ASSERT_TRUE(desk.e.input().send(InputEvent{InputEvent::ScrollEnded{velocity}}));
        const auto config = desk.e.wm->config.layout();
        // A positive velocity lowers the scroll, as a positive delta does, hence the minus: 1e9
        // gives 600 - 500 = 100.
        EXPECT_DOUBLE_EQ(desk.strip().scroll, Layout::snapScroll(before, 600 - fling, 1000, config, {}));
        before.scroll = desk.strip().scroll;
        EXPECT_EQ(desk.strip().focused, *Layout::settledColumn(before, 1000, config, {}));
        // The comparisons above only show that the engine agrees with Layout; these plain numbers
        // would also catch both being wrong together.
        EXPECT_EQ(desk.strip().scroll, c.scroll);
        EXPECT_EQ(desk.strip().focused, c.focused);
    }
}

TEST(ScrollSettle, AFloatingWindowKeepsFocusWhileTheStripSettles) {
    WideDesk desk;
    desk.e.wm->focus().request(desk.palette, false);
    desk.e.system().clearRequests();
    ASSERT_TRUE(desk.e.input().swipe({-0.4}, 0));
    // The strip's own focus still moves to column 1, but the engine's focus does not follow it
    // away from the floating window.
    EXPECT_EQ(desk.strip().focused, 1);
    EXPECT_EQ(desk.e.wm->focusedID(), desk.palette);
    EXPECT_TRUE(desk.focusRequests().empty());
}

TEST(ScrollSettle, AGestureOverNoStripMovesNothing) {
    WideDesk desk;
    desk.e.wm->strips[desk.key] = Strip{};
    ASSERT_TRUE(desk.e.input().swipe({-0.4}, 1));
    EXPECT_FALSE(desk.e.wm->scroll().key);
    EXPECT_EQ(desk.e.wm->strips[desk.key], Strip{});
}

TEST(ScrollSettle, APointerOutsideEveryDisplaySwipesTheFirstDisplaysStrip) {
    WideDesk desk;
    desk.e.input().setPointer({-500, -500});
    // Only the beginning is sent, because the key is cleared when a gesture ends and could not be
    // read after that.
    ASSERT_TRUE(desk.e.input().send(InputEvent{InputEvent::SwipeBegan{}}));
    EXPECT_EQ(desk.e.wm->scroll().key, desk.key);
    EXPECT_TRUE(desk.e.wm->stripIsMoving());
}

// ---- Wheel steps ------------------------------------------------------------------------------

TEST(ScrollWheel, StepsMoveTheFocusAndLandOnceAfterTheLast) {
    struct Case {
        const char* what;
        std::vector<int> steps;
        int focused;
    };
    // Steps add up from column 0 and stop at either end: {2, -1} goes to 2 and back to 1, while
    // {1, -3} goes to 1 and then to 0 rather than -2.
    const Case cases[] = {
        {"one to the right", {1}, 1},
        {"beyond the last column", {1, 1, 1, 1, 1}, 3},
        {"there and back", {2, -1}, 1},
        {"beyond the first column", {1, -3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WideDesk desk;
        desk.e.system().clearRequests();
        for (int step : c.steps) {
            ASSERT_TRUE(desk.e.input().send(InputEvent{InputEvent::ScrollStepped{step}}));
            // Shorter than the 0.3 s the landing waits, so each step puts it off again. After the
            // loop 0.2 s have passed since the last step, and 0.11 s more go just beyond the
            // limit.
            desk.e.platform.advance(0.2);
        }
        EXPECT_EQ(desk.strip().focused, c.focused);
        EXPECT_TRUE(desk.e.wm->scroll().stepping) << "landing 0.3 s after the last step";
        EXPECT_TRUE(desk.focusRequests().empty());
        desk.e.platform.advance(0.11);
        EXPECT_FALSE(desk.e.wm->scroll().stepping);
        EXPECT_EQ(desk.focusRequests(), std::vector<WindowID>{desk.ids[static_cast<std::size_t>(c.focused)]});
        // A step counts as use of the chord, which keeps the release from pinning the timeline.
        EXPECT_TRUE(desk.e.wm->chord().used);
    }
}

TEST(ScrollWheel, AStepThatChangesNothingStillPostponesTheLanding) {
    WideDesk desk;
    desk.e.wm->focus().request(desk.ids[0], false);
    desk.e.system().clearRequests();
    ASSERT_TRUE(desk.e.input().send(InputEvent{InputEvent::ScrollStepped{-1}}));
    desk.e.platform.advance(0.2);
    ASSERT_TRUE(desk.e.input().send(InputEvent{InputEvent::ScrollStepped{-1}}));
    // Now 0.4 s after the first step, which would have landed alone, but only 0.2 s after the
    // second.
    desk.e.platform.advance(0.2);
    EXPECT_TRUE(desk.e.wm->scroll().stepping);
    EXPECT_EQ(desk.e.overlays().last("showStrip")->flag, true);
    desk.e.platform.advance(0.2);
    EXPECT_FALSE(desk.e.wm->scroll().stepping);
    EXPECT_EQ(desk.e.overlays().last("showStrip")->flag, false);
    // A swipe, in contrast, asks for focus even when the window has it already.
    EXPECT_TRUE(desk.focusRequests().empty()) << "the focused window already is the strip's";
}

// ---- The chord --------------------------------------------------------------------------------

TEST(ChordPeek, AQuickReleaseThatDidNothingPinsTheTimeline) {
    const Modifiers chord = Modifiers::control() | Modifiers::option();
    struct Case {
        const char* what;
        void (*during)(WideDesk&);
        double held;
        Modifiers atRelease;
        bool pin;
    };
    const auto nothing = [](WideDesk&) {};
    // Pinning needs three things together: a hold shorter than 0.8 s, no shift or command at the
    // release, and nothing done in between. Each case after the first breaks just one of them, so
    // most hold for a mere 0.2 s to rule out length as the reason.
    const Case cases[] = {
        {"quick and idle", nothing, 0.5, Modifiers::none(), true},
        {"held 0.8 s and more", nothing, 0.85, Modifiers::none(), false},
        {"shift held at release", nothing, 0.2, Modifiers::shift(), false},
        {"command held at release", nothing, 0.2, Modifiers::command(), false},
        {"a key was pressed", [](WideDesk& d) { d.e.input().pressKey(); }, 0.2, Modifiers::none(), false},
        {"a chord scroll began", [](WideDesk& d) { d.e.input().send(InputEvent{InputEvent::ScrollBegan{}}); },
         0.2, Modifiers::none(), false},
        {"a wheel step", [](WideDesk& d) { d.e.input().send(InputEvent{InputEvent::ScrollStepped{1}}); }, 0.2,
         Modifiers::none(), false},
        {"a strip step", [](WideDesk& d) { d.e.input().send(InputEvent{InputEvent::StripStepped{1}}); }, 0.2,
         Modifiers::none(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WideDesk desk;
        desk.e.input().holdModifiers(Modifiers::control());
        EXPECT_FALSE(desk.e.wm->chord().start) << "one of the two is no chord";
        desk.e.input().holdModifiers(chord);
        ASSERT_TRUE(desk.e.wm->chord().start);
        EXPECT_TRUE(desk.e.input().watchingKeys());
        EXPECT_EQ(desk.e.overlays().last("beginTimelinePeek")->key, desk.key);
        // Runs before the clock moves, so it falls within the chord; a wheel step has not landed
        // yet when the release comes 0.2 s later.
        c.during(desk);
        desk.e.platform.advance(c.held);
        desk.e.input().holdModifiers(c.atRelease);
        EXPECT_FALSE(desk.e.wm->chord().start);
        EXPECT_FALSE(desk.e.input().watchingKeys());
        ASSERT_EQ(desk.e.overlays().count("endTimelinePeek"), 1);
        EXPECT_EQ(desk.e.overlays().last("endTimelinePeek")->flag, c.pin);
    }
}

TEST(ChordPeek, ReleasingOneKeyOfTheTwoKeepsTheChord) {
    WideDesk desk;
    desk.e.input().holdModifiers(Modifiers::control() | Modifiers::option());
    // Both keys are needed to begin a chord, but one of them is enough to keep it.
    desk.e.input().holdModifiers(Modifiers::control());
    EXPECT_TRUE(desk.e.wm->chord().start);
    EXPECT_EQ(desk.e.overlays().count("endTimelinePeek"), 0);
    desk.e.input().holdModifiers(Modifiers::control() | Modifiers::option());
    EXPECT_EQ(desk.e.overlays().count("beginTimelinePeek"), 1) << "still the same chord";
}

TEST(ChordPeek, WithoutTheTimelineSettingNoPeekBeginsButTheReleaseIsStillReported) {
    Config config;
    config.timelineOnModifiers = false;
    WideDesk desk(config);
    desk.e.input().holdModifiers(Modifiers::control() | Modifiers::option());
    EXPECT_EQ(desk.e.overlays().count("beginTimelinePeek"), 0);
    // The overlays get an end without a beginning here, so whatever implements them has to allow
    // for that.
    desk.e.input().holdModifiers(Modifiers::none());
    EXPECT_EQ(desk.e.overlays().count("endTimelinePeek"), 1);
}

// ---- The direction lock of a chord scroll -----------------------------------------------------

TEST(ChordScroll, TheFirstSixPointsDecideTheDirectionForTheWholeGesture) {
    using O = ChordScroll::Output;
    struct Step {
        double dx, dy;
        std::vector<O> out;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool along;
    };
    // Movements are summed until the direction is decided. Sideways 3 + 4 = 7 against 2 + 2 = 4
    // chooses along, and the first Moved carries the whole 7 so that no travel is lost; the later
    // 30 changes nothing. Across needs the vertical sum to be more than 1.2 times the sideways
    // one: for 5 that is 6, so 6 fails and 7 passes. The strip step comes once, at the latest by a
    // sum of 40 as in 7 + 33, while 20 - 15 + 30 = 35 is not enough.
    const Case cases[] = {
        {"along after the sums pass six",
         {{3, 2, {}},
          {4, 2, {O{ChordScroll::Began{}}, O{ChordScroll::Moved{7}}}},
          {-5, 30, {O{ChordScroll::Moved{-5}}}}},
         true},
        {"across steps once, up",
         {{0, 5, {}}, {0, 36, {O{ChordScroll::StripStep{-1}}}}, {0, 80, {}}, {50, 0, {}}},
         false},
        {"across steps once, down",
         {{0, -10, {}}, {0, -30, {O{ChordScroll::StripStep{1}}}}, {0, -90, {}}},
         false},
        {"six is not more than 1.2 times five",
         {{5, 6, {O{ChordScroll::Began{}}, O{ChordScroll::Moved{5}}}}},
         true},
        {"seven is", {{5, 7, {}}, {0, 33, {O{ChordScroll::StripStep{-1}}}}}, false},
        {"travel back within across counts", {{0, 20, {}}, {0, -15, {}}, {0, 30, {}}}, false},
        {"a delta that is not a number is ignored",
         {{NAN, 3, {}}, {6, 0, {O{ChordScroll::Began{}}, O{ChordScroll::Moved{6}}}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each gesture, since it carries the sums and the chosen direction from
        // one movement to the next.
        ChordScroll gesture;
        EXPECT_FALSE(gesture.isAlong());
        // A NaN let into the sums would stay there, and since comparisons with it are false, no
        // direction could be chosen by them any more. The last case shows that the 6 after it
        // still counts.
        for (const Step& s : c.steps)
            EXPECT_EQ(gesture.moved(s.dx, s.dy), s.out) << s.dx << ", " << s.dy;
        EXPECT_EQ(gesture.isAlong(), c.along);
    }
}

} // namespace
} // namespace scroll_controller_tests
} // namespace varandel
