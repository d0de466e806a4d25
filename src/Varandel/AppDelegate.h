#pragma once

#include "Varandel/AppShell.h"
#include "VarandelEngine/Action.h"
#include "VarandelEngine/Platform/Scheduler.h"
#include "VarandelEngine/WindowManager.h"

#include <functional>
#include <memory>
#include <string>

namespace varandel {

// Everything the launch sequence touches outside itself, one entry per step. The app fills it
// with the real kit, window manager, hot keys and windows (see main.cpp); tests fill it with
// recorders and fakes. A part that is missing is an empty function or null pointer, and the
// sequence says in the log which step found nothing to do, rather than skipping it unnoticed.
struct LaunchParts {
    std::function<void()> beginRunRecord;
    std::function<void()> startHangWatch;
    std::function<void()> configureCrashNotes;
    std::function<void()> configureDiagnostics;
    std::function<void()> configureWhatsNew;
    // Builds the window manager on first use (the composition root); it is not started here.
    std::function<std::shared_ptr<WindowManager>()> manager;
    // The global hot keys: the callback a press calls with its binding's name, and the
    // configured shortcuts to register (already cut down to the entries named after actions).
    std::function<void(std::function<void(const std::string&)>)> setHotkeyHandler;
    std::function<void(const Bindings&)> registerShortcuts;
    std::function<std::shared_ptr<StatusItem>()> makeStatusMenu;
    std::function<void()> updateStatusModel;
    std::function<void()> listen;
    std::function<void(Action)> practiceTried;
    std::function<void(const std::string&)> announce;
    std::shared_ptr<AppWindows> windows;
    // The updater: what it calls when its state changes, and its start.
    std::function<void(std::function<void()>)> setUpdatesOnChange;
    std::function<void()> startUpdates;
    // Whether we control the screen (no other window manager holds it).
    std::function<bool()> isTrusted;
    std::function<void()> showWhatsNewIfUpdated;
    std::function<void()> showCrashNoteIfNeeded;
    std::function<void()> endRunRecord;
    // The permission poll's clock.
    std::shared_ptr<Scheduler> scheduler;
};

// The app's launch and its end: the launch sequence in its fixed order, the poll that waits for
// control of the screen, and the orderly shutdown every way a session ends goes through.
// Main thread only.
class AppDelegate {
  public:
    static constexpr double permissionPollInterval = 1.0;

    explicit AppDelegate(LaunchParts parts) : parts_(std::move(parts)) {}

    void applicationDidFinishLaunching();
    // Tiling stops (the session is saved at once) and the run record ends cleanly. Runs once;
    // later calls do nothing.
    void applicationWillTerminate();
    // The user opened the app again while it runs: the settings window at General.
    void applicationShouldHandleReopen();

    bool waitingForPermission() const { return permissionTimer_ != nullptr; }
    const std::shared_ptr<StatusItem>& statusMenu() const { return statusMenu_; }

  private:
    void waitForPermission();
    void permissionTick();

    LaunchParts parts_;
    std::shared_ptr<StatusItem> statusMenu_;
    std::shared_ptr<ScheduledTask> permissionTimer_;
    bool terminated_ = false;
};

} // namespace varandel
