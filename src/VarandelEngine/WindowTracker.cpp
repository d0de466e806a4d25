/*
 * Turns what the window system reports about applications into tracked windows, and gets the tiled
 * ones into strips. Facts arrive asynchronously, so callbacks hold the manager weakly and compare
 * its run generation before they place anything. track() records and classifies a window and picks
 * its strip key; adopt() or insertInTurn() then puts it in a strip, and a relayout follows.
 * Windows reported while tiling runs wait in a queue of numbered openings, which keeps them in
 * report order even when their answers arrive in another order.
 */
#include "VarandelEngine/WindowTracker.h"

#include "VarandelCore/Parking.h"
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <set>
#include <string>

namespace varandel {

namespace {

// One discovery run: what every app's answer shares.
struct DiscoveryRun {
    // Holds tiled windows only, and only those from answers that came before the run finished.
    WindowTracker::Found found;
    // Apps still to answer; being a set, it counts an app listed twice once.
    std::set<ProcessID> pending;
    bool finished = false;
    WindowTracker::Discovered completion;

    // Both the last answer and the timeout may call this, so the flag lets only the first through.
    // It is set before the callback runs, so a nested call returns at once, and moving the
    // callback out releases whatever it captured as soon as it has run.
    void finish() {
        if (finished) return;
        finished = true;
        auto done = std::move(completion);
        if (done) done(found);
    }
};

} // namespace

// Asks all apps at once and calls the completion at most once: when the last one has answered or
// when discoveryTimeout passes, whichever is first. With three apps of which two answer in time,
// the completion gets the windows of those two and the third goes through the late branch below.
// An empty list completes before this returns; a run of tiling that ends first drops the
// completion uncalled.
void WindowTracker::discover(const std::vector<ProcessID>& pids, Discovered completion) {
    auto run = std::make_shared<DiscoveryRun>();
    run->completion = std::move(completion);
    if (pids.empty()) {
        run->finish();
        return;
    }
    run->pending.insert(pids.begin(), pids.end());

    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;

    // The run is captured by shared pointer, so it lives until the last answer and the timeout
    // have let go of it.
    auto answer = [weak, generation, run](ProcessID pid, std::optional<std::vector<WindowFacts>> facts) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation)) return;
        WindowTracker& tracker = self->tracker();
        // Removed before any branch, so a failed or ended app also counts as answered and cannot
        // hold the run until the timeout.
        run->pending.erase(pid);
        if (tracker.ended.count(pid)) {
            // It ended while it was asked: its windows went with it.
            self->system->disconnect(pid);
            if (!run->finished && run->pending.empty()) run->finish();
            return;
        }
        // No facts means the connection failed. The run is finished first if this was its last
        // app; then observe() goes on at attempt 1, since the connection just tried counts as
        // attempt 0.
        if (!facts) {
            if (!run->finished && run->pending.empty()) run->finish();
            tracker.observe(pid, 1, false);
            return;
        }
        // track() records floating windows as well; only the tiled ones are passed on, because
        // only they need a place in a strip.
        Found tiled;
        for (const auto& fact : *facts) {
            auto window = tracker.track(fact, pid);
            if (window && window->state == ManagedWindow::State::tiled) tiled.push_back(window);
        }
        if (run->finished) {
            // Late answers are placed on their own, after the first layout already ran.
            tracker.adopt(tiled);
            std::vector<StripKey> keys;
            for (const auto& window : tiled)
                if (window->key) keys.push_back(*window->key);
            if (!keys.empty()) self->relayout(keys, true, WindowManager::ScrollPolicy::clamp, true, false);
            return;
        }
        run->found.insert(run->found.end(), tiled.begin(), tiled.end());
        if (run->pending.empty()) run->finish();
    };

    // A connected app is asked for its list, and even an empty list is an answer. Only a new
    // connection can come back without facts, so only that path leads to retries.
    for (ProcessID pid : pids) {
        if (manager.system->isConnected(pid)) {
            manager.system->windows(
                pid, [answer, pid](std::vector<WindowFacts> facts) { answer(pid, std::move(facts)); });
        } else {
            manager.system->connect(pid, [answer, pid](std::optional<std::vector<WindowFacts>> facts) {
                answer(pid, std::move(facts));
            });
        }
    }
    manager.scheduler->after(discoveryTimeout, [run, weak, generation] {
        // A discovery that outlives its run of tiling hands nothing to anyone.
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation)) {
            // Marking the run finished and dropping the completion here makes sure no later call
            // can fire it, and releases what it captured.
            run->finished = true;
            run->completion = nullptr;
            return;
        }
        run->finish();
    });
}

// Records a new window and decides its state, but puts it in no strip: that is left to the caller.
// Null means there is nothing new to place, because the window is not standard, is already
// recorded or belongs to an ended app. Passing known app details spares asking the system for
// them.
std::shared_ptr<ManagedWindow> WindowTracker::track(const WindowFacts& facts, ProcessID pid,
                                                    const std::optional<AppInfo>& known) {
    if (!facts.standard) return nullptr;
    if (manager.windows.count(facts.id)) return nullptr;
    if (ended.count(pid)) return nullptr; // its windows went with it
    const std::optional<AppInfo> app = known ? known : manager.system->app(pid);
    std::string bundleID = app && app->bundleID ? *app->bundleID : ManagedWindow::fallbackBundleID(pid);
    std::string appName = app ? app->name : std::string();
    auto window =
        std::make_shared<ManagedWindow>(facts.id, pid, facts.handle, bundleID, appName, facts.title);
    window->seen = manager.scheduler->now();
    // The two maps go together: windows finds a record by its id, handles finds the id by its
    // handle. A window entered in just one of them could not be found the other way.
    manager.windows[window->id] = window;
    manager.handles[window->handle] = window->id;
    if (manager.system->isConnected(pid)) manager.system->watch(window->handle, pid);
    // Animator and writer start from the frame the window already has. adopt() later asks the
    // animator for positions, so this has to happen before windows are sorted into a strip.
    if (facts.frame) {
        manager.animator->assume(window->id, *facts.frame);
        manager.writer->noteApplied(window->id, *facts.frame);
    }
    window->state = classify(*window, facts, app);
    if (window->state == ManagedWindow::State::tiled) {
        // A tiled window leaves here with a strip key or not at all: when no display can take it,
        // it floats instead. Callers dereference the key relying on this.
        window->key = key(*window, facts);
        if (!window->key) window->state = ManagedWindow::State::floating;
    }
    EngineLog::windows()(
        [&] { return "tracking " + window->logName() + ": " + std::string(toString(window->state)); });
    manager.scratchpadWindowAppeared(*window);
    return window;
}

// Adds windows that were already open to their strips in the order they stand on screen, left to
// right. Windows of one strip found at x = 900, 0 and 450 are added as 0, 450, 900. Windows
// without a key are passed over, and no layout is done here.
void WindowTracker::adopt(const Found& found) {
    std::map<StripKey, Found> groups;
    for (const auto& window : found)
        if (window->key) groups[*window->key].push_back(window);
    for (auto& [stripKey, group] : groups) {
        // The strip is filled as a copy and stored back afterwards, so a key that has no strip yet
        // gets one the same way.
        Strip strip;
        if (auto it = manager.strips.find(stripKey); it != manager.strips.end()) strip = it->second;
        auto left = [this](const std::shared_ptr<ManagedWindow>& w) {
            auto frame = manager.animator->current(w->id);
            // A window whose position is unknown sorts as if it stood at 0.
            return frame ? frame->minX() : 0.0;
        };
        // The stable sort keeps windows with the same left edge in the order they were found.
        std::stable_sort(group.begin(), group.end(),
                         [&](const auto& a, const auto& b) { return left(a) < left(b); });
        for (const auto& window : group) {
            // Skipping windows the strip already holds makes it harmless to pass one twice. The
            // count is read anew for each insertion, so every window goes behind the one before
            // it.
            if (strip.contains(window->id)) continue;
            strip.insertWindow(window->id, manager.openingWidth(*window), strip.count(), false);
        }
        manager.strips[stripKey] = std::move(strip);
    }
    manager.session().restoreNewStrips();
}

// Connects to a regular app that is not connected yet and places the windows it answers with. A
// failed connection is tried again until attempt reaches connectAttempts: were that 3, a launch
// would be tried as attempts 0, 1, 2 and 3.
void WindowTracker::observe(ProcessID pid, int attempt, bool launched) {
    if (!manager.running) return;
    auto app = manager.system->app(pid);
    if (!app || !app->isRegular) return;
    if (manager.system->isConnected(pid)) return;
    // A launch takes its turn among the windows reported around it; retries do not hold anyone up.
    std::optional<std::uint64_t> number;
    if (launched && attempt == 0) {
        // The callback finds its opening again by this number, because the queue may have changed
        // by the time the answer comes. The app's details are kept with the turn and used when its
        // windows are tracked.
        number = nextOpening++;
        openings.push_back(
            Opening{*number, WindowHandle{}, pid, true, false, {}, manager.focus().requests, app});
    }
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    manager.system->connect(pid, [weak, generation, pid, attempt, launched,
                                  number](std::optional<std::vector<WindowFacts>> facts) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation)) return;
        WindowTracker& tracker = self->tracker();
        if (tracker.ended.count(pid)) {
            // It ended while it was being connected (its turn among the openings went with it):
            // nothing of it is tracked, and it is not watched.
            self->system->disconnect(pid);
            return;
        }
        // Nothing is found for a retry or an app that was not launched, as neither has a number,
        // nor for a turn that was removed in the meantime.
        auto queued = std::find_if(tracker.openings.begin(), tracker.openings.end(),
                                   [&](const Opening& o) { return number && o.number == *number; });
        if (!facts) {
            if (queued != tracker.openings.end()) {
                // The failed launch gives up its turn before the queue is run again; left at the
                // front unanswered, it would block every opening behind it.
                tracker.openings.erase(queued);
                tracker.placeOpenings();
            }
            if (attempt < connectAttempts) {
                self->scheduler->after(connectRetryDelay, [weak, generation, pid, attempt, launched] {
                    auto again = weak.lock();
                    if (!again || !again->isCurrentRun(generation)) return;
                    again->tracker().observe(pid, attempt + 1, launched);
                });
            }
            return;
        }
        if (queued != tracker.openings.end()) {
            // The facts are only stored here. They are placed once every opening ahead of this one
            // has been answered or removed, which may be at once.
            queued->answered = true;
            queued->facts = std::move(*facts);
            tracker.placeOpenings();
            return;
        }
        // Without a turn in the queue, the windows are placed right away.
        tracker.placeLaunched(pid, *facts, launched);
    });
}

// Tracks and places all windows of one newly connected app. Inside placeOpenings() it adds its
// strips and focus change to the shared batch; called on its own, it does the layout and the focus
// change itself.
void WindowTracker::placeLaunched(ProcessID pid, const std::vector<WindowFacts>& facts, bool launched,
                                  const std::optional<AppInfo>& app) {
    if (!manager.running) return;
    const bool front = openedInFront(pid);
    std::vector<StripKey> keys;
    for (const auto& fact : facts) {
        auto window = track(fact, pid, app);
        if (!window) continue;
        if (launched && window->state == ManagedWindow::State::floating)
            manager.openedFloating(*window, fact.frame);
        if (window->state == ManagedWindow::State::tiled && window->key) {
            // The key is copied first because inserting may change or clear it. Both the strip the
            // window was meant for and the one it ended up in are laid out.
            StripKey remembered = *window->key;
            insertInTurn(*window, front);
            keys.push_back(remembered);
            keys.push_back(window->key.value_or(remembered));
        }
    }
    if (front && !keys.empty()) focusMovedToNewWindow();
    if (placing) {
        placing->keys.insert(placing->keys.end(), keys.begin(), keys.end());
        placing->reveal = placing->reveal || (front && !keys.empty());
    } else if (!keys.empty()) {
        manager.relayout(keys, true,
                         front ? WindowManager::ScrollPolicy::reveal : WindowManager::ScrollPolicy::clamp,
                         true, false);
    }
    // The focus change comes after the layout, or is put off until after the batch's layout, so
    // the new windows already have their places when it is handled.
    if (!front) return;
    if (placing)
        placing->focusAfter.push_back(pid);
    else
        manager.focus().focusChanged(pid, false, false);
}

// Reads a window's facts, asking up to the given number of times, with factsRetryDelay between
// tries: 3 allows three questions, and 0 or 1 allows one. The callback runs only when facts
// arrive; when the tries run out or the window goes away, the caller hears nothing.
void WindowTracker::readFacts(const std::shared_ptr<ManagedWindow>& window, int attempts,
                              FactsCallback then) {
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    std::weak_ptr<ManagedWindow> weakWindow = window;
    const std::uint64_t generation = manager.generation;
    manager.system->facts(window->handle, window->pid,
                          [weak, weakWindow, generation, attempts, then](std::optional<WindowFacts> facts) {
                              auto self = weak.lock();
                              auto record = weakWindow.lock();
                              if (!self || !record || !self->isCurrentRun(generation)) return;
                              // A live record is not enough: it must still be the one stored under
                              // its id, or facts would be applied to a window that has been
                              // dropped or replaced.
                              auto it = self->windows.find(record->id);
                              if (it == self->windows.end() || it->second != record) return;
                              if (!facts) {
                                  if (attempts <= 1) {
                                      EngineLog::windows().error(record->logName() + " isn't answering");
                                      return;
                                  }
                                  self->scheduler->after(
                                      factsRetryDelay, [weak, weakWindow, generation, attempts, then] {
                                          auto again = weak.lock();
                                          auto w = weakWindow.lock();
                                          if (!again || !w || !again->isCurrentRun(generation)) return;
                                          again->tracker().readFacts(w, attempts - 1, then);
                                      });
                                  return;
                              }
                              then(*facts);
                          });
}

// Minimized and full-screen windows are decided before the app is looked up, as its details could
// not change the result.
ManagedWindow::State WindowTracker::classify(ManagedWindow& window, const WindowFacts& facts) {
    if (facts.minimized) return ManagedWindow::State::minimized;
    if (facts.fullScreen) return ManagedWindow::State::fullscreen;
    return classify(window, facts, manager.system->app(window.pid));
}

// The order of the checks is their priority. Minimized, full screen and hidden come first, since
// they describe where the window is now; then the manual choice, then the configuration, then the
// window's own traits. A window set by hand to tile stays tiled despite a float rule, but counts
// as minimized while it is minimized.
ManagedWindow::State WindowTracker::classify(ManagedWindow& window, const WindowFacts& facts,
                                             const std::optional<AppInfo>& app) {
    using State = ManagedWindow::State;
    if (facts.minimized) return State::minimized;
    if (facts.fullScreen) return State::fullscreen;
    if (app && app->isHidden) return State::hidden;
    // Three cases: unset goes on to the rules below, true floats, and false tiles even a window of
    // fixed size.
    if (window.manualFloat) return *window.manualFloat ? State::floating : State::tiled;
    if (manager.config.scratchpadApp && *manager.config.scratchpadApp == window.bundleID)
        return State::floating;
    if (const AppRule* rule = manager.config.rule(window.bundleID, window.title); rule && rule->float_)
        return State::floating;
    // A strip belongs to one space, so a window present on two or more has no single strip to
    // join.
    if (facts.fixedSize || facts.spaces.size() >= 2) return State::floating;
    std::optional<Size> size;
    if (facts.frame) size = facts.frame->size;
    if (manager.floatsForOwnSize(window, size, facts.onTop)) return State::floating;
    return State::tiled;
}

// Picks the display in steps: the one now showing the window's first space, the one its frame is
// on, the one under the pointer, then the first in the list. If the display picked is disabled the
// result is empty; the next step is not tried instead.
std::optional<StripKey> WindowTracker::key(const ManagedWindow&, const WindowFacts& facts) const {
    std::optional<Display> display;
    if (!facts.spaces.empty()) {
        for (const auto& d : manager.displays) {
            // Only the space a display is showing now can match. If two displays show spaces 4 and
            // 7, a window on 7 goes to the second; one on 5 matches neither and is located by its
            // frame, yet keeps space 5 in its key.
            auto it = manager.currentSpace.find(d.uuid);
            if (it != manager.currentSpace.end() && it->second == facts.spaces.front()) {
                display = d;
                break;
            }
        }
    }
    if (!display && facts.frame) display = manager.displayFor(*facts.frame);
    if (!display) display = manager.displayAt(manager.input->pointer());
    if (!display && !manager.displays.empty()) display = manager.displays.front();
    if (!display) return std::nullopt;
    if (manager.isDisabled(*display)) return std::nullopt;
    SpaceID space = facts.spaces.empty() ? manager.spaceOf(display->uuid) : facts.spaces.front();
    // The key is first built at level 0 because display and space are needed to look up which
    // level is shown.
    StripKey k{display->uuid, space, 0};
    k.level = manager.shownLevel(k);
    return k;
}

namespace {

// Moves one window between tiled and floating as its fresh facts say.
void settleClassification(WindowManager& wm, const std::shared_ptr<ManagedWindow>& record,
                          const WindowFacts& facts) {
    using State = ManagedWindow::State;
    // Hidden, minimized and full-screen records are left as they are; only the choice between
    // tiled and floating is made here.
    if (record->state != State::tiled && record->state != State::floating) return;
    WindowTracker& tracker = wm.tracker();
    const bool onUntiledDisplay =
        record->key && std::find(wm.config.disabledDisplays.begin(), wm.config.disabledDisplays.end(),
                                 record->key->display) != wm.config.disabledDisplays.end();
    const bool shouldTile = !onUntiledDisplay && tracker.classify(*record, facts) == State::tiled;

    if (record->state == State::tiled && !shouldTile) {
        // The window leaves its strip before its state changes, and the strip it left, if there
        // was one, is laid out again at the end to close the gap.
        const auto left = wm.removeFromStrip(*record);
        record->state = State::floating;
        wm.animator->invalidate(record->id);
        // A window in full screen or in the Dock is the system's to place: a frame written now
        // would pull it back out.
        if (facts.frame && facts.frame->isFinite() && !facts.fullScreen && !facts.minimized) {
            // The display of the window's strip is preferred; the frame decides only if that
            // display can no longer be found.
            std::optional<Display> d = record->key ? wm.display(record->key->display) : std::nullopt;
            if (!d) d = wm.displayFor(*facts.frame);
            if (d && !d->visible.isEmpty()) {
                const Rect fitted = Parking::fit(*facts.frame, d->visible);
                // Written only when fitting changed the frame, so a window already inside the
                // visible area is not touched.
                if (fitted != *facts.frame) wm.system->setFrame(record->handle, record->pid, fitted);
            }
        }
        if (left) wm.relayout({*left}, true, WindowManager::ScrollPolicy::clamp, true, false);
    } else if (record->state == State::floating && shouldTile) {
        // The key is worked out afresh, as the window may have moved to another display while
        // floating. Without a key it stays floating and nothing is changed.
        const auto key = tracker.key(*record, facts);
        if (!key) return;
        record->key = *key;
        record->state = State::tiled;
        Strip strip;
        if (auto it = wm.strips.find(*key); it != wm.strips.end()) strip = it->second;
        if (!strip.contains(record->id))
            strip.insertWindow(record->id, wm.openingWidth(*record), std::nullopt, false);
        wm.strips[*key] = std::move(strip);
        wm.relayout({*key}, true, WindowManager::ScrollPolicy::clamp, true, false);
    }
}

// How log lines name an app a window belongs to.
std::string appLabel(WindowSystem& system, ProcessID pid) {
    if (auto app = system.app(pid)) return app->name;
    return "pid " + std::to_string(pid);
}

} // namespace

void WindowTracker::reclassify() {
    // The windows are collected first, so a change to the manager's map while they are being asked
    // cannot upset the loop.
    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [id, window] : manager.windows)
        if (window->state == ManagedWindow::State::tiled || window->state == ManagedWindow::State::floating)
            candidates.push_back(window);
    for (const auto& window : candidates)
        reclassify(*window);
}

// Asks for fresh facts and settles the window when they arrive; if none come, it stays as it is.
// The lookup makes sure the reference is the tracked record and supplies the shared pointer that
// the weak one is made from.
void WindowTracker::reclassify(ManagedWindow& window) {
    auto it = manager.windows.find(window.id);
    if (it == manager.windows.end() || it->second.get() != &window) return;
    if (window.state != ManagedWindow::State::tiled && window.state != ManagedWindow::State::floating) return;
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    std::weak_ptr<ManagedWindow> weakWindow = it->second;
    const std::uint64_t generation = manager.generation;
    manager.system->facts(window.handle, window.pid,
                          [weak, weakWindow, generation](std::optional<WindowFacts> facts) {
                              auto self = weak.lock();
                              auto record = weakWindow.lock();
                              if (!self || !record || !facts || !self->isCurrentRun(generation)) return;
                              if (!self->tracks(*record)) return;
                              settleClassification(*self, record, *facts);
                          });
}

// Looks at a floating window again after floatRecheckDelay, in case what made it float has passed.
// Windows floated by hand, by a rule or as the scratchpad app are left out, since new facts would
// not change those reasons.
void WindowTracker::recheckFloating(ManagedWindow& window) {
    if (window.state != ManagedWindow::State::floating || window.manualFloat.value_or(false)) return;
    if (manager.config.scratchpadApp && *manager.config.scratchpadApp == window.bundleID) return;
    if (manager.floatsByRule(window)) return;
    auto it = manager.windows.find(window.id);
    if (it == manager.windows.end() || it->second.get() != &window) return;
    if (!floatChecks.insert(window.id).second) return; // one re-check per window at a time
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    std::weak_ptr<ManagedWindow> weakWindow = it->second;
    const std::uint64_t generation = manager.generation;
    const WindowID id = window.id;
    manager.scheduler->after(floatRecheckDelay, [weak, weakWindow, generation, id] {
        auto self = weak.lock();
        if (!self) return;
        WindowTracker& tracker = self->tracker();
        // Cleared before any return below, or the window could never be checked again. It also has
        // to precede the repeated call for a held button, which would otherwise be turned away as
        // a duplicate.
        tracker.floatChecks.erase(id);
        auto record = weakWindow.lock();
        if (!record || !self->isCurrentRun(generation) || !self->tracks(*record)) return;
        if (record->state != ManagedWindow::State::floating) return;
        // Still being moved: look again once it is let go.
        if (self->input->pressedButtons() & 1) {
            tracker.recheckFloating(*record);
            return;
        }
        tracker.reclassify(*record);
    });
}

void WindowTracker::discoverWindow(const WindowHandle& handle, ProcessID pid) {
    // A window reported created is placed in its turn; finding it some other way (its focus
    // reported first, say) must not place it ahead of the windows opened before it.
    if (isOpening(handle, pid)) return;
    windowCreated(handle, pid, 0, 0);
}

// Returns true when it has taken over and will read the window again, in which case the caller
// must stop. It returns false when facts are there, when busyWaits is used up or when the app is
// not connected.
bool WindowTracker::waitForBusyApp(const std::optional<WindowFacts>& facts, const WindowHandle& handle,
                                   ProcessID pid, int retries, int busy) {
    if (facts || busy >= busyWaits || !manager.system->isConnected(pid)) return false;
    // The app made a window but is too busy to describe it: wait for it.
    if (busy == 0)
        EngineLog::windows()(
            [&] { return appLabel(*manager.system, pid) + " made a window but doesn't answer yet"; });
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    // The entry works as a ticket for the later read: if it has been removed when the delay ends,
    // the read is dropped.
    readAgain.insert(handle);
    manager.scheduler->after(busyDelay, [weak, generation, handle, pid, retries, busy] {
        auto again = weak.lock();
        if (!again || !again->isCurrentRun(generation)) return;
        if (!again->tracker().readAgain.erase(handle)) return; // gone meanwhile
        // Only the busy count goes up. The retries kept for windows not yet described as standard
        // are not spent on waiting.
        again->tracker().windowCreated(handle, pid, retries, busy + 1);
    });
    return true;
}

// Asks for the facts and passes them to the overload that places the window, unless the app is
// busy and a later read was arranged. Facts still missing then are ignored by that overload.
void WindowTracker::windowCreated(const WindowHandle& handle, ProcessID pid, int retries, int busy) {
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    manager.system->facts(handle, pid,
                          [weak, generation, handle, pid, retries, busy](std::optional<WindowFacts> facts) {
                              auto self = weak.lock();
                              if (!self || !self->isCurrentRun(generation)) return;
                              if (self->tracker().waitForBusyApp(facts, handle, pid, retries, busy)) return;
                              self->tracker().windowCreated(facts, pid, retries);
                          });
}

// Takes a number before asking, so the turn follows the order of reports and not of answers. If
// windows 7 and 8 are reported and 8 answers first, 8 waits; once 7 answers, both are placed, 7
// ahead of 8. The count of focus requests is noted as well, for focusMovedToNewWindow().
void WindowTracker::windowReported(const WindowHandle& handle, ProcessID pid) {
    if (!manager.running) return;
    const std::uint64_t number = nextOpening++;
    openings.push_back(
        Opening{number, handle, pid, false, false, {}, manager.focus().requests, std::nullopt});
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    manager.system->facts(handle, pid, [weak, generation, number](std::optional<WindowFacts> facts) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation)) return;
        self->tracker().openingAnswered(number, std::move(facts));
    });
}

bool WindowTracker::isOpening(const WindowHandle& handle, ProcessID pid) const {
    return std::any_of(openings.begin(), openings.end(), [&](const Opening& o) {
        if (o.pid == pid && o.launch) return true; // its windows come with the connection
        if (o.handle == handle) return true;
        return std::any_of(o.facts.begin(), o.facts.end(),
                           [&](const WindowFacts& f) { return f.handle == handle; });
    });
}

void WindowTracker::openingAnswered(std::uint64_t number, std::optional<WindowFacts> facts) {
    auto it =
        std::find_if(openings.begin(), openings.end(), [&](const Opening& o) { return o.number == number; });
    if (it == openings.end()) return; // gone meanwhile, or tiling stopped
    // Copied out because erasing the opening below makes the iterator invalid.
    const WindowHandle handle = it->handle;
    const ProcessID pid = it->pid;
    if (!facts && manager.system->isConnected(pid)) {
        // A busy app is waited for on its own: the windows opened after it do not wait a second.
        openings.erase(it);
        waitForBusyApp(facts, handle, pid, createdRetries, 0);
        placeOpenings();
        return;
    }
    // Without facts from an app that is no longer connected, the turn is marked answered but stays
    // empty; placeOpenings() then drops it and the queue moves on.
    it->answered = true;
    if (facts) it->facts.push_back(std::move(*facts));
    placeOpenings();
}

// Launch entries are kept, since they stand for an app and carry no window handle of their own.
// The queue is run again only if something was removed, because that opening may have been the one
// holding up the rest.
void WindowTracker::openingGone(const WindowHandle& handle) {
    const auto before = openings.size();
    std::erase_if(openings, [&](const Opening& o) { return !o.launch && o.handle == handle; });
    if (openings.size() != before) placeOpenings();
}

// Works from the front and stops at the first opening without an answer. While a batch is open a
// nested call returns at once; the loop already running picks up whatever has become ready.
void WindowTracker::placeOpenings() {
    if (placing || openings.empty() || !openings.front().answered) return;
    // Every window whose turn has come joins its strip, in turn; then one layout for them all,
    // rather than one per window, so a burst is placed in one go.
    placing.emplace();
    while (!openings.empty() && openings.front().answered) {
        // Taken off the queue before it is placed, so openedInFront() sees only the openings still
        // waiting behind it.
        Opening next = std::move(openings.front());
        openings.pop_front();
        placingReportsBefore = next.focusReports;
        if (next.launch)
            placeLaunched(next.pid, next.facts, true, next.app);
        else if (!next.facts.empty())
            windowCreated(std::optional<WindowFacts>(next.facts.front()), next.pid, createdRetries);
    }
    placingReportsBefore.reset();
    // The batch is closed before the layout, so a window placed as a result of the layout gets its
    // own and is not added to a list that has already been taken.
    const Placing done = std::move(*placing);
    placing.reset();
    if (!manager.running) return;
    if (!done.keys.empty()) {
        manager.relayout(done.keys, true,
                         done.reveal ? WindowManager::ScrollPolicy::reveal
                                     : WindowManager::ScrollPolicy::clamp,
                         true, false);
        // Each placed window overwrites this, so only the strip of the last one is shown, not one
        // after another.
        if (done.shown) manager.overlays->showStrip(*done.shown, false);
    }
    // Running is checked for each app, since handling one focus change may stop tiling.
    for (ProcessID pid : done.focusAfter)
        if (manager.running) manager.focus().focusChanged(pid, false, false);
}

// The window must have a key. If another was placed in the same strip no longer than
// quickSuccession ago, its id is passed on so the new one can follow it: were the limit 0.5, a
// window at 10.3 would follow one placed at 10.0, while one at 10.6 would not.
void WindowTracker::insertInTurn(ManagedWindow& window, bool front) {
    const double now = manager.scheduler->now();
    std::optional<WindowID> after;
    if (auto it = lastPlaced.find(*window.key);
        it != lastPlaced.end() && now - it->second.at <= quickSuccession)
        after = it->second.id;
    manager.insertNew(window, front, after);
    // Recorded under the key the window has after insertion, which may differ from the one looked
    // up above.
    if (window.key) lastPlaced[*window.key] = Placed{window.id, now};
}

void WindowTracker::focusMovedToNewWindow() {
    // A new window took the focus as it opened: answers to focus questions asked before it was
    // reported describe an older state and must not pull the focus back to where it was. Those
    // asked since (its own focus report among them) still count.
    if (!placingReportsBefore) return;
    FocusController& focus = manager.focus();
    // Taking the larger value keeps the mark from going back: with 15 noted at the report, 12
    // rises to 15 but 18 stays 18.
    focus.applied = std::max(focus.applied, *placingReportsBefore);
}

// Tells whether a new window had the focus as it opened, even if another app has come to the front
// since. If P and then Q open a window and Q is in front when P's turn comes, Q's waiting opening
// shows that it came later, so P's window counts as opened in front.
bool WindowTracker::openedInFront(ProcessID pid) const {
    const std::optional<ProcessID> front = manager.system->frontmostApp();
    if (!front) return false;
    if (*front == pid) return true;
    if (std::any_of(openings.begin(), openings.end(), [&](const Opening& o) { return o.pid == *front; }))
        return true;
    // The app in front has no window here yet: the focus is on a window newer than this one, still
    // on its way (its report may not even have come), so this one had it as it opened.
    return std::none_of(manager.windows.begin(), manager.windows.end(),
                        [&](const auto& entry) { return entry.second->pid == *front; });
}

// Places one window from its facts, or arranges to read it again if it is not standard yet.
// Missing facts, a window already recorded and a stopped manager all end here without effect, so a
// window reported by two routes is placed once.
void WindowTracker::windowCreated(const std::optional<WindowFacts>& facts, ProcessID pid, int retries) {
    if (!manager.running || !facts || manager.windows.count(facts->id)) return;
    if (facts->standard) {
        auto window = track(*facts, pid);
        if (window && window->state == ManagedWindow::State::tiled && window->key) {
            const bool front = openedInFront(pid);
            const StripKey remembered = *window->key;
            insertInTurn(*window, front);
            const StripKey after = window->key.value_or(remembered);
            if (front) focusMovedToNewWindow();
            if (placing) {
                // Laid out with the others whose turn came with it.
                placing->keys.insert(placing->keys.end(), {remembered, after});
                placing->reveal = placing->reveal || front;
                placing->shown = after;
                return;
            }
            manager.relayout({remembered, after}, true,
                             front ? WindowManager::ScrollPolicy::reveal : WindowManager::ScrollPolicy::clamp,
                             true, false);
            manager.overlays->showStrip(after, false);
            return;
        }
        // Looked up in the map because track() may have returned null, for example when the app
        // has ended; then only the overlays are refreshed.
        if (auto it = manager.windows.find(facts->id);
            it != manager.windows.end() && it->second->state == ManagedWindow::State::floating)
            manager.openedFloating(*it->second, facts->frame);
        manager.overlays->refresh();
        return;
    }
    // Some apps describe a new window as standard only a moment after creating it.
    if (retries > 0 && facts->isWindow) {
        std::weak_ptr<WindowManager> weak = manager.weak_from_this();
        const std::uint64_t generation = manager.generation;
        const WindowHandle handle = facts->handle;
        readAgain.insert(handle);
        manager.scheduler->after(notStandardDelay, [weak, generation, handle, pid, retries] {
            auto self = weak.lock();
            if (!self || !self->isCurrentRun(generation)) return;
            if (!self->tracker().readAgain.erase(handle)) return; // gone meanwhile
            // Each further read uses up one retry, so 2 allows two more reads before the window is
            // dropped. The busy count starts again at 0 for each.
            self->tracker().windowCreated(handle, pid, retries - 1, 0);
        });
    }
}

// Asks a connected app for its full list and places standard windows that are neither recorded nor
// waiting for their turn. An app is asked again only when more than lookOverInterval has passed
// since the last time.
void WindowTracker::lookForMissed(ProcessID pid) {
    const double now = manager.scheduler->now();
    if (!manager.running || !manager.system->isConnected(pid)) return;
    if (auto it = lookedOver.find(pid); it != lookedOver.end() && !(now - it->second > lookOverInterval))
        return;
    // Noted before the question is sent, so calls made while the answer is on its way do not ask
    // again.
    lookedOver[pid] = now;
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    manager.system->windows(pid, [weak, generation, pid](std::vector<WindowFacts> all) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation) || self->tracker().ended.count(pid)) return;
        std::vector<WindowFacts> missed;
        for (auto& facts : all)
            if (facts.standard && !self->windows.count(facts.id) &&
                !self->tracker().isOpening(facts.handle, pid))
                missed.push_back(std::move(facts));
        if (missed.empty()) return;
        EngineLog::windows()([&] {
            return appLabel(*self->system, pid) + " has " + std::to_string(missed.size()) +
                   " window(s) Varandel wasn't told about";
        });
        // No retries are needed, because only windows already described as standard are in the
        // list.
        for (const auto& facts : missed)
            self->tracker().windowCreated(std::optional<WindowFacts>(facts), pid, 0);
    });
}

} // namespace varandel
