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
    WindowTracker::Found found;
    std::set<ProcessID> pending;
    bool finished = false;
    WindowTracker::Discovered completion;

    void finish() {
        if (finished) return;
        finished = true;
        auto done = std::move(completion);
        if (done) done(found);
    }
};

} // namespace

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

    auto answer = [weak, generation, run](ProcessID pid, std::optional<std::vector<WindowFacts>> facts) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation)) return;
        WindowTracker& tracker = self->tracker();
        run->pending.erase(pid);
        if (!facts) {
            if (!run->finished && run->pending.empty()) run->finish();
            tracker.observe(pid, 1, false);
            return;
        }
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
    manager.scheduler->after(discoveryTimeout, [run] { run->finish(); });
}

std::shared_ptr<ManagedWindow> WindowTracker::track(const WindowFacts& facts, ProcessID pid) {
    if (!facts.standard) return nullptr;
    if (manager.windows.count(facts.id)) return nullptr;
    auto app = manager.system->app(pid);
    std::string bundleID = app && app->bundleID ? *app->bundleID : ManagedWindow::fallbackBundleID(pid);
    std::string appName = app ? app->name : std::string();
    auto window =
        std::make_shared<ManagedWindow>(facts.id, pid, facts.handle, bundleID, appName, facts.title);
    window->seen = manager.scheduler->now();
    manager.windows[window->id] = window;
    manager.handles[window->handle] = window->id;
    if (manager.system->isConnected(pid)) manager.system->watch(window->handle, pid);
    if (facts.frame) {
        manager.animator->assume(window->id, *facts.frame);
        manager.writer->noteApplied(window->id, *facts.frame);
    }
    window->state = classify(*window, facts);
    if (window->state == ManagedWindow::State::tiled) {
        window->key = key(*window, facts);
        if (!window->key) window->state = ManagedWindow::State::floating;
    }
    EngineLog::windows()(
        [&] { return "tracking " + window->logName() + ": " + std::string(toString(window->state)); });
    return window;
}

void WindowTracker::adopt(const Found& found) {
    std::map<StripKey, Found> groups;
    for (const auto& window : found)
        if (window->key) groups[*window->key].push_back(window);
    for (auto& [stripKey, group] : groups) {
        Strip strip;
        if (auto it = manager.strips.find(stripKey); it != manager.strips.end()) strip = it->second;
        auto left = [this](const std::shared_ptr<ManagedWindow>& w) {
            auto frame = manager.animator->current(w->id);
            return frame ? frame->minX() : 0.0;
        };
        std::stable_sort(group.begin(), group.end(),
                         [&](const auto& a, const auto& b) { return left(a) < left(b); });
        for (const auto& window : group) {
            if (strip.contains(window->id)) continue;
            strip.insertWindow(window->id, manager.openingWidth(*window), strip.count(), false);
        }
        manager.strips[stripKey] = std::move(strip);
    }
    manager.session().restoreNewStrips();
}

void WindowTracker::observe(ProcessID pid, int attempt, bool launched) {
    if (!manager.running) return;
    auto app = manager.system->app(pid);
    if (!app || !app->isRegular) return;
    if (manager.system->isConnected(pid)) return;
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    manager.system->connect(pid, [weak, generation, pid, attempt,
                                  launched](std::optional<std::vector<WindowFacts>> facts) {
        auto self = weak.lock();
        if (!self || !self->isCurrentRun(generation)) return;
        WindowTracker& tracker = self->tracker();
        if (!facts) {
            if (attempt < connectAttempts) {
                self->scheduler->after(connectRetryDelay, [weak, generation, pid, attempt, launched] {
                    auto again = weak.lock();
                    if (!again || !again->isCurrentRun(generation)) return;
                    again->tracker().observe(pid, attempt + 1, launched);
                });
            }
            return;
        }
        const bool front = self->system->frontmostApp() == pid;
        std::vector<StripKey> keys;
        for (const auto& fact : *facts) {
            auto window = tracker.track(fact, pid);
            if (!window) continue;
            // Temporary: a launched app's floating window stays where it opened; remembered places
            // for floating windows are not applied yet.
            if (window->state == ManagedWindow::State::tiled && window->key) {
                StripKey remembered = *window->key;
                self->insertNew(*window, front);
                keys.push_back(remembered);
                keys.push_back(window->key.value_or(remembered));
            }
        }
        if (!keys.empty())
            self->relayout(keys, true,
                           front ? WindowManager::ScrollPolicy::reveal : WindowManager::ScrollPolicy::clamp,
                           true, false);
        if (front) self->focus().focusChanged(pid, false, false);
    });
}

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

ManagedWindow::State WindowTracker::classify(ManagedWindow& window, const WindowFacts& facts) {
    using State = ManagedWindow::State;
    if (facts.minimized) return State::minimized;
    if (facts.fullScreen) return State::fullscreen;
    if (auto app = manager.system->app(window.pid); app && app->isHidden) return State::hidden;
    if (window.manualFloat) return *window.manualFloat ? State::floating : State::tiled;
    if (manager.config.scratchpadApp && *manager.config.scratchpadApp == window.bundleID)
        return State::floating;
    if (const AppRule* rule = manager.config.rule(window.bundleID, window.title); rule && rule->float_)
        return State::floating;
    if (facts.fixedSize || facts.spaces.size() >= 2) return State::floating;
    std::optional<Size> size;
    if (facts.frame) size = facts.frame->size;
    if (manager.floatsForOwnSize(window, size, facts.onTop)) return State::floating;
    return State::tiled;
}

std::optional<StripKey> WindowTracker::key(const ManagedWindow&, const WindowFacts& facts) const {
    std::optional<Display> display;
    if (!facts.spaces.empty()) {
        for (const auto& d : manager.displays) {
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
    StripKey k{display->uuid, space, 0};
    k.level = manager.shownLevel(k);
    return k;
}

void WindowTracker::reclassify() {
    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [id, window] : manager.windows)
        if (window->state == ManagedWindow::State::tiled || window->state == ManagedWindow::State::floating)
            candidates.push_back(window);
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t generation = manager.generation;
    for (const auto& window : candidates) {
        std::weak_ptr<ManagedWindow> weakWindow = window;
        manager.system->facts(
            window->handle, window->pid, [weak, weakWindow, generation](std::optional<WindowFacts> facts) {
                auto self = weak.lock();
                auto record = weakWindow.lock();
                if (!self || !record || !facts || !self->isCurrentRun(generation)) return;
                auto it = self->windows.find(record->id);
                if (it == self->windows.end() || it->second != record) return;
                using State = ManagedWindow::State;
                if (record->state != State::tiled && record->state != State::floating) return;
                WindowTracker& tracker = self->tracker();
                bool shouldTile;
                auto keyDisplay = record->key ? self->display(record->key->display) : std::nullopt;
                if (record->key &&
                    std::find(self->config.disabledDisplays.begin(), self->config.disabledDisplays.end(),
                              record->key->display) != self->config.disabledDisplays.end())
                    shouldTile = false;
                else
                    shouldTile = tracker.classify(*record, *facts) == State::tiled;

                if (record->state == State::tiled && !shouldTile) {
                    auto left = self->removeFromStrip(*record);
                    record->state = State::floating;
                    self->animator->invalidate(record->id);
                    if (facts->frame) {
                        auto d = keyDisplay ? keyDisplay : self->displayFor(*facts->frame);
                        if (d) {
                            Rect fitted = Parking::fit(*facts->frame, d->visible);
                            if (fitted != *facts->frame)
                                self->system->setFrame(record->handle, record->pid, fitted);
                        }
                    }
                    if (left) self->relayout({*left}, true, WindowManager::ScrollPolicy::clamp, true, false);
                } else if (record->state == State::floating && shouldTile) {
                    auto k = tracker.key(*record, *facts);
                    if (!k) return;
                    record->key = *k;
                    record->state = State::tiled;
                    Strip strip;
                    if (auto s = self->strips.find(*k); s != self->strips.end()) strip = s->second;
                    if (!strip.contains(record->id))
                        strip.insertWindow(record->id, self->openingWidth(*record), std::nullopt, false);
                    self->strips[*k] = std::move(strip);
                    self->relayout({*k}, true, WindowManager::ScrollPolicy::clamp, true, false);
                }
            });
    }
}

void WindowTracker::recheckFloating(ManagedWindow&) {
    // Temporary: floating windows are not re-checked after they move or get focus; a window that
    // floats keeps floating until the settings change (reclassify) or the user tiles it.
}

void WindowTracker::discoverWindow(const WindowHandle&, ProcessID) {
    // Temporary: a window the tracker missed is not picked up when focus lands on it; it is found
    // at the next start of tiling.
}

void WindowTracker::lookForMissed(ProcessID) {
    // Temporary: an activated app is not searched for windows the tracker missed.
}

} // namespace varandel
