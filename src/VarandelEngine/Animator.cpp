#include "VarandelEngine/Animator.h"

#include <cmath>
#include <vector>

namespace varandel {

namespace {

// The follow factor at the longest tick we honour; a longer stall must not overshoot.
constexpr double kStallAlpha = 0.9378234759778837;
constexpr double kLongestTick = 0.05;

bool sameOrigin(const Rect& a, const Rect& b) {
    return a.origin == b.origin;
}

// A non-finite frame would reach the platform as garbage; such a target is not taken.
bool usable(const Rect& r) {
    return r.isFinite();
}

} // namespace

std::shared_ptr<Animator> Animator::create(std::shared_ptr<Scheduler> scheduler) {
    return std::shared_ptr<Animator>(new Animator(std::move(scheduler)));
}

Animator::Animator(std::shared_ptr<Scheduler> scheduler) : scheduler(std::move(scheduler)) {}

Animator::~Animator() {
    if (ticking) ticking->cancel();
}

double Animator::eased(double x) {
    if (!(x > 0)) return 0;
    if (x >= 1) return 1;
    return 1 - std::exp(-7 * x) * (1 + 7 * x);
}

double Animator::followFactor(double dt) {
    if (!(dt > 0)) return 0;
    if (dt > kLongestTick) return kStallAlpha;
    return 1 - std::exp(-dt / followTime);
}

Rect Animator::Flight::frameAt(double time) const {
    double p = eased((time - start) / duration);
    double x = std::round(from.origin.x + p * (to.origin.x - from.origin.x));
    double y = std::round(from.origin.y + p * (to.origin.y - from.origin.y));
    return {x, y, to.width(), to.height()};
}

std::optional<Rect> Animator::currentAt(WindowID window, double now) const {
    if (auto f = flights.find(window); f != flights.end()) return f->second.frameAt(now);
    if (auto s = sent.find(window); s != sent.end()) return s->second;
    return std::nullopt;
}

std::optional<Rect> Animator::current(WindowID window) const {
    return currentAt(window, scheduler->now());
}

std::optional<Rect> Animator::target(WindowID window) const {
    if (auto f = flights.find(window); f != flights.end()) return f->second.to;
    if (auto f = followers.find(window); f != followers.end()) return f->second;
    if (auto s = sent.find(window); s != sent.end()) return s->second;
    return std::nullopt;
}

bool Animator::isMoving(WindowID window) const {
    return flights.contains(window) || followers.contains(window);
}

void Animator::emit(WindowID window, Rect frame, bool writeSize) {
    if (send) send(window, frame, writeSize);
}

void Animator::move(const std::map<WindowID, Rect>& targets, bool animated, double duration,
                    std::optional<WindowID> first) {
    const double now = scheduler->now();
    const bool animates = animated && duration > 0 && std::isfinite(duration);
    std::vector<std::pair<WindowID, Rect>> ordered;
    ordered.reserve(targets.size());
    if (first)
        if (auto it = targets.find(*first); it != targets.end()) ordered.emplace_back(*it);
    for (const auto& entry : targets)
        if (entry.first != first) ordered.emplace_back(entry);
    for (const auto& [window, target] : ordered) {
        if (!usable(target)) continue;
        std::optional<Rect> current = currentAt(window, now);
        if (!current) {
            flights.erase(window);
            followers.erase(window);
            sent[window] = target;
            emit(window, target, true);
            continue;
        }
        followers.erase(window);
        auto flight = flights.find(window);
        const bool hadFlight = flight != flights.end();
        if (hadFlight) {
            if (flight->second.to == target) continue;
        } else if (*current == target) {
            continue;
        }
        if (animates && !sameOrigin(*current, target)) {
            if (current->size != target.size) {
                // Sizes never animate: the new size lands at once where the window is now.
                Rect resized{current->origin, target.size};
                sent[window] = resized;
                emit(window, resized, true);
            }
            flights[window] = Flight{*current, target, now, duration};
        } else {
            flights.erase(window);
            sent[window] = target;
            emit(window, target, current->size != target.size || hadFlight);
        }
    }
    if (!flights.empty() || !followers.empty()) {
        startClock();
    } else if (onFrame) {
        // Frames sent at once still move windows; the overlays catch up with them here.
        onFrame();
    }
}

void Animator::follow(const std::map<WindowID, Rect>& targets) {
    const double now = scheduler->now();
    for (const auto& [window, target] : targets) {
        if (!usable(target)) continue;
        std::optional<Rect> current = currentAt(window, now);
        if (!current) {
            followers.erase(window);
            sent[window] = target;
            emit(window, target, true);
            continue;
        }
        // Following takes over from wherever a flight has got to.
        flights.erase(window);
        if (current->size == target.size) {
            sent[window] = *current;
        } else {
            Rect resized{current->origin, target.size};
            sent[window] = resized;
            emit(window, resized, true);
        }
        if (sameOrigin(*current, target))
            followers.erase(window);
        else
            followers[window] = target;
    }
    if (!followers.empty()) startClock();
}

void Animator::startClock() {
    if (ticking) return;
    lastTick = scheduler->now();
    std::weak_ptr<Animator> weak = weak_from_this();
    ticking = scheduler->frames([weak] {
        if (auto self = weak.lock()) self->tick();
    });
    shownAfter = scheduler->frameInterval();
    if (!(shownAfter > 0) || !std::isfinite(shownAfter)) shownAfter = 1.0 / 60.0;
    tick();
}

void Animator::tick() {
    const double now = scheduler->now();
    const double dt = now - lastTick;
    lastTick = now;
    // What a tick writes is seen at the next refresh: each flight's frame is the one for that
    // moment. So the tick that starts a flight already moves it, and the landing goes out on the
    // tick whose refresh comes at or after the flight's end, not one refresh later.
    const double shown = now + shownAfter;

    // Sends may call back into the engine, so walk copies of the keys and look each one up again.
    std::vector<WindowID> flying;
    flying.reserve(flights.size());
    for (const auto& entry : flights)
        flying.push_back(entry.first);
    for (WindowID window : flying) {
        auto it = flights.find(window);
        if (it == flights.end()) continue;
        const Flight flight = it->second;
        if (shown - flight.start >= flight.duration) {
            flights.erase(it);
            const bool resized = flight.from.size != flight.to.size;
            sent[window] = flight.to;
            // The landing is always written, even when the last step already reached it: it is what
            // puts a window that missed a step where it belongs. The size goes once more too.
            emit(window, flight.to, resized);
            continue;
        }
        Rect frame = flight.frameAt(shown);
        auto s = sent.find(window);
        if (s != sent.end() && s->second == frame) continue;
        sent[window] = frame;
        emit(window, frame, false);
    }

    const double alpha = followFactor(dt);
    std::vector<WindowID> following;
    following.reserve(followers.size());
    for (const auto& entry : followers)
        following.push_back(entry.first);
    for (WindowID window : following) {
        auto it = followers.find(window);
        if (it == followers.end()) continue;
        const Rect target = it->second;
        auto s = sent.find(window);
        if (s == sent.end()) {
            followers.erase(it);
            continue;
        }
        const Rect from = s->second;
        const double dx = target.origin.x - from.origin.x;
        const double dy = target.origin.y - from.origin.y;
        if (std::abs(dx) < snapDistance && std::abs(dy) < snapDistance) {
            followers.erase(it);
            sent[window] = target;
            emit(window, target, false);
            continue;
        }
        // Whole points, and never stalled by rounding: at least one point towards a distant target.
        auto step = [alpha](double at, double d) {
            double next = std::round(at + alpha * d);
            if (next == at && std::abs(d) >= snapDistance) next = at + (d > 0 ? 1 : -1);
            return next;
        };
        Rect frame{step(from.origin.x, dx), step(from.origin.y, dy), target.width(), target.height()};
        sent[window] = frame;
        emit(window, frame, false);
    }

    if (onFrame) onFrame();

    if (flights.empty() && followers.empty() && ticking) {
        ticking->cancel();
        ticking.reset();
    }
}

void Animator::invalidate(WindowID window) {
    sent.erase(window);
    flights.erase(window);
    followers.erase(window);
}

void Animator::assume(WindowID window, Rect frame) {
    flights.erase(window);
    followers.erase(window);
    if (usable(frame)) sent[window] = frame;
}

void Animator::reset() {
    sent.clear();
    flights.clear();
    followers.clear();
    if (ticking) {
        ticking->cancel();
        ticking.reset();
    }
}

} // namespace varandel
