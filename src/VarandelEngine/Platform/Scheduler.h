#pragma once

#include <functional>
#include <memory>

namespace varandel {

// A handle on scheduled work. Dropping the handle does not cancel the work.
class ScheduledTask {
  public:
    virtual ~ScheduledTask() = default;
    // The work does not run (again). Cancelling twice, or after the work ran, does nothing.
    virtual void cancel() = 0;
};

// The engine's only clock and source of timers. All work runs on the main thread, never inside
// the call that schedules it.
class Scheduler {
  public:
    using Work = std::function<void()>;

    virtual ~Scheduler() = default;

    // Monotonic seconds; every time stamp of the engine is taken from here.
    virtual double now() const = 0;
    // Once after the delay; a delay of zero or less runs as soon as possible, but later.
    virtual std::shared_ptr<ScheduledTask> after(double delay, Work work) = 0;
    // Repeatedly at the interval until cancelled. Implementations keep a small minimum interval so
    // that a bad value cannot spin the main thread.
    virtual std::shared_ptr<ScheduledTask> every(double interval, Work work) = 0;
    // Once per display refresh until cancelled.
    virtual std::shared_ptr<ScheduledTask> frames(Work work) = 0;
    // Seconds between two display refreshes, as frames() ticks: a frame computed now is shown this
    // long from now.
    virtual double frameInterval() const { return 1.0 / 60.0; }
};

} // namespace varandel
