// The scratchpad app: one action calls its window up over whatever is on screen and, pressed with
// the app in front, sends the app away again.
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>

namespace varandel {

void WindowManager::toggleScratchpad() {
    if (!running) return;
    if (!config.scratchpadApp) {
        if (onScratchpadMissing) onScratchpadMissing();
        return;
    }
    const std::string bundleID = *config.scratchpadApp;

    std::optional<AppInfo> app;
    for (const AppInfo& candidate : system->runningApps())
        if (candidate.bundleID && *candidate.bundleID == bundleID) {
            app = candidate;
            break;
        }
    if (!app) {
        EngineLog::windows()([&] { return "opening the scratchpad, " + bundleID; });
        scratchpadCalled = scheduler->now();
        system->launch(bundleID);
        return;
    }
    const ProcessID pid = app->pid;

    if (system->frontmostApp() == pid && !app->isHidden) {
        EngineLog::windows()([] { return std::string("scratchpad sent away"); });
        std::optional<WindowID> back;
        for (WindowID id : focusHistory) {
            auto it = windows.find(id);
            if (it == windows.end() || it->second->pid == pid) continue;
            const auto state = it->second->state;
            if (state == ManagedWindow::State::tiled || state == ManagedWindow::State::floating) {
                back = id;
                break;
            }
        }
        system->setHidden(pid, true);
        if (back) focusWindow(*back);
        return;
    }

    if (app->isHidden) system->setHidden(pid, false);
    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [id, window] : windows)
        if (window->pid == pid && window->state != ManagedWindow::State::minimized &&
            window->state != ManagedWindow::State::fullscreen)
            candidates.push_back(window);
    if (candidates.empty()) {
        // Only minimized or full-screen windows: the app is asked for a window of its own.
        scratchpadCalled = scheduler->now();
        system->launch(bundleID);
        return;
    }

    std::shared_ptr<ManagedWindow> chosen;
    for (WindowID id : focusHistory) {
        auto it = std::find_if(candidates.begin(), candidates.end(),
                               [&](const auto& window) { return window->id == id; });
        if (it != candidates.end()) {
            chosen = *it;
            break;
        }
    }
    if (!chosen) chosen = candidates.front(); // the window table is ordered by number
    EngineLog::windows()(
        [&] { return "scratchpad called up: " + chosen->appName + "#" + std::to_string(chosen->id); });

    // A window the user put in a strip by hand belongs to its strip: moving it here would go past
    // the animator and the frame writer, so it is shown where it stands instead.
    const bool inAStrip = chosen->state == ManagedWindow::State::tiled || chosen->manualFloat == false;
    if (inAStrip) {
        focusWindow(chosen->id);
        return;
    }
    if (const auto target = scratchpadTarget()) bringScratchpad(*chosen, *target);
    focus().request(chosen->id, false);
}

} // namespace varandel
