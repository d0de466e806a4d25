/*
 * Turns pointer input into sideways movement of one strip, along two paths that share the lookup
 * of the strip under the pointer. A gesture stores its strip in began, shifts the scroll in moved,
 * and is snapped to a column in settle, which also requests the window focus. Wheel notches change
 * the focused column at once, but leave the focus request to land, which runs from a timer that
 * each accepted notch restarts.
 */
#include "VarandelEngine/ScrollController.h"

#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace varandel {

void ScrollController::reset() {
    key.reset();
    // Dropping the handle leaves the timer running, and it could then land a later stepping too
    // early.
    if (stepping && stepping->land) stepping->land->cancel();
    stepping.reset();
}

std::optional<StripKey> ScrollController::stripUnderPointer() const {
    std::optional<Display> display = manager.displayAt(manager.input->pointer());
    // A pointer outside every display falls back to the first display.
    if (!display && !manager.displays.empty()) display = manager.displays.front();
    if (!display) return std::nullopt;
    StripKey k = manager.keyOn(*display);
    if (!manager.isActive(k)) return std::nullopt;
    auto it = manager.strips.find(k);
    if (it == manager.strips.end() || it->second.isEmpty()) return std::nullopt;
    return k;
}

void ScrollController::began() {
    auto k = stripUnderPointer();
    if (!k) {
        EngineLog::input()("no strip under the pointer to swipe");
        return;
    }
    EngineLog::input()([&] { return "the swipe moves strip " + std::to_string(k->level + 1); });
    key = k;
    manager.overlays->showStrip(*k, true);
}

void ScrollController::moved(double points) {
    if (!key || !std::isfinite(points)) return;
    auto it = manager.strips.find(*key);
    if (it == manager.strips.end()) return;
    // Content moving right means a smaller scroll: at 500, a movement of 30 points gives 470.
    it->second.scroll -= points;
    manager.relayout({*key}, true, WindowManager::ScrollPolicy::clamp, false, true);
    manager.overlays->showStrip(*key, true);
}

void ScrollController::settle(double velocity, double maxFling) {
    std::optional<StripKey> k = key;
    // Cleared before the checks below, so the gesture is over even when its strip or display has
    // gone.
    key.reset();
    if (!k) return;
    auto it = manager.strips.find(*k);
    auto display = manager.display(k->display);
    if (it == manager.strips.end() || !display) return;
    Strip& strip = it->second;
    const double width = display->visible.width();
    const LayoutConfig layout = manager.layoutConfig();
    // The fling is the distance covered in 0.12 s: 1000 points per second gives 120 points. A
    // limit of 80 cuts that to 80, so a scroll of 400 projects to 320. A negative or non-finite
    // limit is ignored, which also keeps the bounds of the clamp in order.
    double fling = std::isfinite(velocity) ? velocity * flingTime : 0;
    if (std::isfinite(maxFling) && maxFling >= 0) fling = std::clamp(fling, -maxFling, maxFling);
    const double projected = strip.scroll - fling;
    strip.scroll = Layout::snapScroll(strip, projected, width, layout, manager.minWidths);
    // Asked after the snap, so that the column is chosen from the strip's new scroll and not from
    // where the gesture let go.
    if (auto column = Layout::settledColumn(strip, width, layout, manager.minWidths))
        strip.focusColumn(*column);
    manager.activeKey = *k;
    EngineLog::input()([&] { return "scroll settled on column " + std::to_string(strip.focused + 1); });
    const auto focusedWindow = strip.focusedWindow();
    manager.relayout({*k}, true, WindowManager::ScrollPolicy::clamp, true, false, std::nullopt,
                     std::max(settleDuration, manager.config.usableAnimationDuration()));
    manager.overlays->showStrip(*k, false);
    // A focused floating window keeps the focus; the strip has still settled beneath it.
    if (auto focused = manager.focusedID()) {
        auto w = manager.windows.find(*focused);
        if (w != manager.windows.end() && w->second->state == ManagedWindow::State::floating) return;
    }
    if (focusedWindow) {
        manager.focus().quietFocus =
            FocusController::QuietFocus{*focusedWindow, manager.scheduler->now() + 1.0};
        manager.focus().request(*focusedWindow, false);
    }
}

void ScrollController::stepped(int columns) {
    // While a landing is pending, further notches stay with its strip, even if the pointer has
    // moved to another display.
    std::optional<StripKey> k = stepping ? std::optional<StripKey>(stepping->key) : stripUnderPointer();
    if (!k) return;
    auto it = manager.strips.find(*k);
    if (it == manager.strips.end()) return;
    if (stepping && stepping->land) stepping->land->cancel();
    Strip& strip = it->second;
    // An empty strip gives 0 here, not -1, which would be an invalid upper bound for the clamp.
    // With five columns and column index 3 focused, a step of 4 stops at index 4.
    const int last = std::max(strip.count() - 1, 0);
    const int target = std::clamp(strip.focused + columns, 0, last);
    EngineLog::input()([&] {
        return "wheel: " + std::string(columns >= 1 ? "+" : "") + std::to_string(columns) +
               " column(s), to column " + std::to_string(target + 1);
    });
    if (target != strip.focused && !strip.isEmpty()) {
        strip.focusColumn(target);
        manager.activeKey = *k;
        manager.relayout({*k}, true, WindowManager::ScrollPolicy::reveal, true, false);
    }
    manager.overlays->showStrip(*k, true);
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    // The timer may outlive the manager or the run that set it, so it holds a weak pointer and
    // compares the generation before landing.
    auto task = manager.scheduler->after(landingDelay, [weak, generation] {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation)) return;
        self->scroll().land();
    });
    stepping = Stepping{*k, task};
}

void ScrollController::land() {
    if (!stepping) return;
    StripKey k = stepping->key;
    // Cleared first, so the next notch looks for the strip under the pointer afresh.
    stepping.reset();
    manager.overlays->showStrip(k, false);
    auto it = manager.strips.find(k);
    if (it == manager.strips.end()) return;
    auto window = it->second.focusedWindow();
    if (!window || manager.focusedID() == window) return;
    EngineLog::input()([&] { return "wheel stopped on column " + std::to_string(it->second.focused + 1); });
    manager.focus().quietFocus = FocusController::QuietFocus{*window, manager.scheduler->now() + 1.0};
    manager.focus().request(*window, false);
}

} // namespace varandel
