// The input source's logic apart from any X server: the scroll tap's decisions, the swipe
// recogniser, the adapter's switches over fake desktop taps, the hot-key filter and the thumbnail
// arithmetic with its bounded workers.
#include "Host/Foundation/LogSink.h"
#include "Varandel/X11/Hotkeys.h"
#include "Varandel/X11/ScrollTap.h"
#include "Varandel/X11/SwipeTracker.h"
#include "Varandel/X11/WindowPreviews.h"
#include "Varandel/X11/X11Input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace varandel {
namespace input_logic_tests {
namespace {

using Events = std::vector<InputEvent>;
// NaN is unequal to everything, itself included, so the tests check what a bad number leaves
// unchanged, such as a pending fraction of 0, and do not compare against the number itself.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// ---- scroll tap ---------------------------------------------------------------------------------

class ScrollTapTest : public ::testing::Test {
  protected:
    // Table tests also call this by hand, to give each row a fresh tap with no fraction or gesture
    // left from the row before. The tap's work runs inline, so an event is already in the list
    // when keeps returns. The start function answers true, so every test begins with the tap held.
    void SetUp() override {
        events.clear();
        tap = ScrollTap::create([](std::function<void()> work) { work(); });
        tap->onEvent = [this](const InputEvent& e) { events.push_back(e); };
        ASSERT_TRUE(tap->start([] { return true; }));
    }
    // Leaves the phase fields at their defaults, which is what sets a plain wheel event apart from
    // the gesture events made by phased.
    static ScrollEventFields wheel(double lines, bool chord, bool shift = false) {
        ScrollEventFields e;
        e.lineY = lines;
        e.chord = chord;
        e.shift = shift;
        return e;
    }
    // As the tests use it, phase 1 opens a gesture, 2 carries movement, and 4 and 8 both close it.
    // Events with phase 0 and a non-zero momentum value are the coasting after the fingers have
    // left.
    static ScrollEventFields phased(int phase, double dx, double dy, bool chord, int momentum = 0) {
        ScrollEventFields e;
        e.phase = phase;
        e.pointX = dx;
        e.pointY = dy;
        e.chord = chord;
        e.momentumPhase = momentum;
        return e;
    }
    std::shared_ptr<ScrollTap> tap;
    Events events;
};

// The sum runs 0.4, 0.8, 1.2; only the third event completes a whole line, which is taken out and
// leaves 0.2. The tap keeps the first two events as well, although they report nothing. The
// remainder is compared with a tolerance because 0.4 has no exact binary form.
TEST_F(ScrollTapTest, ChordWheelOfFourTenthsThreeTimesStepsOnceOnTheThird) {
    EXPECT_TRUE(tap->keeps(wheel(0.4, true), 1.0));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(tap->keeps(wheel(0.4, true), 1.1));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(tap->keeps(wheel(0.4, true), 1.2));
    EXPECT_EQ(events, (Events{InputEvent::ScrollStepped{-1}}));
    EXPECT_NEAR(tap->pendingLines(), 0.2, 1e-9);
}

TEST_F(ScrollTapTest, WholeLinesBecomeStepsAgainstTheirSignAndTheFractionStays) {
    struct Case {
        double lines;
        int steps;
        double left;
    };
    // Whole lines are cut off toward zero, so the remainder has the sign of the input: -1.2 gives
    // one step and leaves -0.2, where rounding down would give two steps and leave 0.8.
    for (const Case& c : {Case{2.7, -2, 0.7}, Case{-1.2, 1, -0.2}, Case{-3.0, 3, 0.0}}) {
        // Without a fresh tap the 0.7 left by the first row would join the -1.2 of the second,
        // giving -0.5 and no step at all.
        SetUp();
        EXPECT_TRUE(tap->keeps(wheel(c.lines, true), 1.0));
        EXPECT_EQ(events, (Events{InputEvent::ScrollStepped{c.steps}})) << c.lines;
        EXPECT_NEAR(tap->pendingLines(), c.left, 1e-9) << c.lines;
        events.clear();
    }
}

// The larger magnitude wins: -1.5 across against 0.5 down gives one whole line and a step of 1.
// The vertical half line alone would not have made a step.
TEST_F(ScrollTapTest, HorizontalLinesCountWhenTheyOutweighTheVertical) {
    ScrollEventFields e = wheel(0.5, true);
    e.lineX = -1.5;
    tap->keeps(e, 1.0);
    EXPECT_EQ(events, (Events{InputEvent::ScrollStepped{1}}));
}

TEST_F(ScrollTapTest, ShiftStepsTheStripAtMostOncePerThreeTenthsOfASecond) {
    // A step needs strictly more than 0.3 s since the last step: none at exactly 0.3 (0.3 - 0 is
    // 0.3 to the last bit), one at 0.31, none 0.29 after that, one 0.31 after it.
    struct Turn {
        double time;
        bool steps;
    };
    // The first event steps at time 0.0, so a fresh tap has no wait to serve. Refused events do
    // not restart the wait: 0.31 is measured from the step at 0.0, not from the refusal at 0.3.
    // The last row comes 0.28 s after the step at 0.62 and is refused.
    const Turn turns[] = {{0.0, true},  {0.1, false}, {0.3, false}, {0.31, true},
                          {0.6, false}, {0.62, true}, {0.9, false}};
    for (const Turn& turn : turns) {
        events.clear();
        // The event is kept even when the interval refuses the step, so a fast wheel with the
        // chord does not scroll the window underneath in between.
        EXPECT_TRUE(tap->keeps(wheel(1.0, true, true), turn.time)) << "at " << turn.time;
        EXPECT_EQ(events, turn.steps ? Events{InputEvent::StripStepped{-1}} : Events{}) << "at " << turn.time;
    }
    events.clear();
    // Long after the last step, so the interval plays no part. The step's sign is opposite to the
    // lines', as without shift.
    tap->keeps(wheel(-4.0, true, true), 2.0);
    EXPECT_EQ(events, (Events{InputEvent::StripStepped{1}})) << "one strip whatever the number of lines";
}

// If the first 0.4 survived the event without the chord, the events at 1.2 and 1.3 would bring the
// sum to 1.2 and step one event early. After the reset the sum is 0.4, 0.8 and then 1.2 at 1.4.
TEST_F(ScrollTapTest, AWheelEventWithoutTheChordPassesAndDropsTheFraction) {
    tap->keeps(wheel(0.4, true), 1.0);
    EXPECT_FALSE(tap->keeps(wheel(0.4, false), 1.1));
    EXPECT_EQ(tap->pendingLines(), 0);
    tap->keeps(wheel(0.4, true), 1.2);
    tap->keeps(wheel(0.4, true), 1.3);
    EXPECT_TRUE(events.empty()) << "0.8 gathered since the reset";
    tap->keeps(wheel(0.4, true), 1.4);
    EXPECT_EQ(events, (Events{InputEvent::ScrollStepped{-1}}));
}

// A NaN or infinity added to a running sum would spoil it for all later events, so such input has
// to be left out before it is added.
TEST_F(ScrollTapTest, NumbersThatAreNotFiniteMoveNothing) {
    for (double bad : {nan, inf, -inf}) {
        EXPECT_TRUE(tap->keeps(wheel(bad, true), 1.0)) << "the chord's event is still kept";
        EXPECT_EQ(tap->pendingLines(), 0);
    }
    EXPECT_TRUE(tap->keeps(phased(1, 0, 0, true), 2.0));
    // One bad coordinate discards the whole movement, including its valid 3 points down. The 7
    // points that follow then decide the direction by themselves and are reported as exactly 7.
    EXPECT_TRUE(tap->keeps(phased(2, nan, 3, true), 2.01));
    EXPECT_TRUE(tap->keeps(phased(2, 7, 0, true), 2.02));
    EXPECT_EQ(events, (Events{InputEvent::ScrollBegan{}, InputEvent::ScrollMoved{7}}));
}

// Who owns a gesture is settled at phase 1 and holds until its momentum is over. The 20 points at
// 1.01 would be plenty to start a scroll, yet the chord arriving by then changes nothing.
TEST_F(ScrollTapTest, AGestureBegunWithoutTheChordPassesEvenIfTheChordComesLater) {
    EXPECT_FALSE(tap->keeps(phased(1, 0, 0, false), 1.0));
    EXPECT_FALSE(tap->keeps(phased(2, 20, 0, true), 1.01));
    EXPECT_FALSE(tap->keeps(phased(4, 0, 0, true), 1.02));
    EXPECT_FALSE(tap->keeps(phased(0, 5, 0, true, 1), 1.03)) << "its momentum passes too";
    EXPECT_TRUE(events.empty());
}

// The counterpart of the test above: only the start needs the chord. Momentum is swallowed without
// being reported, which is why the two events of 9 points add no ScrollMoved.
TEST_F(ScrollTapTest, AChordGestureIsKeptWithItsMomentumEvenIfTheChordIsLetGo) {
    EXPECT_TRUE(tap->keeps(phased(128, 0, 0, true), 0.99)) << "may-begin with the chord";
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(tap->keeps(phased(1, 0, 0, true), 1.0));
    EXPECT_TRUE(tap->keeps(phased(2, 3, 0, false), 1.01));
    // The 3 points before were too few to decide a direction. With these 4 the total is 7, and the
    // first ScrollMoved carries all 7, so the travel made while undecided is not lost.
    EXPECT_TRUE(tap->keeps(phased(2, 4, 0, false), 1.02));
    EXPECT_TRUE(tap->keeps(phased(4, 0, 0, false), 1.03));
    EXPECT_TRUE(tap->keeps(phased(0, 9, 0, false, 1), 1.04));
    EXPECT_TRUE(tap->keeps(phased(0, 9, 0, false, 2), 1.05));
    EXPECT_TRUE(tap->keeps(phased(0, 0, 0, false, 3), 1.06)) << "the end of momentum is the tap's too";
    // Ownership ends with the last momentum event, not with the lift at 1.03. That is why the same
    // kind of momentum event is kept at 1.04 but passed on at 1.07.
    EXPECT_FALSE(tap->owning());
    EXPECT_FALSE(tap->keeps(phased(0, 9, 0, false, 1), 1.07)) << "momentum of nothing of ours";
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], InputEvent(InputEvent::ScrollBegan{}));
    EXPECT_EQ(events[1], InputEvent(InputEvent::ScrollMoved{7}));
    // Only the kind is checked, since this gesture's two movements also give it a speed, which
    // other tests cover.
    EXPECT_TRUE(events[2].is<InputEvent::ScrollEnded>());
}

// 50 points against 1 make the gesture vertical. It then yields a single strip step however far it
// goes, here 150 points, and neither ScrollBegan nor ScrollEnded, so a receiver must not expect an
// end for it.
TEST_F(ScrollTapTest, LockedAcrossStepsOneStripAndEndsWithoutASpeed) {
    tap->keeps(phased(1, 0, 0, true), 1.0);
    tap->keeps(phased(2, 1, -50, true), 1.01);
    tap->keeps(phased(2, 1, -50, true), 1.02);
    tap->keeps(phased(2, 1, -50, true), 1.03);
    tap->keeps(phased(4, 0, 0, true), 1.04);
    EXPECT_EQ(events, (Events{InputEvent::StripStepped{1}}));
}

// Old samples are dropped when a new movement arrives, not at the release. The swipe tracker
// differs: there a rest before the lift brings the speed to 0, as its ReleaseSpeedTable shows.
TEST_F(ScrollTapTest, LockedAlongReportsTheSpeedOfItsLastEightHundredthsOfASecond) {
    tap->keeps(phased(1, 0, 0, true), 1.0);
    // The sample at 1.0 is 0.17 s older than the last one and falls outside the window of 0.08 s;
    // the one at 1.1 is 0.07 s older and stays.
    for (double t : {1.0, 1.1, 1.15, 1.17})
        tap->keeps(phased(2, 10, 0, true), t);
    tap->keeps(phased(4, 0, 0, true), 5.0);
    ASSERT_FALSE(events.empty());
    const auto* end = events.back().as<InputEvent::ScrollEnded>();
    ASSERT_NE(end, nullptr);
    // Kept at 1.17: the samples of 1.1, 1.15 and 1.17, 30 points over 0.07 s; the long rest before
    // the release does not prune them again.
    EXPECT_NEAR(end->velocity, 30 / 0.07, 1e-6);
}

TEST_F(ScrollTapTest, SpeedTable) {
    // Speed is the distance of the kept samples over the time from first to last. No time between
    // them gives 0. A very short time is raised to 1/120 s: 20 points in 0.001 s give 2400, not
    // 20000.
    struct Case {
        const char* name;
        std::vector<double> times;
        double velocity;
    };
    const std::vector<Case> cases = {
        {"all at one time", {2.0, 2.0, 2.0}, 0},
        {"a millisecond apart divides by 1/120 s", {2.0, 2.001}, 20 * 120},
        {"one sample", {2.0}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        tap->keeps(phased(1, 0, 0, true), 1.0);
        // The first change decides along at once (10 points): every sample is 10.
        for (double t : c.times)
            tap->keeps(phased(2, 10, 0, true), t);
        // Phase 8 closes the gesture with a ScrollEnded and a speed, just as phase 4 does
        // elsewhere.
        tap->keeps(phased(8, 0, 0, true), 3.0);
        const auto* end = events.back().as<InputEvent::ScrollEnded>();
        ASSERT_NE(end, nullptr) << c.name;
        EXPECT_NEAR(end->velocity, c.velocity, 1e-6) << c.name;
    }
}

TEST_F(ScrollTapTest, StartingAgainWhileHeldAsksTheDesktopNothing) {
    int asked = 0;
    // SetUp has already started the tap, so this start succeeds without calling the function. The
    // comma expression counts a call and still answers true.
    EXPECT_TRUE(tap->start([&] { return ++asked, true; }));
    EXPECT_EQ(asked, 0);
    int released = 0;
    // The release function runs only while a tap is held, so the second stop leaves the count at
    // 1. A caller may stop twice without releasing twice.
    tap->stop([&] { ++released; });
    tap->stop([&] { ++released; });
    EXPECT_EQ(released, 1);
    // A refused start must leave no trace of a tap; otherwise the next start would take it as held
    // and not ask again.
    EXPECT_FALSE(tap->start([] { return false; }));
    EXPECT_FALSE(tap->hasTap());
}

// Work handed to the main queue can outlive the tap. The test holds the only other reference, so
// if the queued work owned the tap strongly, the tap would live on and the count would be 1.
TEST_F(ScrollTapTest, ReportsMadeAfterTheTapIsGoneAreDropped) {
    std::vector<std::function<void()>> queued;
    auto late = ScrollTap::create([&](std::function<void()> work) { queued.push_back(std::move(work)); });
    int delivered = 0;
    late->onEvent = [&](const InputEvent&) { ++delivered; };
    late->start([] { return true; });
    late->keeps(wheel(1, true), 1.0);
    ASSERT_EQ(queued.size(), 1u);
    late.reset();
    queued.front()();
    EXPECT_EQ(delivered, 0);
}

// ---- swipe tracker ------------------------------------------------------------------------------

class SwipeTrackerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Assigning a new tracker also drops the callbacks, so this has to come before they are
        // set.
        swipe = SwipeTracker();
        log.clear();
        swipe.onBegin = [this] { log.push_back("begin"); };
        swipe.onChange = [this](double d) { log.push_back("change " + number(d)); };
        swipe.onEnd = [this](double v) { log.push_back("end " + number(v)); };
    }
    // Four decimals hide the rounding of binary fractions: 0.52 - 0.50 is not exactly 0.02, but
    // both print as 0.0200. This is what lets the tests compare the log as text.
    static std::string number(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.4f", v);
        return b;
    }
    SwipeTracker swipe;
    std::vector<std::string> log;
};

// onChange receives the travel since the previous frame, not since the baseline: 0.53 reports
// 0.0100, not 0.0300. The frame that decides the swipe reports both the begin and its own travel.
TEST_F(SwipeTrackerTest, ThreeFingersMovingRightAreFollowedStepByStep) {
    swipe.handle(3, {0.50, 0.5}, 1.00);
    EXPECT_TRUE(log.empty()) << "the first frame is the baseline";
    swipe.handle(3, {0.52, 0.5}, 1.01);
    EXPECT_TRUE(swipe.isTracking());
    swipe.handle(3, {0.53, 0.5}, 1.02);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "change 0.0200", "change 0.0100"}));
}

TEST_F(SwipeTrackerTest, DecisionTable) {
    struct Case {
        Point travel;
        bool follows;
        bool decided;
    };
    for (const Case& c :
         {Case{{0.02, 0}, true, true}, Case{{-0.02, 0.01}, true, true}, Case{{0.012, 0.012}, false, false},
          Case{{0.02, 0.018}, false, true}, Case{{0, -0.02}, false, true}}) {
        SetUp();
        swipe.handle(3, {0.5, 0.5}, 1.0);
        swipe.handle(3, {0.5 + c.travel.x, 0.5 + c.travel.y}, 1.01);
        EXPECT_EQ(swipe.isTracking(), c.follows) << c.travel.x << "," << c.travel.y;
        // Then a clear horizontal move: only an undecided gesture can still become a swipe.
        swipe.handle(3, {0.5 + c.travel.x + 0.05, 0.5 + c.travel.y}, 1.02);
        // For the undecided row the total is now 0.062 across against 0.012 up, a clear swipe. The
        // rejected rows also move mostly sideways by now in sum, yet stay rejected until the
        // fingers lift.
        EXPECT_EQ(swipe.isTracking(), c.follows || !c.decided) << c.travel.x << "," << c.travel.y;
    }
}

TEST_F(SwipeTrackerTest, TooManyFingersHoldSwipesBackUntilEveryFingerLifts) {
    // The log is shared by the whole process, so earlier records are cleared first. Debug output
    // is on only around the two crowded frames.
    host::LogSink::shared().recent().clear();
    host::LogSink::shared().setDebugEnabled(true);
    swipe.handle(4, {0.5, 0.5}, 1.0);
    swipe.handle(4, {0.6, 0.5}, 1.05);
    host::LogSink::shared().setDebugEnabled(false);
    int crowdingLines = 0;
    // The lower bound lies before any real time, so every record is looked at. Two crowded frames
    // must give one line: the message marks the start of crowding, not each frame.
    for (const auto& record : host::LogSink::shared().recent().since(-1e300))
        if (record.category == "input" && record.message == "4 fingers down: no swipe until they all lift")
            ++crowdingLines;
    EXPECT_EQ(crowdingLines, 1);
    swipe.handle(3, {0.5, 0.5}, 1.1);
    swipe.handle(3, {0.6, 0.5}, 1.2);
    swipe.handle(3, {0.7, 0.5}, 1.3);
    EXPECT_TRUE(log.empty()) << "lifting one finger is not enough";
    // A frame with no fingers is what clears the crowding. Before it, two moves of 0.1 with three
    // fingers were ignored; after it, one such move is a swipe.
    swipe.handle(0, {0, 0}, 1.4);
    swipe.handle(3, {0.5, 0.5}, 1.5);
    swipe.handle(3, {0.6, 0.5}, 1.6);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "change 0.1000"}));
}

// The time runs from the oldest kept movement to the release, with 0.03 s as the least. In the
// first row 0.01 s is raised to 0.03; in the second, 0.02 and 0.03 of travel over 0.05 s give 1.0.
TEST_F(SwipeTrackerTest, ReleaseSpeedTable) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> moves; // time, x
        double release;
        double velocity;
    };
    const std::vector<Case> cases = {
        {"one movement released at once divides by 0.03 s", {{1.0, 0.55}}, 1.01, 0.05 / 0.03},
        {"movements of the last 0.08 s over their span", {{1.0, 0.52}, {1.01, 0.55}}, 1.05, 0.05 / 0.05},
        {"fingers rested longer than 0.08 s", {{1.0, 0.55}}, 1.2, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // The baseline frame. It contributes no travel, so the first entry of each row is measured
        // from x = 0.5.
        swipe.handle(3, {0.5, 0.5}, 0.99);
        for (const auto& [t, x] : c.moves)
            swipe.handle(3, {x, 0.5}, t);
        // With no fingers down the centre means nothing. Were the jump to 0, 0 counted as travel,
        // the speeds would come out negative.
        swipe.handle(0, {0, 0}, c.release);
        ASSERT_FALSE(log.empty()) << c.name;
        EXPECT_EQ(log.back(), "end " + number(c.velocity)) << c.name;
        EXPECT_FALSE(swipe.isTracking());
    }
}

// An end may only follow a begin, so stopping an idle tracker reports nothing. The second stop
// finds neither a swipe nor a hold and does nothing either.
TEST_F(SwipeTrackerTest, StopEndsAFollowedSwipeOnceAndAnIdleOneNotAtAll) {
    swipe.stop([] {}, 1.0);
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(swipe.start([] { return true; }));
    swipe.handle(3, {0.5, 0.5}, 1.0);
    swipe.handle(3, {0.6, 0.5}, 1.01);
    int released = 0;
    swipe.stop([&] { ++released; }, 1.02);
    swipe.stop([&] { ++released; }, 1.03);
    EXPECT_EQ(released, 1);
    // Counts entries that start with "end", whatever the speed after it.
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("end", 0) == 0; }),
        1);
}

// The desktop sends movements in its own units, not positions. Dividing by the pad's size turns
// them into the fractions that handle works with, so padWidth * 0.02 is reported as 0.0200.
TEST_F(SwipeTrackerTest, GestureDeltasAreSummedIntoACentreOnTheNominalPad) {
    swipe.gestureBegan(3, 1.0);
    swipe.gestureMoved(3, SwipeTracker::padWidth * 0.02, 0, 1.01);
    // Dropped whole, including the valid 5 down. Added to the sum, the NaN would spoil the centre
    // for the rest of the gesture.
    swipe.gestureMoved(3, nan, 5, 1.015);
    swipe.gestureMoved(3, SwipeTracker::padWidth * 0.01, 0, 1.02);
    // The first movement lies 0.02 s before the lift, below the least time of 0.03 s. The travel
    // of 0.03 is therefore divided by 0.03, a speed of 1.
    swipe.gestureEnded(false, 1.03);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "change 0.0200", "change 0.0100",
                                             "end " + number(0.03 / 0.03)}));

    // Y grows downward on the desktop and upward on the pad: a move mostly down is vertical either way.
    SetUp();
    swipe.gestureBegan(3, 2.0);
    swipe.gestureMoved(3, 0, SwipeTracker::padHeight * 0.02, 2.01);
    // Five times the earlier fraction, now sideways, but the gesture was already decided as
    // vertical and stays so.
    swipe.gestureMoved(3, SwipeTracker::padWidth * 0.1, 0, 2.02);
    EXPECT_TRUE(log.empty());
}

// A cancel says the desktop gave the gesture up, not that the fingers left the pad. The new
// gesture of three fingers is therefore held back, and only its ordinary end at 1.4 lets the next
// one through.
TEST_F(SwipeTrackerTest, ACancelledGestureKeepsTheCrowdingAndALiftedOneClearsIt) {
    swipe.gestureBegan(4, 1.0);
    swipe.gestureEnded(true, 1.1);
    swipe.gestureBegan(3, 1.2);
    swipe.gestureMoved(3, SwipeTracker::padWidth * 0.05, 0, 1.3);
    EXPECT_TRUE(log.empty()) << "the fingers may still be down";
    swipe.gestureEnded(false, 1.4);
    swipe.gestureBegan(3, 1.5);
    swipe.gestureMoved(3, SwipeTracker::padWidth * 0.05, 0, 1.6);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "change 0.0500"}));
}

// ---- the input adapter over fake taps -----------------------------------------------------------

class FakeTaps final : public InputTaps {
  public:
    // Keeps the adapter's handler so that send can play any notice to it directly, whatever is
    // switched on at the time.
    void setHandler(Handler h) override { handler = std::move(h); }
    void setButtonsAndModifiers(bool on) override { calls.push_back(on ? "buttons on" : "buttons off"); }
    void setKeys(bool on) override { calls.push_back(on ? "keys on" : "keys off"); }
    void setPointerMoves(bool on) override { calls.push_back(on ? "moves on" : "moves off"); }
    // The call is recorded even when it is refused, so tests can see attempts. Switching off
    // always succeeds, and the error text is left unwritten.
    bool setChordWheel(bool on, std::string*) override {
        calls.push_back(on ? "wheel on" : "wheel off");
        return !on || wheelWorks;
    }
    bool setSwipes(bool on) override {
        calls.push_back(on ? "swipes on" : "swipes off");
        return !on || swipesWork;
    }
    std::uint64_t dragChangeCount() const override { return dragCount; }
    // A fixed place unlike the 0, 0 the tests put into a press, so it shows which of the two an
    // event carries.
    Point pointer() const override { return {12, 34}; }
    int pressedButtons() const override { return buttons; }
    void warp(Point to) override { warps.push_back(to); }

    void send(host::InputNotice::Case c, double time = 1.0) {
        handler(host::InputNotice{std::move(c), time});
    }

    Handler handler;
    std::vector<std::string> calls;
    bool wheelWorks = true;
    bool swipesWork = true;
    std::uint64_t dragCount = 0;
    // A mask: 1 and 3 count as the left button held, 0 and 2 do not.
    int buttons = 0;
    std::vector<Point> warps;
};

class X11InputTest : public ::testing::Test {
  protected:
    // Like the other fixtures, called again by table tests for a fresh adapter. The clock function
    // reads the field when it is asked, not when the adapter is made.
    void SetUp() override {
        events.clear();
        taps = std::make_shared<FakeTaps>();
        input = X11Input::create(
            taps, [](std::function<void()> work) { work(); }, [this] { return now; });
    }
    // Separate from SetUp because some tests configure the adapter or stop it before it has been
    // started.
    void startRecording() {
        input->start([this](const InputEvent& e) { events.push_back(e); });
    }
    std::shared_ptr<FakeTaps> taps;
    std::shared_ptr<X11Input> input;
    Events events;
    double now = 100;
};

// The adapter passes on only differences between the old and the new options, so the same options
// twice give an empty second list. This works before start as well. Availability follows the swipe
// tap alone, which is why the rows for pointer moves and the wheel expect false.
TEST_F(X11InputTest, ConfigureTable) {
    struct Step {
        InputOptions options;
        std::vector<std::string> calls;
        bool available;
    };
    struct Case {
        const char* name;
        bool swipesWork;
        std::vector<Step> steps;
    };
    // Order counts where the finger count changes: the old subscription goes off before the new
    // one comes on. A refused swipe start is remembered for its count, so repeated configuring
    // does not ask the desktop again and again.
    const std::vector<Case> cases = {
        {"the same finger count twice leaves the tracker running",
         true,
         {{{3, false, false}, {"swipes on"}, true}, {{3, false, false}, {}, true}}},
        {"3 to 4 stops and starts again with 4",
         true,
         {{{3, false, false}, {"swipes on"}, true}, {{4, false, false}, {"swipes off", "swipes on"}, true}}},
        {"no count stops it",
         true,
         {{{3, false, false}, {"swipes on"}, true}, {{std::nullopt, false, false}, {"swipes off"}, false}}},
        {"a refused start is not tried again for the same count",
         false,
         {{{3, false, false}, {"swipes on"}, false}, {{3, false, false}, {}, false}}},
        {"pointer moves on twice subscribe once",
         true,
         {{{std::nullopt, true, false}, {"moves on"}, false},
          {{std::nullopt, true, false}, {}, false},
          {{std::nullopt, false, false}, {"moves off"}, false}}},
        {"chord scroll off without a tap does nothing", true, {{{std::nullopt, false, false}, {}, false}}},
        {"chord scroll on twice grabs once",
         true,
         {{{std::nullopt, false, true}, {"wheel on"}, false},
          {{std::nullopt, false, true}, {}, false},
          {{std::nullopt, false, false}, {"wheel off"}, false}}},
    };
    for (const Case& c : cases) {
        SetUp();
        taps->swipesWork = c.swipesWork;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Cleared before each step, so that the list holds only what this one configure
            // caused.
            taps->calls.clear();
            input->configure(c.steps[i].options);
            EXPECT_EQ(taps->calls, c.steps[i].calls) << c.name << ", step " << i;
            EXPECT_EQ(input->swipeAvailable(), c.steps[i].available) << c.name << ", step " << i;
        }
    }
    SetUp();
    input->configure({4, false, false});
    EXPECT_EQ(input->swipe().fingers, 4);
}

// Unlike the swipe tap, a refused wheel is asked for again with unchanged options. The adapter
// must therefore compare the wish with what it really holds, not with the wish before.
TEST_F(X11InputTest, AScrollWheelTheDesktopRefusesIsTriedAgainAtTheNextConfigure) {
    taps->wheelWorks = false;
    input->configure({std::nullopt, false, true});
    EXPECT_FALSE(input->chordScrolls());
    taps->wheelWorks = true;
    taps->calls.clear();
    input->configure({std::nullopt, false, true});
    EXPECT_EQ(taps->calls, (std::vector<std::string>{"wheel on"}));
    EXPECT_TRUE(input->chordScrolls());
}

TEST_F(X11InputTest, StartingTwiceSubscribesOnceAndStopBeforeStartIsHarmless) {
    input->stop();
    EXPECT_FALSE(input->isStarted());
    // Whatever the early stop switched is left out of the count; only the two starts below matter.
    taps->calls.clear();
    startRecording();
    startRecording();
    EXPECT_EQ(taps->calls, (std::vector<std::string>{"buttons on"}));
    // Turns on every optional tap, so the stop below has all of them to release.
    input->configure({3, true, true});
    input->watchKeys(true);
    taps->calls.clear();
    input->stop();
    // Comparing whole lists fixes the order of release too; changing the order in stop breaks this
    // test.
    EXPECT_EQ(taps->calls,
              (std::vector<std::string>{"buttons off", "keys off", "swipes off", "wheel off", "moves off"}));
    EXPECT_FALSE(input->isStarted());
    EXPECT_FALSE(input->swipeAvailable());
}

TEST_F(X11InputTest, IsDraggingContentTruthTable) {
    struct Case {
        bool pressedFirst;      // a left press happened
        std::uint64_t countNow; // the drag count now (it was 5 at the press)
        int buttons;
        bool dragging;
    };
    // All three conditions are needed: a left press seen by the adapter, a drag count that has
    // moved since then, and the left button still down. A count still at 5 is a plain press; a
    // button mask of 2 means another button is held.
    for (const Case& c : {Case{false, 6, 1, false}, Case{true, 5, 1, false}, Case{true, 6, 0, false},
                          Case{true, 6, 2, false}, Case{true, 6, 1, true}, Case{true, 7, 3, true}}) {
        SetUp();
        startRecording();
        // Set before the press, because the press takes the count of that moment as its starting
        // point.
        taps->dragCount = 5;
        if (c.pressedFirst) taps->send(host::InputNotice::ButtonDown{1, {0, 0}});
        taps->dragCount = c.countNow;
        taps->buttons = c.buttons;
        EXPECT_EQ(input->isDraggingContent(), c.dragging)
            << c.pressedFirst << " " << c.countNow << " " << c.buttons;
    }
}

TEST_F(X11InputTest, ARightPressReportsAMouseDownAndLeavesTheDragCountAlone) {
    startRecording();
    taps->dragCount = 5;
    taps->send(host::InputNotice::ButtonDown{1, {0, 0}});
    taps->dragCount = 9;
    // Had this press taken a new starting point, the count would be 9 against 9 and the drag would
    // be lost. With the left press's 5 it is 9 against 5.
    taps->send(host::InputNotice::ButtonDown{3, {0, 0}});
    taps->buttons = 1;
    EXPECT_TRUE(input->isDraggingContent()) << "still measured from the left press";
    EXPECT_EQ(events, (Events{InputEvent::MouseDown{{12, 34}}, InputEvent::MouseDown{{12, 34}}}))
        << "the pointer's place when reported";
}

TEST_F(X11InputTest, NoticesBecomeEngineEvents) {
    startRecording();
    input->configure({std::nullopt, true, true});
    input->watchKeys(true);
    using N = host::InputNotice;
    taps->send(N::ButtonUp{1});
    taps->send(N::ButtonUp{3}); // only the left button's release counts
    // Gives no event, while the presses of buttons 1 and 3 in the test above each give a
    // MouseDown.
    taps->send(N::ButtonDown{2, {}});
    // The two lock bits are dropped, so a lit Caps Lock or Num Lock does not alter the combination
    // the engine sees. Alt arrives as option and, in the next notice, super as command.
    taps->send(N::ModifiersChanged{host::modifierBits::control | host::modifierBits::alt |
                                   host::modifierBits::lock | host::modifierBits::numLock});
    taps->send(N::ModifiersChanged{host::modifierBits::super | host::modifierBits::shift});
    taps->send(N::KeyDown{38});
    taps->send(N::PointerMoved{});
    taps->send(N::Wheel{0, 1, host::modifierBits::control | host::modifierBits::alt, true});
    // Goes through the scroll tap like the wheel notice before it, but the NaN adds no second
    // step.
    taps->send(N::Wheel{0, nan, host::modifierBits::control | host::modifierBits::alt, true});
    EXPECT_EQ(events,
              (Events{InputEvent::MouseUp{},
                      InputEvent::ModifiersChanged{Modifiers::control() | Modifiers::option()},
                      InputEvent::ModifiersChanged{Modifiers::command() | Modifiers::shift()},
                      InputEvent::KeyDown{}, InputEvent::PointerMoved{}, InputEvent::ScrollStepped{-1}}));

    events.clear();
    input->watchKeys(false);
    input->configure({std::nullopt, false, false});
    // The fake sends these although the taps are off, so it is the adapter itself that has to drop
    // them.
    taps->send(N::KeyDown{38});
    taps->send(N::PointerMoved{});
    taps->send(N::Wheel{0, 1, host::modifierBits::control | host::modifierBits::alt, true});
    EXPECT_TRUE(events.empty()) << "keys, moves and the wheel only while asked for";
}

TEST_F(X11InputTest, SwipesOfTheConfiguredCountBecomeSwipeEvents) {
    startRecording();
    input->configure({3, false, false});
    using S = host::InputNotice::Swipe;
    taps->send(S{S::Phase::began, 3, 0, 0, false}, 1.0);
    taps->send(S{S::Phase::moved, 3, SwipeTracker::padWidth * 0.05, 0, false}, 1.01);
    taps->send(S{S::Phase::ended, 3, 0, 0, false}, 1.02);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], InputEvent(InputEvent::SwipeBegan{}));
    EXPECT_EQ(events[1], InputEvent(InputEvent::SwipeMoved{0.05}));
    ASSERT_TRUE(events[2].is<InputEvent::SwipeEnded>());
    // The single movement is 0.01 s old at the lift, which is raised to the least time of 0.03 s.
    EXPECT_NEAR(events[2].as<InputEvent::SwipeEnded>()->velocity, 0.05 / 0.03, 1e-9);
}

TEST_F(X11InputTest, AfterStopNothingReachesTheOldCallback) {
    startRecording();
    input->configure({std::nullopt, false, true});
    input->stop();
    // A real desktop can still have notices under way when the taps go off; these two stand for
    // them.
    taps->send(host::InputNotice::ButtonUp{1});
    taps->send(host::InputNotice::Wheel{0, 1, host::modifierBits::control | host::modifierBits::alt, true});
    EXPECT_TRUE(events.empty());
}

// One coordinate that is not finite is enough to drop the whole move; the pointer is not moved
// along the other axis alone.
TEST_F(X11InputTest, WarpsOnlyToFinitePoints) {
    input->warpPointer({10, 20});
    input->warpPointer({nan, 20});
    input->warpPointer({10, inf});
    EXPECT_EQ(taps->warps, (std::vector<Point>{{10, 20}}));
}

TEST(X11InputSmoothScroll, ValuatorChangesBecomeFractionsOfWheelLines) {
    // Each axis has its valuator number, whether it is vertical, and the change that makes one
    // line. With 15 to a line, 7.5 on valuator 2 is half a line and -30 on valuator 3 is two; both
    // signs are turned round, giving -0.5 and 2.
    const std::vector<host::ScrollAxis> axes = {{2, true, 15}, {3, false, 15}, {4, true, 0}};
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> changes;
        bool scrolled;
        double lineX, lineY;
    };
    const std::vector<Case> cases = {
        {"half a line down, two lines left", {{0, 5}, {2, 7.5}, {3, -30}}, true, 2, -0.5},
        {"a pointer move is no scroll", {{0, 5}, {1, -2}}, false, 0, 0},
        {"a change that is no number counts nothing", {{2, nan}, {3, inf}}, false, 0, 0},
        {"an axis without an increment counts nothing", {{4, 10}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Started at 9 to show that both results are written even when nothing scrolled.
        double lineX = 9, lineY = 9;
        EXPECT_EQ(host::scrollLines(axes, c.changes, lineX, lineY), c.scrolled) << c.name;
        EXPECT_DOUBLE_EQ(lineX, c.lineX) << c.name;
        EXPECT_DOUBLE_EQ(lineY, c.lineY) << c.name;
    }
}

// The comparison minds upper and lower case, so "focusleft" is dropped. An action with an empty
// list is kept, which lets a user leave it without a key.
TEST(X11InputHotkeys, OnlyEntriesNamedExactlyAfterAnActionAreKept) {
    const brevant::KeyCombo combo{123, brevant::KeyCombo::control | brevant::KeyCombo::option};
    const Bindings bindings = {
        {"focusLeft", {combo}}, {"focusleft", {combo}}, {"notAnAction", {combo}}, {"focusRight", {}}};
    const Bindings expected = {{"focusLeft", {combo}}, {"focusRight", {}}};
    EXPECT_EQ(actionBindings(bindings), expected);

    // A minimal receiver: registerActions needs nothing from it but registerBindings.
    struct Registry {
        Bindings registered;
        void registerBindings(Bindings b) { registered = std::move(b); }
    } registry;
    // This older binding is absent from the new table and must be gone afterwards, so the set is
    // replaced and not merged.
    registry.registered = {{"focusUp", {combo}}};
    registerActions(registry, bindings);
    EXPECT_EQ(registry.registered, expected) << "every earlier binding replaced";
}

// ---- window previews ----------------------------------------------------------------------------

TEST(WindowPreviewsSize, Table) {
    struct Case {
        Size frame, wanted;
        double scale;
        PreviewSize expected;
    };
    // The frame is fitted into the wanted box keeping its shape, and not enlarged: 300x200 stays
    // so in a 600x600 box. Pixels are rounded down but are at least 1. The points are then worked
    // out from the pixels: 1000x500 fits as 333x166.5, times 1.5 is 499.5x249.75, so 499x249
    // pixels, and the points are those divided by 1.5.
    const std::vector<Case> cases = {
        {{1600, 1000}, {400, 300}, 2, {800, 500, {400, 250}}},
        {{300, 200}, {600, 600}, 2, {600, 400, {300, 200}}},
        {{1600, 1000}, {0.1, 0.1}, 1, {1, 1, {1, 1}}},
        {{1000, 10}, {100, 100}, 1, {100, 1, {100, 1}}},
        {{1000, 500}, {333, 500}, 1.5, {499, 249, {499 / 1.5, 249 / 1.5}}},
    };
    for (const Case& c : cases) {
        auto size = previewSize(c.frame, c.wanted, c.scale);
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, c.expected) << c.frame.width << "x" << c.frame.height;
    }
    // Sizes and scales that are zero or not finite give no result instead of a size of one pixel.
    EXPECT_FALSE(previewSize({0, 100}, {10, 10}, 1));
    EXPECT_FALSE(previewSize({100, 100}, {10, 10}, 0));
    EXPECT_FALSE(previewSize({100, 100}, {nan, 10}, 1));
    EXPECT_FALSE(previewSize({100, 100}, {10, 10}, inf));
}

TEST(WindowPreviewsSize, ScalingAveragesTheCoveredPixels) {
    // Two black and two blue pixels placed crosswise. Doubling only the width lets each output
    // pixel fall inside one source pixel, so the enlarged rows repeat colours without blending.
    host::CapturedImage image{2, 2, {0xff000000, 0xff0000ff, 0xff0000ff, 0xff000000}};
    const auto one = scaledImage(image, 1, 1);
    ASSERT_EQ(one.pixels.size(), 1u);
    EXPECT_EQ(one.pixels[0], 0xff000080u); // 510 / 4 = 127.5, rounded up
    const auto up = scaledImage(image, 4, 2);
    EXPECT_EQ(up.pixels, (std::vector<std::uint32_t>{0xff000000, 0xff000000, 0xff0000ff, 0xff0000ff,
                                                     0xff0000ff, 0xff0000ff, 0xff000000, 0xff000000}));
}

TEST(WindowPreviewsWorkers, AtMostFourCapturesRunAtOnceAndEachRunsOnTheMainThread) {
    // Guards the counters, the gate and the queue, which the workers and the test both use. All of
    // them are declared outside the inner block so that they outlive the previews object whose
    // functions refer to them.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, peak = 0;
    bool open = false;
    std::vector<std::function<void()>> mainQueue;
    {
        WindowPreviews previews(
            [&](WindowID id) -> std::optional<host::CapturedImage> {
                std::unique_lock lock(mutex);
                peak = std::max(peak, ++running);
                changed.notify_all();
                // Each worker waits here until the gate opens, so captures pile up to the limit.
                // Captures run one after another would not reach four, and the wait below would
                // time out.
                changed.wait(lock, [&] { return open; });
                --running;
                changed.notify_all();
                if (id == 13) return std::nullopt; // closed meanwhile
                return host::CapturedImage{10, 10, std::vector<std::uint32_t>(100, 0xff102030)};
            },
            [&](std::function<void()> work) {
                std::lock_guard lock(mutex);
                // Called on a worker. The work is only stored, to be run later by the test's own
                // thread.
                mainQueue.push_back(std::move(work));
                changed.notify_all();
            });
        std::map<WindowID, Size> wanted;
        for (WindowID id = 10; id < 20; ++id)
            wanted[id] = {5, 5};
        std::vector<WindowID> delivered;
        const auto mainThread = std::this_thread::get_id();
        previews.capture(wanted, 2, [&](WindowID id, const PreviewImage& image) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_EQ(image.pixelWidth, 10);
            EXPECT_EQ(image.points, (Size{5, 5}));
            delivered.push_back(id);
        });
        {
            std::unique_lock lock(mutex);
            // Waiting on a condition, not for a fixed time, keeps the test quick; the 10 s matter
            // only when it fails.
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == 4; }));
            open = true;
            changed.notify_all();
            // Ten windows were asked for, but number 13 had no image and posts no work, so nine is
            // the full count.
            ASSERT_TRUE(
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return mainQueue.size() == 9; }));
        }
        for (auto& work : mainQueue)
            work();
        EXPECT_LE(peak, WindowPreviews::mostAtOnce);
        // Workers finish in no fixed order, so only the set of windows is compared.
        std::sort(delivered.begin(), delivered.end());
        EXPECT_EQ(delivered, (std::vector<WindowID>{10, 11, 12, 14, 15, 16, 17, 18, 19}));
    }
}

TEST(WindowPreviewsWorkers, AnEmptyTableOrAScaleThatIsNoNumberAsksForNothing) {
    // Counts every attempt to capture. The second request names a real window, so only the NaN
    // scale can be what holds it back, and the check has to come before the capture.
    int grabs = 0;
    WindowPreviews previews([&](WindowID) { return ++grabs, std::optional<host::CapturedImage>(); },
                            [](std::function<void()> work) { work(); });
    previews.capture({}, 2, [](WindowID, const PreviewImage&) { ADD_FAILURE(); });
    previews.capture({{1, {10, 10}}}, nan, [](WindowID, const PreviewImage&) { ADD_FAILURE(); });
    EXPECT_EQ(grabs, 0);
}

} // namespace
} // namespace input_logic_tests
} // namespace varandel
