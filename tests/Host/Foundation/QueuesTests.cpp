#include "Host/Foundation/Queues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <pthread.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using host::MainQueue;
using host::SerialQueue;

// Waits for a condition with a deadline instead of sleeping a fixed time.
template <class Condition> bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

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

TEST(SerialQueues, DelayedTasksRunWhenDueAndInDueOrder) {
    SerialQueue queue("delays");
    std::vector<std::string> order;
    std::mutex mutex;
    auto note = [&](std::string s) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(s));
    };
    auto start = std::chrono::steady_clock::now();
    std::promise<std::chrono::steady_clock::duration> lastRan;
    queue.asyncAfter(0.08, [&] {
        note("late");
        lastRan.set_value(std::chrono::steady_clock::now() - start);
    });
    queue.asyncAfter(0.02, [&] { note("early"); });
    queue.async([&] { note("now"); });
    auto took = lastRan.get_future().get();
    EXPECT_GE(took, 80ms);
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "early", "late"}));
}

TEST(SerialQueues, ThrowingTaskDoesNotStopTheQueue) {
    SerialQueue queue("throws");
    queue.async([] { throw std::runtime_error("boom"); });
    int after = 0;
    queue.sync([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

class MainQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { MainQueue::shared().clear(); }
    void TearDown() override {
        MainQueue::shared().setClockForTesting(nullptr);
        MainQueue::shared().setWakeHandler(nullptr);
        MainQueue::shared().clear();
    }
};

TEST_F(MainQueueTest, NothingRunsUntilDrainedByHand) {
    auto& main = MainQueue::shared();
    std::vector<int> ran;
    std::atomic<int> wakes{0};
    main.setWakeHandler([&] { ++wakes; });
    std::thread([&] {
        main.async([&] { ran.push_back(1); });
        main.async([&] {
            ran.push_back(2);
            main.async([&] { ran.push_back(3); }); // queued while draining: runs in the same drain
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
    std::atomic<MainQueue::Clock::time_point> clock{MainQueue::Clock::time_point{} + 1000s};
    main.setClockForTesting([&] { return clock.load(); });
    bool ran = false;
    main.asyncAfter(0.05, [&] { ran = true; });
    EXPECT_EQ(main.drain(), 0);
    EXPECT_FALSE(main.waitForWork(1ms));
    clock = clock.load() + 49ms;
    EXPECT_EQ(main.drain(), 0) << "not due a millisecond early";
    EXPECT_FALSE(ran);
    ASSERT_TRUE(main.nextDue().has_value());
    EXPECT_EQ(*main.nextDue(), MainQueue::Clock::time_point{} + 1000s + 50ms);
    clock = clock.load() + 1ms;
    EXPECT_TRUE(main.waitForWork(5000ms));
    EXPECT_EQ(main.drain(), 1);
    EXPECT_TRUE(ran);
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
    std::atomic<int> count{0};
    for (int i = 0; i < 50; ++i)
        host::GlobalQueue::async([&] { ++count; });
    EXPECT_TRUE(eventually([&] { return count == 50; }));
}

} // namespace
