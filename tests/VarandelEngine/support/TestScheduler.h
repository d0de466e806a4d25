#pragma once

#include "VarandelEngine/Platform/Scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varandel {

// A scheduler on a virtual clock that only the test moves. Timers and display frames fire in time
// order when the clock is advanced; at equal times timers run before the frame, and among timers
// the one scheduled first runs first. Display frames tick on a fixed grid (multiples of the frame
// interval); a frame subscription first fires on the grid tick after the moment it was made.
// Nothing ever runs inside the call that scheduled it.
class TestScheduler : public Scheduler {
  public:
    class Task : public ScheduledTask {
      public:
        void cancel() override { cancelled_ = true; }
        bool cancelled() const { return cancelled_; }
        int runs() const { return runs_; }

      private:
        friend class TestScheduler;
        bool cancelled_ = false;
        int runs_ = 0;
    };

    // The clock starts away from zero so code that treats 0 as "never" shows up in tests.
    explicit TestScheduler(double start = 1000.0, double frameInterval = 1.0 / 60.0);

    double now() const override { return now_; }
    std::shared_ptr<ScheduledTask> after(double delay, Work work) override;
    std::shared_ptr<ScheduledTask> every(double interval, Work work) override;
    std::shared_ptr<ScheduledTask> frames(Work work) override;

    // Runs everything due up to now + seconds, then leaves the clock there.
    void advance(double seconds);
    void advanceTo(double time);
    // Runs what is due now (work scheduled with no delay) without moving the clock.
    void runDue() { advanceTo(now_); }
    // Moves to the next display frame and runs it (and any timers due before it).
    void nextFrame();
    // Advances until no timer and no frame subscription is left, at most `limit` seconds; true when
    // everything settled. Repeating timers never settle.
    bool runUntilIdle(double limit = 60.0);

    double frameInterval() const override { return frameInterval_; }
    // Live (not cancelled) timers, once and repeating.
    int pendingTimers() const;
    int frameSubscribers() const;
    bool idle() const { return pendingTimers() == 0 && frameSubscribers() == 0; }
    // Due times of the live timers, earliest first.
    std::vector<double> timerDueTimes() const;
    std::optional<double> nextTimerDue() const;
    // How many timers and frame callbacks have run since the scheduler was made.
    long long callbacksRun() const { return callbacksRun_; }

    // Called each time the clock has been moved and everything due has run: the moment a test
    // looks at the code under test, and so the moment to check what that code promises.
    std::function<void()> afterRunning;

    // Work that keeps scheduling itself at the same moment is a bug in the code under test; the
    // clock gives up after this many callbacks in one advance and throws.
    static constexpr long long runawayLimit = 1'000'000;
    // A repeating timer never runs more often than this, whatever interval it was given.
    static constexpr double minimumInterval = 0.001;

  private:
    struct Timer {
        std::shared_ptr<Task> task;
        Work work;
        double interval = 0; // 0 for work that runs once
    };
    struct FrameSubscription {
        std::shared_ptr<Task> task;
        Work work;
    };
    using TimerKey = std::pair<double, std::uint64_t>;

    void prune();
    std::optional<double> nextFrameTime() const;

    double now_;
    double frameInterval_;
    long long lastFrameIndex_;
    std::uint64_t sequence_ = 0;
    long long callbacksRun_ = 0;
    std::map<TimerKey, Timer> timers_;
    std::vector<FrameSubscription> frameSubscriptions_;
};

} // namespace varandel
