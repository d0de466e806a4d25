#pragma once

#include "Varandel/SetupChecks.h"

#include "Brevant/SettingsStore.h"
#include "BrevantCore/KeyCombo.h"
#include "VarandelEngine/Config.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// The app's state as the panes show it: whether tiling runs, whether the app holds control of the
// screen, the displays, and whether trackpad swipes are heard.
struct PaneStatus {
    bool running = false;
    bool trusted = false;
    std::vector<Display> displays;
    bool swipeAvailable = false;
    bool operator==(const PaneStatus&) const = default;
};

// One running process of an app, as the app menus offer it.
struct RunningApp {
    int pid = 0;
    std::string bundleID; // empty when the app has none
    std::string name;     // empty when the app has none
    bool regular = true;  // an ordinary app with windows of its own (not a panel, dock or helper)
    bool operator==(const RunningApp&) const = default;
};

// One row of the setup pane: one of the desktop's setup checks, with its fix when it has one.
using SetupRow = SetupCheck;

// What the panes need of the rest of the app, filled in once by the app when it starts. Each is
// optional: one that is not set reads as nothing (no status, no apps, no checks) and does nothing,
// so the panes also draw in tests and snapshots. Main thread only.
struct PaneServices {
    // Refreshes the status model and gives its values.
    std::function<PaneStatus()> status;
    // Starts tiling when on, stops it when off (never toggles blindly on a stale status).
    std::function<void(bool on)> setTiling;
    // Asks for control of the screen ("Grant Access…").
    std::function<void()> requestControl;
    // Learned facts and forgetting them.
    std::function<std::vector<LearnedItem>()> learned;
    std::function<void(const LearnedItem&)> forget;
    std::function<void()> forgetEverything;
    // Names of the window manager's named strips.
    std::function<std::vector<std::string>()> stripNames;
    // Running apps, in the desktop's order.
    std::function<std::vector<RunningApp>()> runningApps;
    // The setup checks for this configuration, in display order.
    std::function<std::vector<SetupRow>(const Config&)> setupChecks;
    // Whether another client holds this combination as a global shortcut.
    std::function<bool(const brevant::KeyCombo&)> shortcutTaken;
    // Tells the observer whenever the set of combinations others hold changes; the observation
    // ends when the subscription is dropped.
    std::function<brevant::Subscription(std::function<void()>)> observeTaken;
    // Global shortcuts are suspended while a shortcut is recorded.
    std::function<void()> suspendShortcuts;
    std::function<void()> resumeShortcuts;
    // Whether the desktop asks for reduced motion.
    std::function<bool()> reduceMotion;

    static PaneServices& shared();

    PaneStatus currentStatus() const { return status ? status() : PaneStatus{}; }
    std::vector<LearnedItem> currentLearned() const {
        return learned ? learned() : std::vector<LearnedItem>{};
    }
    std::vector<std::string> currentStripNames() const {
        return stripNames ? stripNames() : std::vector<std::string>{};
    }
    std::vector<RunningApp> currentRunningApps() const {
        return runningApps ? runningApps() : std::vector<RunningApp>{};
    }
    std::vector<SetupRow> checks(const Config& config) const {
        return setupChecks ? setupChecks(config) : std::vector<SetupRow>{};
    }
    bool isTaken(const brevant::KeyCombo& combo) const { return shortcutTaken && shortcutTaken(combo); }
    bool wantsReducedMotion() const { return reduceMotion && reduceMotion(); }
};

// Starts or stops the window manager to match the tiling switch: a start when on and not running,
// a stop when off and running, nothing otherwise.
void setTiling(WindowManager& manager, bool on);
// Whether flipping the tiling switch to `on` calls for a toggle of a manager that runs or not.
bool tilingNeedsToggle(bool on, bool running);

} // namespace varandel
