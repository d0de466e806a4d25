#include "Varandel/X11/X11Scheduler.h"

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/Queues.h"

#include <atomic>
#include <cmath>

namespace varandel {

void X11Scheduler::Task::cancel() {
    if (!stop_) return;
    auto stop = std::move(stop_);
    stop_ = nullptr;
    stop();
}

X11Scheduler::X11Scheduler()
    : queue_(host::MainQueue::shared()), loop_(host::RunLoop::main()), sharedScreen_(true) {}

X11Scheduler::X11Scheduler(host::MainQueue& queue, host::RunLoop& loop, std::shared_ptr<host::Desktop> screen)
    : queue_(queue), loop_(loop), screen_(std::move(screen)) {}

double X11Scheduler::now() const {
    return host::monotonicSeconds();
}

std::shared_ptr<ScheduledTask> X11Scheduler::after(double delay, Work work) {
    // A work item that a cancel before it starts keeps from running; work already running finishes.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto item = [cancelled, work = std::move(work)] {
        if (!cancelled->load()) work();
    };
    if (!(delay > 0))
        queue_.async(std::move(item)); // NaN counts as no delay
    else
        queue_.asyncAfter(std::isfinite(delay) ? delay : 1e9, std::move(item));
    return std::make_shared<Task>([cancelled] { cancelled->store(true); });
}

std::shared_ptr<ScheduledTask> X11Scheduler::every(double interval, Work work) {
    if (!(interval >= minimumInterval)) interval = minimumInterval;
    if (!std::isfinite(interval)) interval = 1e9;
    // The flag also guards the pass in which the timer is due while being cancelled.
    auto cancelled = std::make_shared<bool>(false);
    host::RunLoop* loop = &loop_;
    host::RunLoop::Id id = loop_.addTimer(interval, interval, [cancelled, work = std::move(work)] {
        if (!*cancelled) work();
    });
    return std::make_shared<Task>([loop, id, cancelled] {
        *cancelled = true;
        loop->cancelTimer(id);
    });
}

double X11Scheduler::frameInterval() const {
    return interval_ > 0 ? interval_ : readFrameInterval();
}

double X11Scheduler::readFrameInterval() const {
    std::shared_ptr<host::Desktop> screen = sharedScreen_ ? host::Desktop::shared() : screen_;
    if (!screen) return 1.0 / 120.0;
    auto rate = host::primaryRefreshRate(screen->x());
    if (rate && *rate >= 1 && *rate <= 1000) return 1.0 / *rate;
    return 1.0 / 60.0;
}

namespace {
std::atomic<int> runningFrameClocks{0};
} // namespace

int X11Scheduler::framesRunning() {
    return runningFrameClocks;
}

std::shared_ptr<ScheduledTask> X11Scheduler::frames(Work work) {
    // The display may have changed since the last clock ran: its rate is read again.
    interval_ = readFrameInterval();
    auto ticks = std::static_pointer_cast<Task>(every(interval_, std::move(work)));
    ++runningFrameClocks;
    // Counted until cancelled; cancel() stops a task once, whoever calls it first.
    return std::make_shared<Task>([ticks] {
        ticks->cancel();
        --runningFrameClocks;
    });
}

} // namespace varandel
