#include "VarandelEngine/Animator.h"
#include "VarandelEngine/support/TestScheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace varandel {
namespace animator_tests {
namespace {

struct Sent {
    WindowID window;
    Rect frame;
    bool writeSize;
    bool operator==(const Sent&) const = default;
};

// An animator on a virtual clock at 60 frames a second, recording what it sends.
struct AnimatorRig {
    explicit AnimatorRig(double frameInterval = 1.0 / 60.0)
        : scheduler(std::make_shared<TestScheduler>(1000.0, frameInterval)),
          animator(Animator::create(scheduler)) {
        animator->send = [this](WindowID w, Rect f, bool s) { sent.push_back({w, f, s}); };
        animator->onFrame = [this] { ++frames; };
    }
    std::vector<Sent> take() {
        auto out = sent;
        sent.clear();
        return out;
    }
    std::shared_ptr<TestScheduler> scheduler;
    std::shared_ptr<Animator> animator;
    std::vector<Sent> sent;
    int frames = 0;
};

constexpr WindowID A = 11, B = 12;
const Rect home{0, 100, 400, 300};
const Rect there{600, 100, 400, 300};

TEST(AnimatorMove, FirstMoveOfAnUnknownWindowIsSentAtOnceWithItsSize) {
    AnimatorRig rig;
    rig.animator->move({{A, there}}, true, 0.25);
    EXPECT_EQ(rig.take(), (std::vector<Sent>{{A, there, true}}));
    EXPECT_FALSE(rig.animator->isMoving(A));
    EXPECT_FALSE(rig.animator->clockRunning());
    EXPECT_EQ(rig.frames, 1); // overlays catch up once even without a flight
    EXPECT_EQ(rig.animator->current(A), there);
}

TEST(AnimatorMove, TheWindowNamedFirstIsSentBeforeTheOthers) {
    // A new window that took the focus lands before the windows it pushes aside are moved.
    constexpr WindowID C = 13;
    const Rect elsewhere{1200, 100, 400, 300};
    AnimatorRig rig;
    rig.animator->assume(A, home);
    rig.animator->assume(B, there);
    rig.animator->move({{A, there}, {B, elsewhere}, {C, home}}, false, 0, C);
    EXPECT_EQ(rig.take(), (std::vector<Sent>{{C, home, true}, {A, there, false}, {B, elsewhere, false}}));
    // Named but not among the targets, or not named: the targets' own order.
    rig.animator->move({{A, home}, {B, there}}, false, 0, C);
    EXPECT_EQ(rig.take(), (std::vector<Sent>{{A, home, false}, {B, there, false}}));
    rig.animator->move({{A, there}, {B, home}}, false, 0);
    EXPECT_EQ(rig.take(), (std::vector<Sent>{{A, there, false}, {B, home, false}}));
}

TEST(AnimatorMove, FlightFollowsTheEasedPathInWholePointsAndLandsOnTarget) {
    AnimatorRig rig;
    rig.animator->assume(A, home);
    const double start = rig.scheduler->now();
    const double duration = 0.25;
    rig.animator->move({{A, there}}, true, duration);
    EXPECT_TRUE(rig.animator->isMoving(A));
    EXPECT_EQ(rig.animator->target(A), there);
    ASSERT_TRUE(rig.scheduler->runUntilIdle(2));
    std::vector<Sent> sent = rig.take();
    ASSERT_GE(sent.size(), 10u);
    for (size_t i = 0; i + 1 < sent.size(); ++i) {
        EXPECT_FALSE(sent[i].writeSize);
        EXPECT_EQ(sent[i].frame.size, there.size);
        EXPECT_EQ(sent[i].frame.x(), std::round(sent[i].frame.x()));
        if (i > 0) {
            EXPECT_GT(sent[i].frame.x(), sent[i - 1].frame.x()); // each step moves, none repeats
        }
    }
    EXPECT_EQ(sent.back().frame, there);
    EXPECT_FALSE(rig.animator->isMoving(A));
    EXPECT_FALSE(rig.animator->clockRunning());
    EXPECT_EQ(rig.scheduler->frameSubscribers(), 0);
    EXPECT_LE(rig.scheduler->now(), start + duration + 0.1);

    // current() mid-flight is the eased, rounded position at that moment.
    rig.animator->move({{A, home}}, true, duration);
    rig.scheduler->advance(duration * 0.25);
    const double expected = std::round(there.x() + Animator::eased(0.25) * (home.x() - there.x()));
    EXPECT_EQ(rig.animator->current(A)->x(), expected);
    EXPECT_EQ(rig.animator->target(A), home);
}

// Three points over 0.25 s at 60 frames a second: the eased x is 3p, 0.24 at the first frame, 0.72
// at the second (1), 1.67 at the fourth (2) and 2.51 at the seventh (3, the target). The landing at
// the end is written again although the seventh frame already reached it.
TEST(AnimatorMove, AFlightEndsWithItsLandingWrittenEvenWhenAlreadyThere) {
    AnimatorRig rig;
    const Rect from{0, 100, 400, 300};
    const Rect to{3, 100, 400, 300};
    rig.animator->assume(A, from);
    rig.animator->move({{A, to}}, true, 0.25);
    ASSERT_TRUE(rig.scheduler->runUntilIdle(2));
    EXPECT_EQ(rig.take(), (std::vector<Sent>{{A, {1, 100, 400, 300}, false},
                                             {A, {2, 100, 400, 300}, false},
                                             {A, {3, 100, 400, 300}, false},
                                             {A, {3, 100, 400, 300}, false}}));
    EXPECT_EQ(rig.animator->current(A), to);
}

// Each tick writes the frame for the refresh that will show it: the key's own tick already moves
// the window, and the landing goes out on the tick whose refresh is at or after the end, so a
// 0.22 s scroll of 600 points is done 13 refreshes after the key at 60 Hz (shown at 14/60 s), 26
// at 120 Hz. The first frames are the eased path at 1/60 s (60 points) and 1/120 s (18 points).
TEST(FramePacing, TheFirstTickMovesAndTheLandingIsWithinAFrameOfTheDuration) {
    struct Case {
        double hertz;
        double firstX;
        int landingTicks;
    };
    for (const Case& c : {Case{60, 60, 13}, Case{120, 18, 26}}) {
        SCOPED_TRACE(c.hertz);
        AnimatorRig rig(1.0 / c.hertz);
        std::vector<double> times;
        rig.animator->send = [&](WindowID w, Rect f, bool s) {
            rig.sent.push_back({w, f, s});
            times.push_back(rig.scheduler->now());
        };
        const Rect from{0, 100, 400, 300};
        const Rect to{600, 100, 400, 300};
        rig.animator->assume(A, from);
        const double start = rig.scheduler->now();
        rig.animator->move({{A, to}}, true, 0.22);
        ASSERT_EQ(rig.sent.size(), 1u) << "the key's own tick moves the window";
        EXPECT_EQ(rig.sent[0], (Sent{A, {c.firstX, 100, 400, 300}, false}));
        ASSERT_TRUE(rig.scheduler->runUntilIdle(2));
        EXPECT_EQ(rig.sent.back(), (Sent{A, to, false}));
        EXPECT_NEAR(times.back() - start, c.landingTicks / c.hertz, 1e-9);
        // One write per refresh, each a step further, none repeating the frame before.
        ASSERT_EQ(rig.sent.size(), static_cast<std::size_t>(c.landingTicks + 1));
        for (std::size_t i = 1; i < rig.sent.size(); ++i) {
            EXPECT_NEAR(times[i] - times[i - 1], 1 / c.hertz, 1e-9);
            EXPECT_GT(rig.sent[i].frame.x(), rig.sent[i - 1].frame.x());
        }
    }
}

TEST(AnimatorMove, EasingValues) {
    struct Case {
        double x, p;
    };
    const Case cases[] = {{-1, 0},       {0, 0},         {0.1, 0.1558}, {0.25, 0.5221},
                          {0.5, 0.8641}, {0.75, 0.9672}, {1, 1},        {3, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(Animator::eased(c.x), c.p, 5e-4) << c.x;
    EXPECT_GT(Animator::eased(0.999), 0.99);
}

TEST(AnimatorMove, RetargetingAFlight) {
    AnimatorRig rig;
    rig.animator->assume(A, home);
    rig.animator->move({{A, there}}, true, 0.2);
    rig.scheduler->advance(0.05);
    rig.take();
    Rect midway = *rig.animator->current(A);
    ASSERT_GT(midway.x(), home.x());
    ASSERT_LT(midway.x(), there.x());

    // The same target again leaves the flight alone.
    rig.animator->move({{A, there}}, true, 0.2);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.animator->current(A), midway);

    // Another target starts a new flight from where the window is now.
    const Rect back{-200, 100, 400, 300};
    rig.animator->move({{A, back}}, true, 0.2);
    rig.scheduler->nextFrame();
    auto sent = rig.take();
    ASSERT_FALSE(sent.empty());
    EXPECT_LT(sent.front().frame.x(), midway.x());
    EXPECT_GT(sent.front().frame.x(), back.x());
    ASSERT_TRUE(rig.scheduler->runUntilIdle(2));
    EXPECT_EQ(rig.take().back().frame, back);
}

TEST(AnimatorMove, UnanimatedMovesAreSentAtOnce) {
    struct Case {
        const char* what;
        bool animated;
        double duration;
    };
    const Case cases[] = {{"not animated", false, 0.25},
                          {"zero duration", true, 0},
                          {"negative", true, -1},
                          {"not a number", true, std::nan("")},
                          {"endless", true, INFINITY}};
    for (const auto& c : cases) {
        AnimatorRig rig;
        rig.animator->assume(A, home);
        rig.animator->move({{A, there}}, c.animated, c.duration);
        EXPECT_EQ(rig.take(), (std::vector<Sent>{{A, there, false}})) << c.what;
        EXPECT_FALSE(rig.animator->clockRunning()) << c.what;
    }
    // Cutting a flight short writes the size too.
    AnimatorRig rig;
    rig.animator->assume(A, home);
    rig.animator->move({{A, there}}, true, 0.3);
    rig.scheduler->advance(0.05);
    rig.take();
    rig.animator->move({{A, home}}, false, 0.3);
    EXPECT_EQ(rig.take(), (std::vector<Sent>{{A, home, true}}));
    EXPECT_FALSE(rig.animator->isMoving(A));
}

TEST(AnimatorMove, SizesNeverAnimate) {
    // Only the size changes: written at once, no flight.
    AnimatorRig rig;
    rig.animator->assume(A, home);
    Rect taller{home.x(), home.y(), home.width(), 500};
    rig.animator->move({{A, taller}}, true, 0.25);
    EXPECT_EQ(rig.take(), (std::vector<Sent>{{A, taller, true}}));
    EXPECT_FALSE(rig.animator->isMoving(A));

    // Size and place: the new size at the old origin first, then the flight, then the final frame with size.
    Rect moved{700, 50, 300, 200};
    rig.animator->move({{A, moved}}, true, 0.25);
    auto first = rig.take();
    ASSERT_GE(first.size(), 1u);
    EXPECT_EQ(first.front(), (Sent{A, Rect{taller.origin, moved.size}, true}));
    ASSERT_TRUE(rig.scheduler->runUntilIdle(2));
    auto rest = rig.take();
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), (Sent{A, moved, true}));
    for (size_t i = 0; i + 1 < rest.size(); ++i)
        EXPECT_FALSE(rest[i].writeSize);
}

TEST(AnimatorMove, NothingToDoStillLetsOverlaysCatchUp) {
    AnimatorRig rig;
    rig.animator->assume(A, home);
    rig.frames = 0;
    rig.animator->move({{A, home}}, true, 0.25);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.frames, 1);
    rig.animator->move({}, true, 0.25);
    EXPECT_EQ(rig.frames, 2);
}

TEST(AnimatorMove, NonFiniteTargetsAreNotTaken) {
    AnimatorRig rig;
    rig.animator->assume(A, home);
    rig.animator->move({{A, Rect{NAN, 0, 10, 10}}, {B, Rect{0, 0, INFINITY, 10}}}, false, 0);
    rig.animator->follow({{A, Rect{INFINITY, 0, 10, 10}}});
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.animator->current(A), home);
    EXPECT_EQ(rig.animator->current(B), std::nullopt);
}

TEST(AnimatorFollow, SmoothingPerTickAtSixtyFramesASecond) {
    AnimatorRig rig;
    rig.animator->assume(A, home);
    Rect goal{1000, 100, 400, 300};
    rig.animator->follow({{A, goal}});
    // The first tick runs at once with no time passed: rounding must not stall it, so one point.
    auto first = rig.take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (Sent{A, Rect{1, 100, 400, 300}, false}));
    rig.scheduler->nextFrame();
    auto second = rig.take();
    ASSERT_EQ(second.size(), 1u);
    const double dt = rig.scheduler->now() - 1000.0;
    const double alpha = 1 - std::exp(-dt / 0.018);
    EXPECT_EQ(second[0].frame.x(), std::round(1 + alpha * 999));
    EXPECT_NEAR(Animator::followFactor(1.0 / 60), 0.604, 0.001);
    EXPECT_NEAR(Animator::followFactor(1.0 / 120), 0.371, 0.001);
    ASSERT_TRUE(rig.scheduler->runUntilIdle(2));
    EXPECT_EQ(rig.take().back().frame, goal);
    EXPECT_FALSE(rig.animator->clockRunning());
}

TEST(AnimatorFollow, AStallCoversAtMostTheCappedShare) {
    AnimatorRig rig(0.2); // frames a fifth of a second apart: every tick is a stall
    rig.animator->assume(A, Rect{0, 0, 100, 100});
    rig.animator->follow({{A, Rect{1000, -500, 100, 100}}});
    rig.take();
    rig.scheduler->nextFrame();
    auto sent = rig.take();
    ASSERT_EQ(sent.size(), 1u);
    // From (1, -1) after the first immediate tick, 93.78% of the remaining distance.
    EXPECT_EQ(sent[0].frame.x(), std::round(1 + 0.9378234759778837 * 999));
    EXPECT_EQ(sent[0].frame.y(), std::round(-1 + 0.9378234759778837 * -499));
    EXPECT_EQ(Animator::followFactor(0.5), Animator::followFactor(0.05));
    EXPECT_EQ(Animator::followFactor(0), 0);
    EXPECT_EQ(Animator::followFactor(-1), 0);
}

TEST(AnimatorFollow, CloseFollowersSnapAndSlowTicksStillMove) {
    AnimatorRig rig;
    rig.animator->assume(A, Rect{10, 10, 50, 50});
    rig.animator->follow({{A, Rect{10.5, 9.4, 50, 50}}});
    auto sent = rig.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{A, Rect{10.5, 9.4, 50, 50}, false})); // exactly on target in one tick
    EXPECT_FALSE(rig.animator->isMoving(A));

    AnimatorRig fast(0.001); // alpha about 0.054: a 5-point gap would round to no movement
    fast.animator->assume(B, Rect{0, 0, 50, 50});
    fast.animator->follow({{B, Rect{-5, 0, 50, 50}}});
    fast.take();
    fast.scheduler->nextFrame();
    auto step = fast.take();
    ASSERT_EQ(step.size(), 1u);
    EXPECT_EQ(step[0].frame.x(), -2); // -1 from the first tick, -1 more now
}

TEST(AnimatorFollow, TakesOverFromAFlightAndResizesAtOnce) {
    AnimatorRig rig;
    rig.animator->assume(A, home);
    rig.animator->move({{A, there}}, true, 0.3);
    rig.scheduler->advance(0.05);
    rig.take();
    Rect now = *rig.animator->current(A);
    Rect goal{now.x() + 300, now.y(), 200, 200};
    rig.animator->follow({{A, goal}});
    auto sent = rig.take();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{A, Rect{now.origin, goal.size}, true}));
    EXPECT_EQ(rig.animator->target(A), goal);
    ASSERT_TRUE(rig.scheduler->runUntilIdle(2));
    EXPECT_EQ(rig.take().back().frame, goal);
}

TEST(AnimatorState, InvalidateAssumeAndReset) {
    AnimatorRig rig;
    rig.animator->assume(A, home);
    rig.animator->assume(B, home);
    rig.animator->move({{A, there}, {B, there}}, true, 0.3);
    rig.scheduler->advance(0.05);
    rig.take();

    // Invalidating a flying window stops it at once; its next move is sent whole, with its size.
    rig.animator->invalidate(A);
    EXPECT_FALSE(rig.animator->isMoving(A));
    EXPECT_EQ(rig.animator->current(A), std::nullopt);
    EXPECT_EQ(rig.animator->target(A), std::nullopt);
    rig.animator->move({{A, there}}, true, 0.3);
    EXPECT_EQ(rig.take(), (std::vector<Sent>{{A, there, true}}));

    // Reset during a flight stops the clock; nothing is sent afterwards.
    rig.animator->reset();
    EXPECT_FALSE(rig.animator->clockRunning());
    EXPECT_EQ(rig.scheduler->frameSubscribers(), 0);
    rig.scheduler->advance(1);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.animator->current(B), std::nullopt);

    // assume() records without sending and stops motion.
    rig.animator->assume(B, home);
    rig.animator->move({{B, there}}, true, 0.3);
    rig.animator->assume(B, Rect{5, 5, 10, 10});
    EXPECT_FALSE(rig.animator->isMoving(B));
    rig.take();
    rig.scheduler->advance(1);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.animator->current(B), (Rect{5, 5, 10, 10}));
}

TEST(AnimatorState, ADroppedAnimatorLeavesNoLiveClock) {
    auto scheduler = std::make_shared<TestScheduler>();
    int sends = 0;
    {
        auto animator = Animator::create(scheduler);
        animator->send = [&](WindowID, Rect, bool) { ++sends; };
        animator->assume(A, home);
        animator->move({{A, there}}, true, 0.3);
    }
    int before = sends;
    scheduler->advance(1);
    EXPECT_EQ(sends, before);
    EXPECT_EQ(scheduler->frameSubscribers(), 0);
}

TEST(AnimatorState, WindowsFlyIndependently) {
    AnimatorRig rig;
    rig.animator->assume(A, home);
    rig.animator->assume(B, Rect{0, 500, 400, 300});
    rig.animator->move({{A, there}}, true, 0.1);
    rig.scheduler->advance(0.05);
    rig.animator->move({{B, Rect{-600, 500, 400, 300}}}, true, 0.3);
    rig.scheduler->advance(0.1);
    EXPECT_FALSE(rig.animator->isMoving(A));
    EXPECT_TRUE(rig.animator->isMoving(B));
    EXPECT_EQ(rig.animator->current(A), there);
    ASSERT_TRUE(rig.scheduler->runUntilIdle(2));
    EXPECT_EQ(rig.animator->current(B), (Rect{-600, 500, 400, 300}));
    for (const auto& s : rig.sent) {
        EXPECT_EQ(s.frame.x(), std::round(s.frame.x()));
        EXPECT_EQ(s.frame.y(), std::round(s.frame.y()));
    }
}

} // namespace
} // namespace animator_tests
} // namespace varandel
