#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/X11/X11Scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace x11_scheduler_tests {

using varandel::X11Scheduler;

namespace {

// The scheduler over the process's main queue and a run loop of the test's own, both run here by
// hand: the main queue is drained on every pass of the loop, as the app's main loop does.
class X11SchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override { host::MainQueue::shared().clear(); }
    void TearDown() override { host::MainQueue::shared().clear(); }
    bool runUntil(const std::function<bool()>& done, double timeout = 10.0) {
        return loop.runUntil(
            [&] {
                host::MainQueue::shared().drain();
                return done();
            },
            timeout);
    }
    // One turn of both, without waiting.
    void turn() {
        loop.runOnce(0);
        host::MainQueue::shared().drain();
    }

    host::RunLoop loop;
    X11Scheduler scheduler{host::MainQueue::shared(), loop, nullptr};
};

TEST_F(X11SchedulerTest, WorkWithoutDelayRunsOnALaterTurnNeverInsideTheCall) {
    std::vector<double> delays = {0.0, -1.0, std::nan("")};
    int ran = 0;
    for (double d : delays)
        scheduler.after(d, [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    turn();
    EXPECT_EQ(ran, 3);
}

TEST_F(X11SchedulerTest, CancelledWorkNeverRunsAndCancellingTwiceIsHarmless) {
    int kept = 0, dropped = 0;
    auto keep = scheduler.after(0.01, [&] { ++kept; });
    auto drop = scheduler.after(0.01, [&] { ++dropped; });
    drop->cancel();
    drop->cancel();
    ASSERT_TRUE(runUntil([&] { return kept == 1; }));
    EXPECT_EQ(dropped, 0);
    keep->cancel(); // after it ran: nothing happens
    turn();
    EXPECT_EQ(kept, 1);
    // Dropping the handle does not cancel.
    int unowned = 0;
    scheduler.after(0, [&] { ++unowned; });
    turn();
    EXPECT_EQ(unowned, 1);
}

TEST_F(X11SchedulerTest, RepeatingWorkStartsOneIntervalLaterAndStopsWhenCancelled) {
    int count = 0;
    const double start = scheduler.now();
    double first = -1;
    std::shared_ptr<varandel::ScheduledTask> task;
    task = scheduler.every(0.02, [&] {
        if (++count == 1) first = scheduler.now() - start;
        if (count == 3) task->cancel();
    });
    EXPECT_EQ(count, 0); // never inside the call
    ASSERT_TRUE(runUntil([&] { return count == 3; }));
    EXPECT_GE(first, 0.02);
    loop.runOnce(0.06);
    EXPECT_EQ(count, 3);
    task->cancel(); // a second time: nothing
}

TEST_F(X11SchedulerTest, ABadIntervalIsRaisedToTheMinimumInsteadOfSpinning) {
    for (double interval : {0.0, -5.0, std::nan("")}) {
        int count = 0;
        const double start = scheduler.now();
        double first = -1;
        auto task = scheduler.every(interval, [&] {
            if (++count == 1) first = scheduler.now() - start;
        });
        EXPECT_EQ(count, 0) << interval;
        ASSERT_TRUE(runUntil([&] { return count >= 2; })) << interval;
        // Due one minimum interval later, not on the pass right after the call.
        EXPECT_GE(first, X11Scheduler::minimumInterval) << interval;
        task->cancel();
    }
}

TEST_F(X11SchedulerTest, FramesWithoutAScreenFollowA120HertzTimer) {
    EXPECT_DOUBLE_EQ(scheduler.frameInterval(), 1.0 / 120.0);
    int count = 0;
    auto task = scheduler.frames([&] { ++count; });
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(runUntil([&] { return count >= 3; }));
    task->cancel();
    const int stopped = count;
    loop.runOnce(0.05);
    EXPECT_EQ(count, stopped);
}

TEST_F(X11SchedulerTest, NowIsMonotonic) {
    double a = scheduler.now(), b = scheduler.now();
    EXPECT_LE(a, b);
}

} // namespace
} // namespace x11_scheduler_tests
