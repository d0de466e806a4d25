#pragma once

#include "VarandelEngine/Platform/Scheduler.h"

namespace varandel {

// The engine's clock and timers on the main run loop (host::RunLoop::main()): one-shot work goes
// to the main queue, repeating work and frame callbacks are run-loop timers. Everything runs on the
// thread that runs the main run loop, never inside the call that schedules it.
class RunLoopScheduler final : public Scheduler {
  public:
    double now() const override;
    std::shared_ptr<ScheduledTask> after(double delay, Work work) override;
    std::shared_ptr<ScheduledTask> every(double interval, Work work) override;
    std::shared_ptr<ScheduledTask> frames(Work work) override;

    // The shortest interval a repeating timer gets, so a bad value cannot spin the main thread.
    static constexpr double minimumInterval = 0.001;
    // Frame callbacks follow a 60 Hz display: X has no display link.
    static constexpr double frameInterval = 1.0 / 60.0;
};

} // namespace varandel
