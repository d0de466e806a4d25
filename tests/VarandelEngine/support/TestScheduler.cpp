/*
 * Keeps timers in a map sorted by due time and then by sequence number, and display frames as an
 * index on a fixed grid. All work runs inside advanceTo, which repeatedly picks the earlier of the
 * next timer and the next frame, moves the clock there and calls the work. The other ways to move
 * time end up in that loop. Cancelling only sets a flag on the task; prune later removes the
 * entry.
 */
#include "VarandelEngine/support/TestScheduler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace varandel {

namespace {
long long gridIndexAtOrBefore(double time, double interval) {
    // A hair of tolerance so a time computed as k * interval counts as tick k, not k - 1.
    return static_cast<long long>(std::floor(time / interval + 1e-9));
}
} // namespace

TestScheduler::TestScheduler(double start, double frameInterval)
    : now_(start), frameInterval_(frameInterval > 0 ? frameInterval : 1.0 / 60.0),
      lastFrameIndex_(gridIndexAtOrBefore(start, frameInterval_)) {}

// A negative, zero or NaN delay means due now, while positive infinity stays infinite. The
// sequence number keeps timers with equal due times in the order they were made.
std::shared_ptr<ScheduledTask> TestScheduler::after(double delay, Work work) {
    auto task = std::make_shared<Task>();
    double due = now_ + (std::isfinite(delay) && delay > 0 ? delay : 0);
    if (std::isinf(delay) && delay > 0) due = delay; // never, in practice
    timers_.emplace(TimerKey{due, sequence_++}, Timer{task, std::move(work), 0});
    return task;
}

// The first run comes one full step from now, and an interval of 0 becomes 0.001 s.
std::shared_ptr<ScheduledTask> TestScheduler::every(double interval, Work work) {
    auto task = std::make_shared<Task>();
    double step = std::isfinite(interval) ? std::max(interval, minimumInterval) : minimumInterval;
    timers_.emplace(TimerKey{now_ + step, sequence_++}, Timer{task, std::move(work), step});
    return task;
}

// The frame index stands still while nobody subscribes. Catching it up for the first subscriber
// keeps the ticks that passed meanwhile from all firing at once.
std::shared_ptr<ScheduledTask> TestScheduler::frames(Work work) {
    auto task = std::make_shared<Task>();
    if (frameSubscribers() == 0)
        lastFrameIndex_ = std::max(lastFrameIndex_, gridIndexAtOrBefore(now_, frameInterval_));
    frameSubscriptions_.push_back({task, std::move(work)});
    return task;
}

void TestScheduler::prune() {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.task->cancelled())
            it = timers_.erase(it);
        else
            ++it;
    }
    std::erase_if(frameSubscriptions_, [](const FrameSubscription& s) { return s.task->cancelled(); });
}

int TestScheduler::pendingTimers() const {
    int n = 0;
    for (const auto& [key, timer] : timers_)
        if (!timer.task->cancelled()) ++n;
    return n;
}

int TestScheduler::frameSubscribers() const {
    int n = 0;
    for (const auto& s : frameSubscriptions_)
        if (!s.task->cancelled()) ++n;
    return n;
}

std::vector<double> TestScheduler::timerDueTimes() const {
    std::vector<double> out;
    for (const auto& [key, timer] : timers_)
        if (!timer.task->cancelled()) out.push_back(key.first);
    return out;
}

std::optional<double> TestScheduler::nextTimerDue() const {
    for (const auto& [key, timer] : timers_)
        if (!timer.task->cancelled()) return key.first;
    return std::nullopt;
}

std::optional<double> TestScheduler::nextFrameTime() const {
    if (frameSubscribers() == 0) return std::nullopt;
    return static_cast<double>(lastFrameIndex_ + 1) * frameInterval_;
}

void TestScheduler::advance(double seconds) {
    advanceTo(now_ + std::max(seconds, 0.0));
}

void TestScheduler::advanceTo(double time) {
    long long budget = runawayLimit;
    while (true) {
        prune();
        std::optional<double> timerAt =
            timers_.empty() ? std::nullopt : std::optional(timers_.begin()->first.first);
        std::optional<double> frameAt = nextFrameTime();
        // A timer wins a tie with a frame; the frame then runs on a later pass of the loop.
        bool runTimer = timerAt && *timerAt <= time && (!frameAt || *timerAt <= *frameAt);
        bool runFrame = !runTimer && frameAt && *frameAt <= time;
        if (!runTimer && !runFrame) break;
        if (--budget < 0)
            throw std::runtime_error("TestScheduler: work keeps rescheduling itself without end");

        if (runTimer) {
            // The entry leaves the map before its work runs, so the work can add timers without
            // disturbing the one in hand.
            auto node = timers_.extract(timers_.begin());
            Timer timer = std::move(node.mapped());
            now_ = std::max(now_, node.key().first);
            // Rescheduled before it runs, so a cancel from inside the work stops it.
            if (timer.interval > 0)
                timers_.emplace(TimerKey{node.key().first + timer.interval, sequence_++}, timer);
            ++timer.task->runs_;
            ++callbacksRun_;
            timer.work();
        } else {
            ++lastFrameIndex_;
            now_ = std::max(now_, *frameAt);
            // Subscriptions made during this frame wait for the next one.
            std::vector<FrameSubscription> current = frameSubscriptions_;
            for (auto& s : current) {
                // An earlier callback in the same frame may have cancelled this one, and the
                // copied list still holds it.
                if (s.task->cancelled()) continue;
                ++s.task->runs_;
                ++callbacksRun_;
                s.work();
            }
        }
    }
    now_ = std::max(now_, time);
    if (afterRunning) afterRunning();
}

// Aims at the first grid tick after now, or at a tick still owed to subscribers if that is
// earlier.
void TestScheduler::nextFrame() {
    double target = static_cast<double>(gridIndexAtOrBefore(now_, frameInterval_) + 1) * frameInterval_;
    if (auto f = nextFrameTime()) target = std::min(target, *f);
    advanceTo(target);
}

// Steps from one due time to the next, so the clock stops at the last event and not at the limit.
// If the next event lies past the limit, the clock goes to the limit and the result is false
// unless that left nothing live.
bool TestScheduler::runUntilIdle(double limit) {
    const double end = now_ + limit;
    while (!idle()) {
        prune();
        std::optional<double> next = nextTimerDue();
        if (auto f = nextFrameTime()) next = next ? std::min(*next, *f) : *f;
        if (!next || *next > end) {
            advanceTo(end);
            return idle();
        }
        advanceTo(*next);
    }
    return true;
}

} // namespace varandel
