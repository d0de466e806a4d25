/*
 * Drives run loops with posted work, timers, watched descriptors and a second thread, and checks
 * what ran and in which order. Mostly the test's own thread runs the loop, through runUntil with a
 * condition and a ten second limit, so a missing callback fails the test. Where something must not
 * happen, a single runOnce gives it the chance to. Callbacks capture locals by reference where the
 * loop is run by the test itself; work handed to the separate loop thread shares ownership of its
 * results instead.
 */
#include "Host/Desktop/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace run_loop_tests {

using host::RunLoop;
using host::RunLoopThread;

namespace {

TEST(RunLoop, PostedWorkRunsLaterInOrderAndNeverInsideTheCall) {
    RunLoop loop;
    std::vector<int> ran;
    loop.post([&] {
        ran.push_back(1);
        loop.post([&] { ran.push_back(3); }); // posted while running: a later pass
    });
    // Queued before the loop runs, so it is ahead of the 3, which is posted only once the first
    // callback is running.
    loop.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(loop.runUntil([&] { return ran.size() == 3; }, 10.0));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoop, TimersFireByTheirDueTimeAndCancelledOnesNever) {
    RunLoop loop;
    std::vector<std::string> fired;
    loop.addTimer(0.03, 0, [&] { fired.push_back("late"); });
    loop.addTimer(0.0, 0, [&] { fired.push_back("now"); });
    RunLoop::Id cancelled = loop.addTimer(0.01, 0, [&] { fired.push_back("cancelled"); });
    // Cancelling from work due in the same pass still keeps it from running.
    RunLoop::Id sameTime = 0;
    // The id is captured by reference because the timer it names is added on the next line. Both
    // have the same delay, so the canceller, added first, has to run first. The 0.03 timer ends
    // the wait, by which time the 0.02 one would have fired.
    loop.addTimer(0.02, 0, [&] { loop.cancelTimer(sameTime); });
    sameTime = loop.addTimer(0.02, 0, [&] { fired.push_back("same pass"); });
    loop.cancelTimer(cancelled);
    EXPECT_TRUE(loop.runUntil([&] { return fired.size() == 2; }, 10.0));
    EXPECT_EQ(fired, (std::vector<std::string>{"now", "late"}));
    // Cancelled timers must leave the count as well as fired ones.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(RunLoop, RepeatingTimersKeepFiringUntilCancelled) {
    RunLoop loop;
    int count = 0;
    double first = 0;
    const double start = host::monotonicSeconds();
    // Declared before the timer is added so that the callback can read it; the callback runs only
    // once the loop does, when the id is already set.
    RunLoop::Id id = 0;
    id = loop.addTimer(0.02, 0.02, [&] {
        if (++count == 1) first = host::monotonicSeconds() - start;
        if (count == 3) loop.cancelTimer(id);
    });
    EXPECT_TRUE(loop.runUntil([&] { return count == 3; }, 10.0));
    EXPECT_GE(first, 0.02); // not at once
    // The wait is longer than the 0.02 period, so a timer that survived its cancelling could fire
    // a fourth time.
    loop.runOnce(0.05);
    EXPECT_EQ(count, 3);
}

TEST(RunLoop, WatchesDescriptorsAndPostsFromOtherThreads) {
    RunLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    RunLoop::Id watch = loop.watchFd(fds[0], [&] {
        char c;
        if (read(fds[0], &c, 1) == 1) got.push_back(c);
    });
    std::atomic<bool> posted{false};
    std::thread other([&] {
        ASSERT_EQ(write(fds[1], "x", 1), 1);
        loop.post([&] { posted = true; });
    });
    // Waits for both because the byte and the posted work may arrive in either order.
    EXPECT_TRUE(loop.runUntil([&] { return got == "x" && posted; }, 10.0));
    other.join();
    loop.unwatchFd(watch);
    // The byte stays in the pipe and makes it readable, so a watch still in place would append a
    // y.
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    loop.runOnce(0.01);
    EXPECT_EQ(got, "x");
    close(fds[0]);
    close(fds[1]);
}

TEST(RunLoop, ThreadsRunTheirLoopUnderTheirName) {
    // What the thread's work writes lives as long as the work: shared with it.
    struct Seen {
        std::mutex m;
        std::string name;
        bool current = false;
        std::atomic<bool> done{false};
    };
    auto seen = std::make_shared<Seen>();
    RunLoopThread thread("varandel.test-loop");
    RunLoop* threadLoop = &thread.runLoop();
    threadLoop->post([seen, threadLoop] {
        std::lock_guard lock(seen->m);
        seen->name = host::currentThreadName();
        seen->current = &RunLoop::current() == threadLoop && threadLoop->isCurrentThread();
        seen->done = true;
    });
    RunLoop here;
    ASSERT_TRUE(here.runUntil([seen] { return seen->done.load(); }, 10.0));
    // The flag is set while the work still holds the mutex, so locking here waits for it to finish
    // before the plain fields are read.
    std::lock_guard lock(seen->m);
    EXPECT_EQ(seen->name, "varandel.test-l"); // the system keeps 15 bytes
    EXPECT_TRUE(seen->current);
    // This name is longer than 15 bytes, so name() gives the full name and not the shortened one
    // the system keeps.
    EXPECT_EQ(RunLoopThread::accessibility().name(), "varandel.app-events");
    EXPECT_EQ(RunLoopThread::input().name(), "varandel.input");
    EXPECT_EQ(&RunLoopThread::accessibility(), &RunLoopThread::accessibility());
}

} // namespace
} // namespace run_loop_tests
