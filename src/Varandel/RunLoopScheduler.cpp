/*
 * Turns the engine's scheduling calls into main-queue work and run-loop timers. Each call returns
 * a task whose cancel stops the work: one-shot work is still dequeued but skips itself, while a
 * repeating timer is removed from the run loop.
 */
#include "Varandel/RunLoopScheduler.h"

#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/Queues.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace varandel {

namespace {

// One-shot work: cancelling sets the flag, and the work checks it when its turn comes.
class OnceTask final : public ScheduledTask {
  public:
    void cancel() override { cancelled->store(true); }
    // Shared with the queued closure, which may outlive this task. Dropping the task therefore
    // does not cancel the work.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

// Repeating work: a run-loop timer, removed by the first cancel.
class TimerTask final : public ScheduledTask {
  public:
    explicit TimerTask(host::RunLoop::Id id) : id_(id) {}
    void cancel() override {
        // Zero marks a timer already cancelled, so further calls do nothing.
        if (id_ == 0) return;
        host::RunLoop::main().cancelTimer(id_);
        id_ = 0;
    }

  private:
    host::RunLoop::Id id_;
};

} // namespace

double RunLoopScheduler::now() const { return host::monotonicSeconds(); }

std::shared_ptr<ScheduledTask> RunLoopScheduler::after(double delay, Work work) {
    auto task = std::make_shared<OnceTask>();
    auto run = [flag = task->cancelled, work = std::move(work)] {
        if (!flag->load() && work) work();
    };
    // Zero, negative, infinite and NaN delays all queue the work at once.
    if (std::isfinite(delay) && delay > 0)
        host::MainQueue::shared().asyncAfter(delay, std::move(run));
    else
        host::MainQueue::shared().async(std::move(run));
    return task;
}

std::shared_ptr<ScheduledTask> RunLoopScheduler::every(double interval, Work work) {
    // An interval of 0 becomes 0.001 s; NaN or infinity becomes 1 s. The finite check comes first
    // because std::max gives no useful answer for NaN.
    const double step = std::isfinite(interval) ? std::max(interval, minimumInterval) : 1.0;
    return std::make_shared<TimerTask>(host::RunLoop::main().addTimer(step, step, std::move(work)));
}

std::shared_ptr<ScheduledTask> RunLoopScheduler::frames(Work work) { return every(frameInterval, std::move(work)); }

} // namespace varandel
