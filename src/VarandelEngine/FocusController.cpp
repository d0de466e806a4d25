#include "VarandelEngine/FocusController.h"

#include "Host/Foundation/UserDefaults.h"
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/ScrollController.h"
#include "VarandelEngine/WindowManager.h"

#include <memory>

namespace varandel {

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

void FocusController::request(WindowID id, bool warp) {
    // Temporary: focus is asked for once, at once. The request is not confirmed or retried, a
    // bounce back to the previous window is not answered, and slow apps are not waited for or
    // learned.
    auto it = manager.windows.find(id);
    if (it == manager.windows.end()) return;
    const ManagedWindow& window = *it->second;
    const double now = manager.scheduler->now();
    std::optional<WindowID> previous = manager.focusedID();
    if (previous == id) previous.reset();
    pendingFocus = PendingFocus{id, window.pid, previous, now + 1.2, false};
    manager.setFocusedID(id);
    if (!manager.system->focus(id, window.pid)) manager.system->activate(window.pid);
    manager.system->raise(window.handle, window.pid);
    if (warp && manager.config.mouseFollowsFocus) {
        if (auto target = manager.animator->target(id)) manager.input->warpPointer(target->center());
    }
    manager.overlays->refresh();
}

void FocusController::focusChanged(ProcessID pid, bool activated, bool reveal) {
    // Temporary: the app's focused window is taken as it is reported; reports that bounce back
    // during a request, and automatic focus onto a hidden level, are not held back.
    if (!manager.running) return;
    if (!activated && manager.system->frontmostApp() != pid) return;
    if (!manager.system->isConnected(pid)) {
        if (activated) manager.setFocusedID(std::nullopt);
        manager.overlays->refresh();
        return;
    }
    const int report = ++requests;
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    manager.system->focusedWindow(pid, [weak, generation, pid, activated, reveal,
                                        report](std::optional<WindowHandle>, std::optional<WindowID> id) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation)) return;
        FocusController& focus = self->focus();
        if (focus.applied >= report) return;
        if (id) {
            focus.apply(*id, pid, reveal, report);
            return;
        }
        if (activated && (!focus.pendingFocus || focus.pendingFocus->pid != pid))
            self->setFocusedID(std::nullopt);
        self->overlays->refresh();
    });
}

void FocusController::apply(WindowID id, ProcessID, bool reveal, int report) {
    if (!manager.running || report <= applied) return;
    const double now = manager.scheduler->now();
    if (pendingFocus && (pendingFocus->id == id || now >= pendingFocus->until)) pendingFocus.reset();
    applied = report;
    heldBack.reset();
    manager.setFocusedID(id);
    auto it = manager.windows.find(id);
    if (it == manager.windows.end()) return;
    const ManagedWindow& window = *it->second;
    if (window.state != ManagedWindow::State::tiled || !window.key || !manager.strips.count(*window.key)) {
        manager.overlays->refresh();
        return;
    }
    const StripKey key = *window.key;
    if (logged != id) {
        logged = id;
        EngineLog::focus()("focus is on " + window.logName());
    }
    manager.strips[key].focusWindow(id);
    if (manager.isActive(key) || !manager.isOnShownSpace(key)) {
        manager.activeKey = key;
        auto policy = WindowManager::ScrollPolicy::reveal;
        if (manager.input->pressedButtons() & 1) {
            policy = WindowManager::ScrollPolicy::clamp;
            if (reveal) revealAfterClick = id;
        } else if (!reveal || (quietFocus && quietFocus->id == id && quietFocus->until > now)) {
            policy = WindowManager::ScrollPolicy::clamp;
        }
        manager.relayout({key}, true, policy, true, false);
    } else {
        manager.show(key.level, key, false);
    }
}

void FocusController::mouseReleased() {
    if (!revealAfterClick) return;
    WindowID id = *revealAfterClick;
    revealAfterClick.reset();
    if (manager.drag().drag) return;
    if (manager.focusedID() != id) return;
    auto it = manager.windows.find(id);
    if (it == manager.windows.end() || !it->second->key) return;
    manager.relayout({*it->second->key}, true, WindowManager::ScrollPolicy::reveal, true, false);
}

void FocusController::pointerMoved() {
    // Temporary: focus does not follow the pointer yet.
}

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
