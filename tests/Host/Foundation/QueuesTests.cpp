#include "Host/Foundation/Queues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace queues_tests {
namespace {

using namespace std::chrono_literals;
using host::MainQueue;
using host::SerialQueue;

TEST(SerialQueues, RunInOrderOneAtATimeOnANamedThread) {
    std::vector<int> order;
    std::atomic<int> running{0}, overlap{0};
    std::string threadName;
    {
        SerialQueue queue("varandel.session");
        for (int i = 0; i < 200; ++i) {
            queue.async([&, i] {
                if (running++ > 0) ++overlap;
                order.push_back(i);
                --running;
            });
        }
        queue.sync([&] {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            threadName = name;
            EXPECT_TRUE(queue.isCurrent());
            // sync from the queue itself runs at once instead of waiting on itself
            queue.sync([&] { order.push_back(-1); });
        });
        EXPECT_FALSE(queue.isCurrent());
    }
    ASSERT_EQ(order.size(), 201u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(order.back(), -1);
    EXPECT_EQ(overlap, 0);
    EXPECT_EQ(threadName, "varandel.sessio"); // the kernel keeps 15 characters
}

// Over a clock of the test's own, a delayed task runs once the clock has reached its time, not a
// moment before, and tasks run in the order they fall due whatever order they were queued in.
TEST(SerialQueues, DelayedTasksRunWhenDueAndInDueOrder) {
    auto clock = std::make_shared<host::ManualClock>(1000);
    // Written by the queue's thread, read here after advance() has waited for it; shared, so a
    // task that runs after a failed check returned still writes into something alive.
    auto order = std::make_shared<std::vector<std::string>>();
    SerialQueue queue("delays", clock);
    queue.asyncAfter(0.08, [order] { order->push_back("late"); });
    queue.asyncAfter(0.02, [order] { order->push_back("early"); });
    queue.async([order] { order->push_back("now"); });
    clock->advance(0);
    EXPECT_EQ(*order, std::vector<std::string>{"now"});
    clock->advance(0.019);
    EXPECT_EQ(*order, std::vector<std::string>{"now"}) << "not due a millisecond early";
    clock->advance(0.001);
    EXPECT_EQ(*order, (std::vector<std::string>{"now", "early"}));
    clock->advance(0.059);
    EXPECT_EQ(*order, (std::vector<std::string>{"now", "early"}));
    clock->advance(0.001);
    EXPECT_EQ(*order, (std::vector<std::string>{"now", "early", "late"}));
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_EQ(queue.started(), 3u + 5u) << "three tasks and the five waits of advance()";
}

TEST(SerialQueues, ThrowingTaskDoesNotStopTheQueue) {
    SerialQueue queue("throws");
    queue.async([] { throw std::runtime_error("boom"); });
    int after = 0;
    queue.sync([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

// The shared main queue, emptied before and after; what a test hands it (its clock, its wake
// handler, its tasks) lives in the fixture, which outlasts the handing back in TearDown.
class MainQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { MainQueue::shared().clear(); }
    void TearDown() override {
        MainQueue::shared().setClockForTesting(nullptr);
        MainQueue::shared().setWakeHandler(nullptr);
        MainQueue::shared().clear();
    }

    std::atomic<MainQueue::Clock::time_point> clock{MainQueue::Clock::time_point{} + 1000s};
    std::atomic<int> wakes{0};
    std::vector<int> ran;
};

TEST_F(MainQueueTest, NothingRunsUntilDrainedByHand) {
    auto& main = MainQueue::shared();
    main.setWakeHandler([this] { ++wakes; });
    std::thread([this, &main] {
        main.async([this] { ran.push_back(1); });
        main.async([this, &main] {
            ran.push_back(2);
            main.async([this] { ran.push_back(3); }); // queued while draining: runs in the same drain
        });
    }).join();
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(main.pending(), 2u);
    EXPECT_EQ(main.drain(), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(main.drain(), 0);
}

TEST_F(MainQueueTest, DelayedTasksWaitForTheirTime) {
    auto& main = MainQueue::shared();
    // The queue's clock stands still until the test moves it, so a stalled machine changes nothing.
    main.setClockForTesting([this] { return clock.load(); });
    main.asyncAfter(0.05, [this] { ran.push_back(1); });
    EXPECT_EQ(main.drain(), 0);
    EXPECT_FALSE(main.waitForWork(1ms));
    clock = clock.load() + 49ms;
    EXPECT_EQ(main.drain(), 0) << "not due a millisecond early";
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(main.nextDue().has_value());
    EXPECT_EQ(*main.nextDue(), MainQueue::Clock::time_point{} + 1000s + 50ms);
    clock = clock.load() + 1ms;
    EXPECT_TRUE(main.waitForWork(5000ms));
    EXPECT_EQ(main.drain(), 1);
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_FALSE(main.waitForWork(1ms));
}

TEST_F(MainQueueTest, KnowsItsThread) {
    auto& main = MainQueue::shared();
    main.setMainThread(std::this_thread::get_id());
    EXPECT_TRUE(main.isMainThread());
    bool other = true;
    std::thread([&] { other = main.isMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(GlobalQueues, RunEveryTask) {
    // Shared with the tasks: one that runs after the test gave up still counts into something alive.
    struct Count {
        std::mutex mutex;
        std::condition_variable changed;
        int done = 0;
    };
    auto count = std::make_shared<Count>();
    for (int i = 0; i < 50; ++i)
        host::GlobalQueue::async([count] {
            std::lock_guard lock(count->mutex);
            ++count->done;
            count->changed.notify_all();
        });
    std::unique_lock lock(count->mutex);
    // A guard against a queue that never runs them, not a wait for time to pass.
    EXPECT_TRUE(count->changed.wait_for(lock, 60s, [&] { return count->done == 50; })) << count->done;
}

} // namespace
} // namespace queues_tests
