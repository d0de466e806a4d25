#include "VarandelEngine/WindowTracker.h"

#include "VarandelEngine/DragController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

void WindowTracker::appTerminated(ProcessID pid) {
    std::vector<WindowID> gone;
    for (const auto& [id, window] : manager.windows)
        if (window->pid == pid) gone.push_back(id);
    std::vector<StripKey> keys;
    for (WindowID id : gone) {
        auto it = manager.windows.find(id);
        if (it == manager.windows.end()) continue;
        if (auto left = manager.removeFromStrip(*it->second)) keys.push_back(*left);
        forget(id);
    }
    manager.system->disconnect(pid);
    manager.writer->forget(pid);
    manager.focus().holdNextUntil = manager.scheduler->now() + 1.0;
    if (!keys.empty()) manager.relayout(keys, true, WindowManager::ScrollPolicy::reveal, true, false);
}

void WindowTracker::appHidden(ProcessID, bool) {
    // Temporary: hiding or showing an app does not take its windows out of their strips or bring
    // them back; they stay in place until the next start of tiling.
}

void WindowTracker::handle(WindowEvent event, const WindowHandle& handle, ProcessID) {
    auto it = manager.handles.find(handle);
    if (it == manager.handles.end()) {
        // Temporary: windows created while tiling runs are not tracked yet.
        return;
    }
    const WindowID id = it->second;
    auto windowIt = manager.windows.find(id);
    if (windowIt == manager.windows.end()) return;
    std::shared_ptr<ManagedWindow> window = windowIt->second;
    switch (event) {
    case WindowEvent::destroyed: {
        // A closed window leaves its strip at once, so its column never lingers empty on screen.
        auto left = manager.removeFromStrip(*window);
        forget(id);
        if (left) manager.relayout({*left}, true, WindowManager::ScrollPolicy::reveal, true, false);
        break;
    }
    case WindowEvent::moved:
    case WindowEvent::resized:
        moved(*window, event == WindowEvent::resized);
        manager.drag().windowMoved(*window, event == WindowEvent::resized);
        break;
    default:
        // Temporary: focus, minimize, restore and title reports of tracked windows are not acted on.
        break;
    }
}

void WindowTracker::moved(ManagedWindow& window, bool resized) {
    // Only the part the layout relies on: a focused tiled window resizing itself is marked so the
    // overlays follow it. Temporary: own-height and full-screen checks are not made.
    if (!resized || window.state != ManagedWindow::State::tiled) return;
    if (manager.dragging() == window.id) return;
    if (manager.input->pressedButtons() != 0) return;
    if (manager.writer->resizedRecently(window.id, 0.6)) return;
    manager.noteResizingOnItsOwn(window.id);
}

void WindowTracker::keptItsOwnHeight(ManagedWindow& window, double height) {
    manager.ownHeights[window.id] = height;
    if (window.key) manager.relayout({*window.key}, true, WindowManager::ScrollPolicy::clamp, true, false);
}

void WindowTracker::forget(WindowID id) {
    auto it = manager.windows.find(id);
    if (it == manager.windows.end()) return;
    std::shared_ptr<ManagedWindow> window = it->second;
    manager.handles.erase(window->handle);
    manager.windows.erase(it);
    manager.ownHeights.erase(id);
    manager.minWidths.erase(id);
    manager.resizingOnItsOwn.erase(id);
    resizeChecks.erase(id);
    fullScreenChecks.erase(id);
    floatChecks.erase(id);
    manager.animator->invalidate(id);
    manager.writer->forgetWindow(id);
    if (manager.focusedID() == id) manager.setFocusedID(std::nullopt);
}

} // namespace varandel
