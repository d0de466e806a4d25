#pragma once

#include "VarandelEngine/Platform/Events.h"
#include "VarandelEngine/Windows/ManagedWindow.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

namespace varandel {

class WindowManager;

// Finds the windows of other apps, turns each into a ManagedWindow and follows it. Made by the
// window manager on first use and kept for its lifetime; holds the manager without owning it.
class WindowTracker {
  public:
    using Found = std::vector<std::shared_ptr<ManagedWindow>>;
    using Discovered = std::function<void(const Found&)>;
    using FactsCallback = std::function<void(const WindowFacts&)>;

    explicit WindowTracker(WindowManager& manager) : manager(manager) {}
    WindowTracker(const WindowTracker&) = delete;
    WindowTracker& operator=(const WindowTracker&) = delete;

    // Window ids with a delayed check pending; emptied when tiling stops.
    std::set<WindowID> resizeChecks;
    std::set<WindowID> fullScreenChecks;
    std::set<WindowID> floatChecks;
    // Scheduler time of the last search for missed windows, by process id; kept across a stop.
    std::map<ProcessID, double> lookedOver;
    // Apps reported ended and not launched since: their windows went with them, so nothing that
    // comes back about them later is tracked. Emptied when tiling stops.
    std::set<ProcessID> ended;
    // New windows whose facts are read again a moment later (their app was busy, or the window not
    // standard yet); one reported gone meanwhile is not read again. Emptied when tiling stops.
    std::unordered_set<WindowHandle> readAgain;

    // A window reported created whose facts are still being read. New windows join their strips in
    // the order they were reported, whatever order their apps answer in, as they would opened one
    // by one; emptied when tiling stops.
    // An app that launched is one too: its first windows come with its connection.
    struct Opening {
        std::uint64_t number = 0;
        WindowHandle handle; // none for a launched app
        ProcessID pid = 0;
        bool launch = false;
        bool answered = false;
        std::vector<WindowFacts> facts;
        int focusReports = 0; // focus reports asked for before it was reported
        // A launched app as it was looked up when it launched, moments before its windows are
        // tracked: not asked again for them.
        std::optional<AppInfo> app;
    };
    std::deque<Opening> openings;
    std::uint64_t nextOpening = 1;
    // While the openings whose turn has come are placed: the strips to lay out once they all
    // stand in them, whether to reveal the focus, and the strip to show.
    // The new window placed last in each strip and when, so that windows opened in quick succession
    // join in the order they opened even when the focus stays where it was; emptied when tiling
    // stops.
    struct Placed {
        WindowID id = 0;
        double at = 0;
    };
    std::map<StripKey, Placed> lastPlaced;
    static constexpr double quickSuccession = 1.0; // seconds
    // Inserts a new tiled window, after the one placed just before it in the same strip if that
    // was moments ago, and notes it as the last placed there.
    void insertInTurn(ManagedWindow& window, bool front);
    struct Placing {
        std::vector<StripKey> keys;
        bool reveal = false;
        std::optional<StripKey> shown;
        // Apps whose focus to look at once the layout is out: their questions queue behind the
        // writes that place their new windows, not ahead of them.
        std::vector<ProcessID> focusAfter;
    };
    std::optional<Placing> placing;
    // While an opening is placed: the focus reports asked for before it was reported.
    std::optional<int> placingReportsBefore;

    // Connects every app and tracks its windows; the completion runs exactly once, when every app
    // has answered or 1.5 s after the call, with the windows found tiled by then.
    void discover(const std::vector<ProcessID>& pids, Discovered completion);
    // Puts every window that has a key into its strip, left to right as they stand on screen.
    void adopt(const Found& windows);
    void observe(ProcessID pid, int attempt, bool launched);
    // Calls back only with facts, and only while the manager still tracks this very record.
    void readFacts(const std::shared_ptr<ManagedWindow>& window, int attempts, FactsCallback then);

    ManagedWindow::State classify(ManagedWindow& window, const WindowFacts& facts);
    // The same, with the window's app as just looked up (none: no such app), not asked again.
    ManagedWindow::State classify(ManagedWindow& window, const WindowFacts& facts,
                                  const std::optional<AppInfo>& app);
    std::optional<StripKey> key(const ManagedWindow& window, const WindowFacts& facts) const;

    void reclassify();
    void reclassify(ManagedWindow& window);
    void recheckFloating(ManagedWindow& window);
    void discoverWindow(const WindowHandle& handle, ProcessID pid);
    // A window the system reports created while tiling runs: its facts are read at once and it is
    // placed in report order (see `openings`).
    void windowReported(const WindowHandle& handle, ProcessID pid);
    // Whether the window is reported created, or its app launched, and waits for its facts or its turn.
    bool isOpening(const WindowHandle& handle, ProcessID pid) const;
    // A window created while tiling runs: reads its facts, waiting up to about a minute for an app
    // that does not answer and re-reading a window that is not standard yet `retries` more times.
    void windowCreated(const WindowHandle& handle, ProcessID pid, int retries, int busy);
    // Tracks and places a new window from its facts.
    void windowCreated(const std::optional<WindowFacts>& facts, ProcessID pid, int retries);
    void appTerminated(ProcessID pid);
    void appHidden(ProcessID pid, bool hidden);
    void lookForMissed(ProcessID pid);
    void handle(WindowEvent event, const WindowHandle& handle, ProcessID pid);
    // The window system says the window is (or is no longer) full screen; also used by the Space
    // code for windows it finds full screen.
    void fullScreenChanged(ManagedWindow& window, bool fullScreen);
    void returnFromFullScreen(ManagedWindow& window);
    // Drops every trace of the window's id; its strip column is left to the caller.
    void forget(const ManagedWindow& window);

    static constexpr double discoveryTimeout = 1.5;
    static constexpr int connectAttempts = 20;
    static constexpr double connectRetryDelay = 0.25;
    static constexpr double factsRetryDelay = 0.3;
    static constexpr int busyWaits = 60;
    static constexpr double busyDelay = 1.0;
    static constexpr int createdRetries = 3;
    static constexpr double notStandardDelay = 0.15;
    static constexpr double lookOverInterval = 5.0;
    static constexpr double floatRecheckDelay = 0.5;

  private:
    // What to do with an answer about a new window: true when the app is too busy to describe it
    // and the read was put off for `busyDelay` (then `busy` counts the waits so far).
    bool waitForBusyApp(const std::optional<WindowFacts>& facts, const WindowHandle& handle, ProcessID pid,
                        int retries, int busy);
    void openingAnswered(std::uint64_t number, std::optional<WindowFacts> facts);
    // The windows found as an app is connected, in its turn: tracked and placed as new windows
    // (floating ones of a just launched app go to their places too).
    void placeLaunched(ProcessID pid, const std::vector<WindowFacts>& facts, bool launched,
                       const std::optional<AppInfo>& app = std::nullopt);
    void openingGone(const WindowHandle& handle);
    // Places the reported windows whose turn has come, oldest first.
    void placeOpenings();
    // A new window of `pid` took the focus as it opened: its app is in front now, or the app in
    // front opened a window after it that is still on its way (the focus went on to that one).
    bool openedInFront(ProcessID pid) const;
    void focusMovedToNewWindow();

    // The new record, or none when the window is not standard or already tracked.
    // `known`: the app as just looked up, else it is asked.
    std::shared_ptr<ManagedWindow> track(const WindowFacts& facts, ProcessID pid,
                                         const std::optional<AppInfo>& known = std::nullopt);

    // Window and app events.
    std::shared_ptr<ManagedWindow> managed(const WindowHandle& handle) const;
    void windowGone(const std::shared_ptr<ManagedWindow>& window);
    void setMinimized(const std::shared_ptr<ManagedWindow>& window, bool minimized);
    // The focus leaves a window that was minimized or hidden with its app.
    void letGoOfFocus(const ManagedWindow& window);
    // A window coming back from `from` (minimized, or hidden with its app) is classified afresh
    // from its facts; a tiled one with a strip to go to is handed to `rejoin` with that strip's
    // key (already the record's), one with nowhere to go floats.
    using Rejoin = std::function<void(WindowManager&, ManagedWindow&, const StripKey&)>;
    void comeBack(const std::shared_ptr<ManagedWindow>& window, ManagedWindow::State from, Rejoin rejoin);
    void titleChanged(const std::shared_ptr<ManagedWindow>& window);
    void moved(ManagedWindow& window, bool resized);
    void scheduleFullScreenCheck(ManagedWindow& window);
    void scheduleResizeCheck(ManagedWindow& window);
    bool keptItsOwnHeight(ManagedWindow& window, Rect frame);
    void resizedOnItsOwn(ManagedWindow& window, std::optional<Rect> frame, bool fullScreen);

    WindowManager& manager;
};

} // namespace varandel
