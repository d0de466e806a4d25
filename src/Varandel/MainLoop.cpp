/*
 * Joins the main queue to the main run loop: a wake posts a pass that drains the queue and arms
 * one timer for the next delayed task, and that timer runs the same pass again.
 */
#include "Varandel/MainLoop.h"

#include "Host/Desktop/RunLoop.h"
#include "Host/Foundation/Queues.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace varandel {

namespace {

// Main thread only.
host::RunLoop::Id delayedTimer = 0;

void runMainQueue() {
    auto& queue = host::MainQueue::shared();
    queue.drain();
    // A wake can start a pass before the timer fires, so without this cancel timers would pile up.
    if (delayedTimer) {
        host::RunLoop::main().cancelTimer(delayedTimer);
        delayedTimer = 0;
    }
    if (auto due = queue.nextDue()) {
        const double delay =
            std::chrono::duration<double>(*due - host::MainQueue::Clock::now()).count();
        // A task that fell due since the drain gives a negative delay, raised to 0.
        delayedTimer = host::RunLoop::main().addTimer(std::max(0.0, delay), 0, runMainQueue);
    }
}

} // namespace

void installMainQueueBridge() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& queue = host::MainQueue::shared();
        queue.setMainThread(std::this_thread::get_id());
        queue.setWakeHandler([] { host::RunLoop::main().post(runMainQueue); });
        // Anything queued before the bridge existed runs on the first turn of the loop.
        host::RunLoop::main().post(runMainQueue);
    });
}

} // namespace varandel
