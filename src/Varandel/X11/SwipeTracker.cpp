/*
 * Turns finger counts and centre movements into the begin, change and end reports of a horizontal
 * swipe. The gesture functions keep a running centre and pass it to handle, which gathers travel
 * until a direction can be decided, then follows the swipe or ignores the movement until finish
 * resets it. finish is the one place that reports an end, and the callbacks run directly inside
 * these calls.
 */
#include "Varandel/X11/SwipeTracker.h"

#include "VarandelEngine/WindowManager.h"

#include <cmath>
#include <string>

namespace varandel {

bool SwipeTracker::start(const std::function<bool()>& listen) {
    if (tap_) return true;
    if (!listen || !listen()) return false;
    tap_ = true;
    return true;
}

void SwipeTracker::stop(const std::function<void()>& release, double now) {
    if (tap_ && release) release();
    tap_ = false;
    finish(now);
}

void SwipeTracker::handle(int n, Point c, double now) {
    // The crowded_ latch outlasts a drop in fingers: going from 3 to 4 and back to 3 starts no new
    // swipe until a frame with none arrives.
    if (n <= 0) crowded_ = false;
    if (n > fingers && !crowded_) {
        crowded_ = true;
        EngineLog::input()([&] { return std::to_string(n) + " fingers down: no swipe until they all lift"; });
    }
    if (n != fingers || crowded_) {
        finish(now);
        return;
    }
    if (!last_) {
        last_ = c;
        accumulated_ = Point{0, 0};
        decided_ = false;
        return;
    }
    const Point d{c.x - last_->x, c.y - last_->y};
    last_ = c;
    if (!decided_) {
        accumulated_ = Point{accumulated_.x + d.x, accumulated_.y + d.y};
        if (std::fabs(accumulated_.x) > decideAfter || std::fabs(accumulated_.y) > decideAfter) {
            decided_ = true;
            // Travel of (0.016, 0.010) passes the threshold and, as 0.016 > 1.2 * 0.010 = 0.012,
            // is a swipe. With (0.016, 0.014) the bound is 0.0168, so the gesture is decided but
            // not followed.
            if (std::fabs(accumulated_.x) > alongRatio * std::fabs(accumulated_.y)) {
                EngineLog::input()([&] { return "a " + std::to_string(fingers) + "-finger swipe"; });
                tracking_ = true;
                samples_ = {{now, accumulated_.x}};
                if (onBegin) onBegin();
                // The travel gathered while undecided is reported in one piece, so the changes add
                // up to the whole movement.
                if (onChange) onChange(accumulated_.x);
            }
        }
    } else if (tracking_) {
        samples_.emplace_back(now, d.x);
        std::erase_if(samples_, [&](const auto& s) { return now - s.first > keptSamples; });
        if (onChange) onChange(d.x);
    }
}

void SwipeTracker::finish(double now) {
    last_.reset();
    decided_ = false;
    if (!tracking_) return;
    tracking_ = false;
    std::erase_if(samples_, [&](const auto& s) { return now - s.first > releaseWindow; });
    double velocity = 0;
    if (!samples_.empty()) {
        double sum = 0;
        for (const auto& s : samples_)
            sum += s.second;
        // The time runs up to now, not to the last sample, so resting before lifting lowers the
        // speed: 0.04 units over the last 0.05 s give 0.8 per second. The lower bound keeps a very
        // short span from producing a huge speed.
        velocity = sum / std::max(shortestRelease, now - samples_.front().first);
    }
    samples_.clear();
    if (onEnd) onEnd(velocity);
}

void SwipeTracker::gestureBegan(int count, double now) {
    centre_ = Point{0, 0};
    handle(count, centre_, now);
}

void SwipeTracker::gestureMoved(int count, double dx, double dy, double now) {
    // A device that sends no number moves nothing.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    centre_ = Point{centre_.x + dx / padWidth, centre_.y - dy / padHeight};
    handle(count, centre_, now);
}

void SwipeTracker::gestureEnded(bool cancelled, double now) {
    // Going straight to finish leaves crowded_ as it is, since the fingers may still be down; the
    // other branch reports zero fingers and clears it.
    if (cancelled)
        finish(now);
    else
        handle(0, centre_, now);
}

} // namespace varandel
