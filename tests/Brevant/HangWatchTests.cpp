#include "ReportTestSupport.h"

#include "Brevant/HangWatch.h"
#include "Host/Foundation/StackSampler.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

namespace hang_watch_tests {

using brevant::HangWatch;
using brevant::LastRun;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

class HangWatchTest : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        LastRun::begin();
    }
};

// The main thread silent for 3.5 s of the watch's clock: one line when the check at 3 s finds the
// gap, one when the main thread has answered and the next check runs, and the hang archived with
// the main thread's frames, sampled while this thread waits for the clock to move.
TEST_F(HangWatchTest, BlockedMainLoopIsLoggedTwiceAndArchivedWithItsStack) {
    auto clock = std::make_shared<host::ManualClock>(100);
    auto watch = HangWatch::make();
    watch->setClockForTesting(clock);
    watch->start();
    ASSERT_TRUE(watch->isStarted());
    auto& queue = host::MainQueue::shared();

    // The checks at 1 s and 2 s find gaps under the threshold; each asks the main thread for a
    // heartbeat, which waits, unanswered.
    clock->advance(1);
    clock->advance(1);
    EXPECT_TRUE(messages("lifecycle").empty());
    EXPECT_EQ(queue.pending(), 2u);
    // The check at 3 s finds the hang and samples this thread, waiting inside advance().
    clock->advance(1);
    auto lines = messages("lifecycle");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], MatchesRegex("the main thread hasn't answered for 3\\.0 s; stuck in .+"));
    ASSERT_TRUE(LastRun::current()->hang.has_value());
    EXPECT_FALSE(LastRun::current()->hang->seconds.has_value());

    // The main thread answers at 3.5 s, and the check at 4 s hears of it.
    clock->advance(0.5);
    EXPECT_EQ(queue.drain(), 3);
    clock->advance(0.5);
    lines = messages("lifecycle");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "the main thread answers again after 3.5 s");

    auto hangs = LastRun::recentHangs();
    ASSERT_EQ(hangs.size(), 1u);
    EXPECT_EQ(hangs[0].seconds, 3.5);
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The thread sanitizer holds a signal back until the thread it is sent to passes through "
                    "one of its interceptors, and this thread waits in the standard library's own futex "
                    "(std::future), which it does not intercept: the sampler's signal is handled only "
                    "after the wait, so there is no stack to sample while the thread is stuck";
#endif
    ASSERT_FALSE(hangs[0].stack.empty());
    EXPECT_LE(hangs[0].stack.size(), 48u);
    EXPECT_EQ(lines[0].substr(lines[0].find("stuck in ") + 9), hangs[0].stack.front());
    // Every frame line has one of the three forms.
    for (const auto& frame : hangs[0].stack)
        EXPECT_THAT(frame, MatchesRegex("(.+  .+ \\+ [0-9]+)|(.+  0x[0-9a-f]+)")) << frame;
    EXPECT_FALSE(LastRun::current()->hang.has_value());
    // The walk went past the wait this thread was in, up to the test itself.
    EXPECT_THAT(hangs[0].stack,
                ::testing::Contains(::testing::HasSubstr(
                    "BlockedMainLoopIsLoggedTwiceAndArchivedWithItsStack_Test::TestBody() + ")));
}

// A main thread waiting in its loop puts the watch to sleep: no heartbeat wakes it, however long
// it waits. The next piece of work wakes the watch, and a hang is timed from that wake, not from
// the last heartbeat before the wait.
TEST_F(HangWatchTest, SleepsWhileTheMainThreadWaitsAndTimesAHangFromItsWake) {
    auto clock = std::make_shared<host::ManualClock>(100);
    auto watch = HangWatch::make();
    watch->setClockForTesting(clock);
    watch->setSamplerForTesting([] { return std::vector<std::string>{"varandel  0x1f00"}; });
    watch->start();
    auto& queue = host::MainQueue::shared();
    queue.clear();

    watch->mainThreadWorking(false);
    clock->advance(1); // the check at 101 s finds the main thread waiting
    EXPECT_TRUE(watch->isAsleep());
    clock->advance(30);
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_TRUE(messages("lifecycle").empty());

    // At 131 s the main thread begins something and stays in it: checks at 132, 133 and 134 s.
    watch->mainThreadWorking(true);
    EXPECT_FALSE(watch->isAsleep());
    clock->advance(1);
    clock->advance(1);
    EXPECT_TRUE(messages("lifecycle").empty());
    clock->advance(1);
    EXPECT_THAT(messages("lifecycle"), ElementsAre("the main thread hasn't answered for 3.0 s; stuck in varandel  0x1f00"));

    // It answers at 134.5 s and waits again: the check at 135 s ends the hang, the one at 136 s
    // sleeps.
    clock->advance(0.5);
    EXPECT_EQ(queue.drain(), 3);
    watch->mainThreadWorking(false);
    clock->advance(0.5);
    EXPECT_THAT(messages("lifecycle"),
                ElementsAre("the main thread hasn't answered for 3.0 s; stuck in varandel  0x1f00",
                            "the main thread answers again after 3.5 s"));
    EXPECT_FALSE(watch->isAsleep());
    clock->advance(1);
    EXPECT_TRUE(watch->isAsleep());
    EXPECT_EQ(queue.drain(), 1); // only the heartbeat of the check at 135 s
}

// Ticks driven by hand over a clock of the test's own.
class HangWatchTicks : public HangWatchTest {
  protected:
    void SetUp() override {
        HangWatchTest::SetUp();
        watch = HangWatch::make();
        watch->setClockForTesting(clock);
        watch->setSamplerForTesting([this] { return stack; });
        watch->beatForTesting();
    }
    // The main thread answered at the current time.
    void beat() { watch->beatForTesting(); }

    std::shared_ptr<host::ManualClock> clock = std::make_shared<host::ManualClock>(100);
    std::vector<std::string> stack{"varandel  0x1f00", "libc.so.6  poll + 79"};
    std::shared_ptr<HangWatch> watch;
};

TEST_F(HangWatchTicks, GapsUnderTheThresholdSayNothing) {
    for (double step : {1.0, 1.0, 2.4, 0.5}) {
        clock->advance(step);
        watch->check();
        beat();
    }
    EXPECT_TRUE(messages("lifecycle").empty());
    EXPECT_TRUE(LastRun::recentHangs().empty());
    EXPECT_FALSE(LastRun::current()->hang.has_value());
}

// Blocked for 10 s: one line at the first tick whose gap reaches 2.5 s, none while it lasts, one
// at the first tick after it returns; the length runs from the last answer to the first.
TEST_F(HangWatchTicks, TenSecondBlockGivesExactlyTwoLines) {
    for (int tick = 1; tick <= 10; ++tick) {
        clock->advance(1);
        watch->check();
        if (tick == 3) {
            EXPECT_THAT(messages("lifecycle"),
                        ElementsAre("the main thread hasn't answered for 3.0 s; stuck in varandel  0x1f00"));
            ASSERT_TRUE(LastRun::current()->hang.has_value());
            EXPECT_EQ(LastRun::current()->hang->stack, stack);
            EXPECT_FALSE(LastRun::current()->hang->seconds.has_value());
        }
    }
    clock->advance(0.25);
    beat(); // the main thread is back 10.25 s after its last answer
    clock->advance(0.75);
    watch->check();
    EXPECT_THAT(messages("lifecycle"),
                ElementsAre("the main thread hasn't answered for 3.0 s; stuck in varandel  0x1f00",
                            "the main thread answers again after 10.2 s"));
    auto hangs = LastRun::recentHangs();
    ASSERT_EQ(hangs.size(), 1u);
    EXPECT_EQ(hangs[0].seconds, 10.25);
    EXPECT_EQ(hangs[0].stack, stack);
    EXPECT_FALSE(LastRun::current()->hang.has_value());
}

TEST_F(HangWatchTicks, AnEmptySampleIsStuckInAQuestionMark) {
    stack.clear();
    clock->advance(2.5);
    watch->check();
    EXPECT_THAT(messages("lifecycle"), ElementsAre("the main thread hasn't answered for 2.5 s; stuck in ?"));
    ASSERT_TRUE(LastRun::current()->hang.has_value());
    EXPECT_TRUE(LastRun::current()->hang->stack.empty());
}

TEST_F(HangWatchTest, StartsOnceAndOnlyOnTheMainThread) {
    auto fromBackground = HangWatch::make();
    std::thread([&] { fromBackground->start(); }).join();
    EXPECT_FALSE(fromBackground->isStarted());

    auto watch = HangWatch::make();
    watch->setSamplerForTesting([] { return std::vector<std::string>{}; });
    watch->start();
    watch->start();
    EXPECT_TRUE(watch->isStarted());
}

TEST(HangWatchFrames, LinesHaveTheThreeForms) {
    EXPECT_EQ(host::StackSampler::describe(0x10, false), "?  0x10");
    EXPECT_EQ(host::StackSampler::describe(0x10, true), "?  0x10");
    // A symbol libstdc++ exports, at its start and as a return address just past it.
    auto terminate = reinterpret_cast<std::uintptr_t>(static_cast<void (*)()>(&std::terminate));
    EXPECT_THAT(host::StackSampler::describe(terminate, false),
                MatchesRegex("libstdc\\+\\+\\.so\\.6  std::terminate\\(\\) \\+ 0"));
    EXPECT_THAT(host::StackSampler::describe(terminate + 1, true),
                MatchesRegex("libstdc\\+\\+\\.so\\.6  std::terminate\\(\\) \\+ 1"));
}

} // namespace hang_watch_tests

// Outside the file's own namespace: the test below reads its name back from the symbol table.
namespace {
// Not exported, so only the program file's own symbol table names it.
[[gnu::noinline]] int notExported(volatile int* value) {
    return *value + 1;
}
} // namespace

namespace hang_watch_tests {

TEST(HangWatchFrames, FunctionsTheLoaderDoesNotExportAreNamedFromTheFile) {
    auto address = reinterpret_cast<std::uintptr_t>(&notExported);
    EXPECT_EQ(host::StackSampler::describe(address + 3, false),
              "BrevantTests  (anonymous namespace)::notExported(int volatile*) + 3");
}

TEST(HangWatchFrames, DemanglesCppNamesOnly) {
    struct Case {
        const char* name;
        const char* readable;
    };
    for (const Case& c : {Case{"_ZSt9terminatev", "std::terminate()"}, Case{"main", "main"},
                          Case{"_Znot a name", "_Znot a name"}, Case{"", ""}})
        EXPECT_EQ(host::StackSampler::demangle(c.name), c.readable) << c.name;
}

TEST(HangWatchFrames, SamplesAnotherThreadWithoutStoppingIt) {
    std::mutex m;
    std::condition_variable changed;
    bool prepared = false, finish = false;
    std::thread sampled([&] {
        host::StackSampler::prepare();
        std::unique_lock lock(m);
        prepared = true;
        changed.notify_all();
        changed.wait(lock, [&] { return finish; });
    });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return prepared; }));
    }
    auto addresses = host::StackSampler::sample(std::chrono::milliseconds(10000));
    {
        std::lock_guard lock(m);
        finish = true;
    }
    changed.notify_all();
    sampled.join(); // the thread went on and finished its wait
    ASSERT_FALSE(addresses.empty());
    EXPECT_LE(addresses.size(), 48u);
    EXPECT_EQ(host::StackSampler::describe(addresses).size(), addresses.size());
    // The sampling thread itself is never sampled.
    host::StackSampler::prepare();
    EXPECT_TRUE(host::StackSampler::sample(std::chrono::milliseconds(100)).empty());
}

} // namespace hang_watch_tests
