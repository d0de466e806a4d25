#include "Varandel/AppDelegate.h"

#include "BrevantCore/Log.h"
#include "Varandel/X11/Hotkeys.h"

namespace varandel {

namespace {

// Runs a step of the launch, or says that the part it needs is not in this build.
template <class F, class... Args> void step(const F& f, const char* what, Args&&... args) {
    if (f) {
        f(std::forward<Args>(args)...);
        return;
    }
    brevant::Log::lifecycle()(std::string("Launch: ") + what + " is not part of this build.");
}

} // namespace

void AppDelegate::applicationDidFinishLaunching() {
    step(parts_.beginRunRecord, "the run record");
    step(parts_.startHangWatch, "the hang watch");
    step(parts_.configureCrashNotes, "the crash note");
    step(parts_.configureDiagnostics, "the diagnostics report");
    step(parts_.configureWhatsNew, "the what's-new notes");

    std::shared_ptr<WindowManager> manager = parts_.manager ? parts_.manager() : nullptr;
    if (!manager) {
        brevant::Log::lifecycle().error("Launch: the window manager could not be built.");
        return;
    }

    // The registry lives as long as the process and holds the manager weakly, so the manager can
    // go at the end and give the screen back; a press after that does nothing.
    std::weak_ptr<WindowManager> weakManager = manager;
    step(parts_.setHotkeyHandler, "the global hot keys", actionHotkeyHandler(weakManager));
    step(parts_.registerShortcuts, "the global hot keys", actionBindings(manager->config.bindings));

    if (parts_.makeStatusMenu) statusMenu_ = parts_.makeStatusMenu();
    if (!statusMenu_) brevant::Log::lifecycle()("Launch: the status menu is not part of this build.");
    {
        auto menu = statusMenu_;
        auto updateModel = parts_.updateStatusModel;
        manager->onChange = [menu, updateModel] {
            if (menu) menu->update();
            if (updateModel) updateModel();
        };
    }
    step(parts_.listen, "the control socket");
    if (auto tried = parts_.practiceTried) manager->onPerform = [tried](Action action) { tried(action); };
    if (auto announce = parts_.announce)
        manager->onAnnounce = [announce](const std::string& text) { announce(text); };
    {
        std::weak_ptr<AppWindows> windows = parts_.windows;
        manager->onScratchpadMissing = [windows] {
            if (auto w = windows.lock()) w->showSettings(SettingsPane::rules);
        };
    }
    {
        auto menu = statusMenu_;
        step(parts_.setUpdatesOnChange, "software updates", [menu] {
            if (menu) menu->update();
        });
    }
    step(parts_.startUpdates, "software updates");

    const bool trusted = parts_.isTrusted && parts_.isTrusted();
    if (trusted) {
        manager->start();
        if (!manager->config.hasCompletedOnboarding && parts_.windows) parts_.windows->showWelcome();
        step(parts_.showWhatsNewIfUpdated, "the what's-new notes");
        step(parts_.showCrashNoteIfNeeded, "the crash note");
    } else {
        if (parts_.windows)
            parts_.windows->showWelcome();
        else
            brevant::Log::lifecycle()("Launch: the welcome window is not part of this build.");
        waitForPermission();
    }
}

void AppDelegate::waitForPermission() {
    if (!parts_.scheduler) return;
    // The timer holds nothing of the delegate but a plain pointer checked through the handle the
    // delegate keeps: the delegate lives for the whole process, and dropping it cancels the poll.
    permissionTimer_ = parts_.scheduler->every(permissionPollInterval, [this] { permissionTick(); });
}

void AppDelegate::permissionTick() {
    if (parts_.updateStatusModel) parts_.updateStatusModel();
    if (statusMenu_) statusMenu_->update();
    if (!parts_.isTrusted || !parts_.isTrusted()) return;
    if (permissionTimer_) permissionTimer_->cancel();
    permissionTimer_ = nullptr;
    if (terminated_) return;
    auto manager = parts_.manager ? parts_.manager() : nullptr;
    if (!manager) return;
    manager->start();
    // Control came after launch (another window manager left the screen). The welcome window
    // stays and the what's-new notes wait for the next launch, but a crash or hang of the last
    // run is still told: it would be lost otherwise, since this run's record replaced it.
    step(parts_.showCrashNoteIfNeeded, "the crash note");
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    if (permissionTimer_) permissionTimer_->cancel();
    permissionTimer_ = nullptr;
    if (auto manager = parts_.manager ? parts_.manager() : nullptr) manager->stop();
    step(parts_.endRunRecord, "the run record");
}

void AppDelegate::applicationShouldHandleReopen() {
    if (parts_.windows) parts_.windows->showSettings(SettingsPane::general);
}

} // namespace varandel
