#include "VarandelEngine/FocusController.h"

#include "Host/Foundation/UserDefaults.h"
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/LearnedData.h"
#include "VarandelEngine/ScrollController.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/WindowTracker.h"

#include <memory>
#include <string>

namespace varandel {

namespace {

// Runs `work` with the manager after a delay, only while the same run of tiling goes on.
void later(WindowManager& manager, double delay, std::function<void(WindowManager&)> work) {
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t run = manager.generation;
    manager.scheduler->after(delay, [weak, run, work = std::move(work)] {
        auto self = weak.lock();
        if (self && self->isCurrentRun(run)) work(*self);
    });
}

} // namespace

FocusController::FocusController(WindowManager& manager) : manager(manager) {
    if (!manager.defaults) return;
    auto stored = manager.defaults->value(slowToActivateKey);
    if (!stored || !stored->is_array()) return;
    std::set<std::string> names;
    for (const auto& item : *stored) {
        if (!item.is_string()) return; // a damaged list counts for nothing
        names.insert(item.get<std::string>());
    }
    slowToActivate = std::move(names);
}

// ---- Requests ---------------------------------------------------------------------------------

bool FocusController::windowsSliding() const {
    for (const auto& [id, window] : manager.windows)
        if (manager.animator->isMoving(id)) return true;
    return false;
}

void FocusController::request(WindowID id, bool warp) {
    auto it = manager.windows.find(id);
    if (it == manager.windows.end()) return;
    const std::shared_ptr<ManagedWindow> window = it->second;
    const double now = manager.scheduler->now();
    // An app that stalls when activated would stall the slide too: let the windows settle first.
    const bool waits = slowToActivate.contains(window->bundleID) && windowsSliding();
    const double slide = manager.config.usableAnimationDuration();

    std::optional<WindowID> previous = manager.focusedID();
    if (previous == id) previous.reset();
    pendingFocus =
        PendingFocus{id, window->pid, previous, now + requestLifetime + (waits ? slide : 0), false};
    // The border, the history and further actions follow at once, without waiting for the app.
    manager.setFocusedID(id);

    if (!waits) {
        activate(window, warp);
        return;
    }
    EngineLog::focus()(window->logName() + " is slow to activate: focusing it after the slide");
    manager.overlays->refresh();
    std::weak_ptr<ManagedWindow> weakWindow = window;
    later(manager, slide + slowActivationMargin, [weakWindow, id, warp](WindowManager& m) {
        auto record = weakWindow.lock();
        FocusController& focus = m.focus();
        if (!record || !focus.pendingFocus || focus.pendingFocus->id != id) return;
        auto now = m.windows.find(id);
        if (now == m.windows.end() || now->second != record) return;
        focus.activate(record, warp);
    });
}

void FocusController::activate(const std::shared_ptr<ManagedWindow>& window, bool warp) {
    const double start = manager.scheduler->now();
    const WindowID id = window->id;
    const ProcessID pid = window->pid;
    if (!manager.system->focus(id, pid)) manager.system->activate(pid);
    manager.system->raise(window->handle, pid);
    if (warp && manager.config.mouseFollowsFocus) {
        if (auto target = manager.animator->target(id); target && target->isFinite())
            manager.input->warpPointer(target->center());
    }
    manager.overlays->refresh();

    later(manager, confirmDelay, [id](WindowManager& m) { m.focus().confirm(id, 0); });

    const std::string bundleID = window->bundleID;
    later(manager, sluggishCheckDelay, [pid, bundleID, start](WindowManager& m) {
        if (!m.writer->wasSluggish(pid, m.scheduler->now() - start)) return;
        // A stand-in identifier made from a process id never matches again; storing it would
        // only grow the defaults.
        if (learned::isStandIn(bundleID)) return;
        FocusController& focus = m.focus();
        if (!focus.slowToActivate.insert(bundleID).second) return;
        EngineLog::focus()(bundleID +
                           " stalls when activated; it gets focus after windows settle from now on");
        focus.writeSlow();
        m.noteLearned(LearnedKind::slowToActivate, bundleID);
    });
}

void FocusController::confirm(WindowID id, int attempt) {
    if (!manager.running || !pendingFocus || pendingFocus->id != id) return;
    auto it = manager.windows.find(id);
    if (attempt < busyRetries && manager.writer->isBusy(pendingFocus->pid) && it != manager.windows.end()) {
        EngineLog::focus()(it->second->logName() + " is busy; asking for focus again (" +
                           std::to_string(attempt + 1) + ")");
        pendingFocus->until = manager.scheduler->now() + requestLifetime;
        manager.system->focus(id, pendingFocus->pid);
        later(manager, busyRetryDelay,
              [id, attempt](WindowManager& m) { m.focus().confirm(id, attempt + 1); });
        return;
    }
    // Done asking: from here on whatever the frontmost app says is the truth.
    pendingFocus.reset();
    if (auto front = manager.system->frontmostApp()) focusChanged(*front, true, false);
}

// ---- Reports ----------------------------------------------------------------------------------

void FocusController::focusChanged(ProcessID pid, bool activated, bool reveal) {
    if (!manager.running) return;
    if (activated) {
        if (heldBack) {
            auto held = manager.windows.find(*heldBack);
            if (held == manager.windows.end() || held->second->pid != pid) heldBack.reset();
        }
        // The window server knows the app's front window at once; the app's own answer follows.
        if (auto front = manager.system->frontWindow(pid); front && manager.windows.contains(*front))
            apply(*front, pid, std::nullopt, true, reveal, ++requests);
    } else if (manager.system->frontmostApp() != pid) {
        return;
    }

    if (!manager.system->isConnected(pid)) {
        if (activated) manager.setFocusedID(std::nullopt);
        manager.overlays->refresh();
        return;
    }
    const int report = ++requests;
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t run = manager.generation;
    manager.system->focusedWindow(pid, [weak, run, pid, activated, reveal, report](
                                           std::optional<WindowHandle> handle, std::optional<WindowID> id) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(run)) return;
        FocusController& focus = self->focus();
        // Answers come back out of order; one older than a report already applied is stale.
        if (focus.applied >= report) return;
        if (id) {
            focus.apply(*id, pid, handle, activated, reveal, report);
            return;
        }
        if (activated && (!focus.pendingFocus || focus.pendingFocus->pid != pid))
            self->setFocusedID(std::nullopt);
        self->overlays->refresh();
    });
}

void FocusController::apply(WindowID id, ProcessID pid, std::optional<WindowHandle> handle, bool activated,
                            bool reveal, int report) {
    if (!manager.running || report <= applied) return;
    // Reports and answers lag behind the focus: one about an app that is no longer in front tells
    // nothing of where the focus is now, and applied it would take the focus back to a window the
    // user has left (the next focus move then starting from there).
    if (auto front = manager.system->frontmostApp(); front && *front != pid) return;
    const double now = manager.scheduler->now();

    // While a request for another window is under way, the app may be handing focus straight back.
    if (pendingFocus && pendingFocus->id != id && pendingFocus->until > now) {
        const bool recentClick = now - manager.lastClick < clickWindow;
        bool candidate = !recentClick;
        if (activated && pid != pendingFocus->pid) {
            // Another app came forward: only the app that had focus before can be bouncing back.
            std::optional<ProcessID> previousApp;
            if (pendingFocus->previous)
                if (auto p = manager.windows.find(*pendingFocus->previous); p != manager.windows.end())
                    previousApp = p->second->pid;
            candidate = !recentClick && previousApp == pid;
        }
        if (candidate) {
            if (pendingFocus->previous == id && !pendingFocus->retried) {
                pendingFocus->retried = true;
                std::string name = "#" + std::to_string(pendingFocus->id);
                if (auto p = manager.windows.find(pendingFocus->id); p != manager.windows.end())
                    name = p->second->logName();
                EngineLog::focus()("focus bounced back from " + name + "; asking again");
                manager.system->focus(pendingFocus->id, pendingFocus->pid);
            }
            return;
        }
    }

    if (pendingFocus && (pendingFocus->id == id || now >= pendingFocus->until)) pendingFocus.reset();
    applied = report;

    auto it = manager.windows.find(id);
    const std::shared_ptr<ManagedWindow> window = it == manager.windows.end() ? nullptr : it->second;

    // An app focusing a window of a level that is not shown must not switch levels behind the
    // user's back right after the shown strip lost windows.
    if (window && window->state == ManagedWindow::State::tiled && window->key &&
        !manager.isActive(*window->key) && manager.isOnShownSpace(*window->key)) {
        const StripKey key = *window->key;
        if (holdNextUntil && *holdNextUntil > now) {
            holdNextUntil.reset();
            for (const auto& shown : manager.activeKeys()) {
                if (shown.place() != key.place()) continue;
                auto strip = manager.strips.find(shown);
                if (strip == manager.strips.end()) break;
                if (auto focused = strip->second.focusedWindow()) {
                    request(*focused, false);
                    return;
                }
                break;
            }
            heldBack = id;
        }
        if (heldBack == id) {
            manager.setFocusedID(std::nullopt);
            manager.overlays->refresh();
            return;
        }
    }

    heldBack.reset();
    // The focus moving to another window brings that window into view, whoever moved it: the window
    // server may pick the window to focus on its own (a new window, or the one in front when the
    // focused one closes) while the engine was told of it only later or without being asked to
    // reveal it, and what holds the focus must never be left parked. A report that only confirms
    // the focus the engine already shows scrolls only when asked to, so the user's own scrolling
    // since stands.
    const bool moved = manager.focusedID() != id;
    manager.setFocusedID(id);

    if (!window) {
        // A window the tracker missed: find it.
        if (handle) manager.tracker().discoverWindow(*handle, pid);
        return;
    }
    if (window->state != ManagedWindow::State::tiled || !window->key ||
        !manager.strips.contains(*window->key)) {
        manager.overlays->refresh();
        return;
    }
    const StripKey key = *window->key;
    if (logged != id) {
        logged = id;
        EngineLog::focus()("focus is on " + window->logName());
    }
    manager.strips[key].focusWindow(id);
    if (manager.isActive(key) || !manager.isOnShownSpace(key)) {
        manager.activeKey = key;
        auto policy = WindowManager::ScrollPolicy::reveal;
        if (manager.input->pressedButtons() & 1) {
            // Scrolling now would pull the window from under the pointer mid-click.
            policy = WindowManager::ScrollPolicy::clamp;
            if (reveal) revealAfterClick = id;
        } else if ((!reveal && !moved) || (quietFocus && quietFocus->id == id && quietFocus->until > now)) {
            policy = WindowManager::ScrollPolicy::clamp;
        }
        manager.relayout({key}, true, policy, true, false);
    } else {
        manager.show(key.level, key, false);
    }
}

// ---- Mouse ------------------------------------------------------------------------------------

void FocusController::mouseReleased() {
    if (!revealAfterClick) return;
    const WindowID id = *revealAfterClick;
    revealAfterClick.reset();
    if (manager.drag().drag) return;
    if (manager.focusedID() != id) return;
    auto it = manager.windows.find(id);
    if (it == manager.windows.end() || !it->second->key) return;
    manager.relayout({*it->second->key}, true, WindowManager::ScrollPolicy::reveal, true, false);
}

void FocusController::pointerMoved() {
    const double now = manager.scheduler->now();
    if (now - lastPointerCheck <= pointerCheckInterval) return;
    ScrollController& scroll = manager.scroll();
    if (manager.drag().drag || scroll.key || scroll.stepping || manager.input->pressedButtons() != 0) return;
    lastPointerCheck = now;

    const std::optional<WindowID> under = manager.system->topWindow(manager.input->pointer());
    if (!under) return;
    auto it = manager.windows.find(*under);
    if (it == manager.windows.end()) return;
    const ManagedWindow& window = *it->second;
    if (window.state != ManagedWindow::State::tiled || !window.key || !manager.isActive(*window.key)) return;
    if (manager.focusedID() == window.id) return;
    auto strip = manager.strips.find(*window.key);
    if (strip == manager.strips.end()) return;
    strip->second.focusWindow(window.id);
    manager.activeKey = *window.key;
    // The app's report of this focus must not slide the strip away from under the pointer.
    quietFocus = QuietFocus{window.id, now + quietFocusTime};
    request(window.id, false);
}

// ---- Slow apps --------------------------------------------------------------------------------

void FocusController::forgetSlow(const std::optional<std::string>& bundleID) {
    if (bundleID)
        slowToActivate.erase(*bundleID);
    else
        slowToActivate.clear();
    writeSlow();
}

void FocusController::writeSlow() {
    if (!manager.defaults) return;
    json::Value list = json::Value::array();
    for (const auto& name : slowToActivate)
        list.push_back(name);
    manager.defaults->setValue(slowToActivateKey, std::move(list));
}

void FocusController::clearPending() {
    pendingFocus.reset();
    quietFocus.reset();
    revealAfterClick.reset();
    heldBack.reset();
    holdNextUntil.reset();
}

} // namespace varandel
