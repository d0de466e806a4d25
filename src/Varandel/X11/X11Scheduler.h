#pragma once

#include "VarandelEngine/Platform/Scheduler.h"

#include <functional>
#include <memory>

namespace host {
class Desktop;
class MainQueue;
class RunLoop;
} // namespace host

namespace varandel {

// The engine's clock and timers. Everything it runs, runs on the main thread: one-shot work on the
// main queue, repeating timers and frame callbacks on the main run loop. Every call is made on the
// main thread.
class X11Scheduler final : public Scheduler {
  public:
    // The handle of scheduled work: one stop callback, called once by the first cancel().
    class Task final : public ScheduledTask {
      public:
        explicit Task(std::function<void()> stop) : stop_(std::move(stop)) {}
        void cancel() override;

      private:
        std::function<void()> stop_;
    };

    // The main queue and main run loop of the process unless given; the desktop whose primary
    // display sets the frame rate (none: no screen to follow).
    X11Scheduler();
    X11Scheduler(host::MainQueue& queue, host::RunLoop& loop, std::shared_ptr<host::Desktop> screen);

    // Monotonic seconds; only differences mean anything.
    double now() const override;
    // Once, on the main queue, after the delay; a delay of zero or less runs on a later turn.
    std::shared_ptr<ScheduledTask> after(double delay, Work work) override;
    // Every interval on the main run loop, the first one interval from now.
    std::shared_ptr<ScheduledTask> every(double interval, Work work) override;
    // Once per refresh of the primary display; a 1/120 s timer when there is no screen to follow.
    std::shared_ptr<ScheduledTask> frames(Work work) override;

    // The frame interval frames() uses now: the primary display's refresh, 1/60 s when the display
    // does not say (X has no display link to follow), 1/120 s without a screen.
    // Read from the display when a frame clock starts and kept for as long as it runs.
    double frameInterval() const override;

    // How many frame clocks run now, in the whole process: while one does, something is moving
    // and the screen changes again without anything else happening.
    static int framesRunning();

    // A repeating timer never runs more often than this, so a bad interval cannot spin the main thread.
    static constexpr double minimumInterval = 0.001;

  private:
    host::MainQueue& queue_;
    host::RunLoop& loop_;
    std::shared_ptr<host::Desktop> screen_;
    bool sharedScreen_ = false;
    // The interval the running frame clocks tick at; 0 before the first.
    double interval_ = 0;

    double readFrameInterval() const;
};

} // namespace varandel
