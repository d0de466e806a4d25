/*
 * Sorts scroll events into those swallowed here and those passed on, and turns the swallowed ones
 * into scroll and strip events. keeps holds the mutex for the whole decision: plain wheel events
 * go to wheel, which gathers fractions into steps, while phased events feed gesture_ and the speed
 * samples. Everything reported leaves through send while the mutex is still held, so the poster
 * must not run its work inline: an onEvent that called owning or hasTap would then deadlock.
 */
#include "Varandel/X11/ScrollTap.h"

#include <algorithm>
#include <cmath>

namespace varandel {

std::shared_ptr<ScrollTap> ScrollTap::create(MainPoster toMain) {
    return std::shared_ptr<ScrollTap>(new ScrollTap(std::move(toMain)));
}

bool ScrollTap::start(const std::function<bool()>& listen) {
    {
        // The lock is dropped before listen runs, so an event that arrives meanwhile can already
        // be decided by keeps.
        std::lock_guard lock(mutex_);
        if (tap_) return true;
        owning_ = false;
        lines_ = 0;
    }
    if (!listen || !listen()) return false;
    std::lock_guard lock(mutex_);
    tap_ = true;
    return true;
}

void ScrollTap::stop(const std::function<void()>& release) {
    {
        std::lock_guard lock(mutex_);
        if (!tap_) return;
        tap_ = false;
    }
    if (release) release();
}

bool ScrollTap::hasTap() const {
    std::lock_guard lock(mutex_);
    return tap_;
}

double ScrollTap::pendingLines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool ScrollTap::owning() const {
    std::lock_guard lock(mutex_);
    return owning_;
}

void ScrollTap::send(InputEvent event) {
    if (!toMain_) return;
    // The posted work holds only a weak pointer, so a tap destroyed before the main thread gets
    // there is skipped, not kept alive.
    std::weak_ptr<ScrollTap> weak = weak_from_this();
    toMain_([weak, event = std::move(event)] {
        auto self = weak.lock();
        if (self && self->onEvent) self->onEvent(event);
    });
}

void ScrollTap::record(double now, double delta) {
    samples_.emplace_back(now, delta);
    std::erase_if(samples_, [&](const auto& s) { return now - s.first > sampleWindow; });
}

double ScrollTap::velocity() const {
    if (samples_.empty()) return 0;
    const double oldest = samples_.front().first, newest = samples_.back().first;
    // One sample, or several at the same instant, has no span to divide by and counts as standing
    // still. Otherwise 10 points each at 0.00, 0.02 and 0.04 s give 30 / 0.04 = 750 points per
    // second.
    if (!(newest > oldest)) return 0;
    double sum = 0;
    for (const auto& s : samples_)
        sum += s.second;
    return sum / std::max(shortestSpan, newest - oldest);
}

bool ScrollTap::wheel(const ScrollEventFields& e, double now) {
    if (!e.chord) {
        lines_ = 0;
        return false;
    }
    const double delta = std::fabs(e.lineX) > std::fabs(e.lineY) ? e.lineX : e.lineY;
    // A device that sends no number moves nothing; the chord's event is still kept from the app.
    if (!std::isfinite(delta)) return true;
    lines_ += delta;
    // Only whole lines become steps and the fraction waits: two events of 0.75 make 1.5, which
    // sends n = -1 and leaves 0.5.
    const double whole = std::trunc(lines_);
    lines_ -= whole;
    // The clamp comes before the cast, since converting a double outside int's range is undefined.
    // Steps cut off here are already out of lines_ and do not come back later.
    const int n = static_cast<int>(std::clamp(-whole, double(-mostSteps), double(mostSteps)));
    if (n == 0) return true;
    if (e.shift) {
        if (!lastStripStep_ || now - *lastStripStep_ > stripStepInterval) {
            lastStripStep_ = now;
            send(InputEvent::StripStepped{n > 0 ? 1 : -1});
        }
    } else {
        send(InputEvent::ScrollStepped{n});
    }
    return true;
}

bool ScrollTap::keeps(const ScrollEventFields& e, double now) {
    std::lock_guard lock(mutex_);
    // Momentum follows the gesture it came from, whatever keys are held by now. This is why the
    // end of a gesture below leaves owning_ set.
    if (e.momentumPhase != 0) {
        const bool kept = owning_;
        if (e.momentumPhase == 3) owning_ = false;
        return kept;
    }
    switch (e.phase) {
    case 0:
        return wheel(e, now);
    case 1:
        // The chord counts only at the start: letting go of the keys midway does not hand the rest
        // of the gesture to the app.
        owning_ = e.chord;
        if (!e.chord) return false;
        samples_.clear();
        gesture_ = ChordScroll();
        return true;
    case 2: {
        if (!owning_) return false;
        if (!std::isfinite(e.pointX) || !std::isfinite(e.pointY)) return true;
        for (const auto& output : gesture_.moved(e.pointX, e.pointY)) {
            if (auto m = std::get_if<ChordScroll::Moved>(&output)) {
                record(now, m->dx);
                send(InputEvent::ScrollMoved{m->dx});
            } else if (auto s = std::get_if<ChordScroll::StripStep>(&output)) {
                send(InputEvent::StripStepped{s->by});
            } else {
                send(InputEvent::ScrollBegan{});
            }
        }
        return true;
    }
    case 4:
    case 8:
        if (!owning_) return false;
        if (gesture_.isAlong()) send(InputEvent::ScrollEnded{velocity()});
        return true;
    case 128:
        return e.chord;
    default:
        return owning_;
    }
}

} // namespace varandel
