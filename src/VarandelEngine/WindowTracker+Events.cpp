#include "VarandelEngine/WindowTracker.h"

#include "VarandelCore/Layout.h"
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

namespace {

using State = ManagedWindow::State;
using Policy = WindowManager::ScrollPolicy;

// How long ago a size the engine wrote still explains a resize report.
constexpr double ownWriteForMark = 0.6;
constexpr double ownWriteForFullScreen = 0.3;
constexpr double ownWriteForResizeCheck = 0.6;
// Delays that let the engine's own writes and the user's drags settle before a check reads.
constexpr double resizeCheckDelay = 0.2;
constexpr double keptHeightConfirmDelay = 0.25;
constexpr double fullScreenReturnDelay = 0.7;
constexpr double closedFocusDelay = 0.05;
// Points.
constexpr double slotWidthTolerance = 6;
constexpr double heightShortfall = 8;
constexpr double knownHeightTolerance = 2;
constexpr double confirmTolerance = 2;
constexpr double selfResizeTolerance = 6;
// Of the slot's height: a window this much shorter is not kept in a column at all.
constexpr double floatShare = 0.75;
// Title rules can still move a window only this long after it was first seen.
constexpr double titleRulesWindow = 5;
constexpr int comeBackAttempts = 3;

// Whole points for log lines, the fraction dropped; anything not finite is shown as such.
std::string whole(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return "?";
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

// What a delayed step or an answer needs to find its way back: the manager, the run of tiling it
// belongs to and the very record it is about (ids are reused, records are not).
struct Later {
    std::weak_ptr<WindowManager> manager;
    std::uint64_t run = 0;
    std::weak_ptr<ManagedWindow> window;

    struct Found {
        std::shared_ptr<WindowManager> manager;
        std::shared_ptr<ManagedWindow> window;
        explicit operator bool() const { return manager && window; }
    };

    static Later of(WindowManager& manager, const std::shared_ptr<ManagedWindow>& window) {
        return {manager.weak_from_this(), manager.generation, window};
    }
    // Both, only while tiling still runs in the same run and the manager still tracks the record.
    Found resolve() const {
        auto m = manager.lock();
        auto w = window.lock();
        if (!m || !w || !m->isCurrentRun(run)) return {};
        auto it = m->windows.find(w->id);
        if (it == m->windows.end() || it->second != w) return {};
        return {m, w};
    }
};

bool isTracked(const WindowManager& manager, const ManagedWindow& window) {
    auto it = manager.windows.find(window.id);
    return it != manager.windows.end() && it->second.get() == &window;
}

std::shared_ptr<ManagedWindow> recordOf(const WindowManager& manager, const ManagedWindow& window) {
    auto it = manager.windows.find(window.id);
    if (it == manager.windows.end() || it->second.get() != &window) return nullptr;
    return it->second;
}

} // namespace

// ---- Routing ----------------------------------------------------------------------------------

std::shared_ptr<ManagedWindow> WindowTracker::managed(const WindowHandle& handle) const {
    auto h = manager.handles.find(handle);
    if (h == manager.handles.end()) return nullptr;
    auto w = manager.windows.find(h->second);
    return w == manager.windows.end() ? nullptr : w->second;
}

void WindowTracker::handle(WindowEvent event, const WindowHandle& handle, ProcessID pid) {
    if (event == WindowEvent::created) {
        windowReported(handle, pid);
        return;
    }
    // A window closed before its facts came: the windows reported after it need not wait for it,
    // and a window given its number next is another window.
    if (event == WindowEvent::destroyed) {
        openingGone(handle);
        readAgain.erase(handle);
    }
    if (event == WindowEvent::focusChanged) {
        manager.focus().focusChanged(pid, false, true);
        return;
    }
    std::shared_ptr<ManagedWindow> window = managed(handle);
    if (!window) return;
    switch (event) {
    case WindowEvent::destroyed:
        windowGone(window);
        break;
    case WindowEvent::minimized:
        setMinimized(window, true);
        break;
    case WindowEvent::restored:
        setMinimized(window, false);
        break;
    case WindowEvent::moved:
        if (window->state == State::floating) {
            manager.floatingWindowMoved(*window);
            recheckFloating(*window);
        }
        manager.drag().windowMoved(*window, false);
        break;
    case WindowEvent::resized:
        moved(*window, true);
        break;
    case WindowEvent::titleChanged:
        titleChanged(window);
        break;
    case WindowEvent::created:
    case WindowEvent::focusChanged:
        break;
    }
}

// ---- Closed windows and forgetting --------------------------------------------------------------

void WindowTracker::windowGone(const std::shared_ptr<ManagedWindow>& window) {
    bool focusedOfActive = false;
    if (window->state == State::tiled && window->key && manager.activeKey == window->key) {
        auto it = manager.strips.find(*window->key);
        focusedOfActive = it != manager.strips.end() && it->second.focusedWindow() == window->id;
    }
    forget(*window);
    EngineLog::windows()([&] { return window->logName() + " closed"; });
    if (manager.focusedID() == window->id) manager.setFocusedID(std::nullopt);

    std::optional<StripKey> left;
    if (window->state == State::tiled) left = manager.removeFromStrip(*window);
    if (!left) {
        manager.overlays->refresh();
        return;
    }
    const StripKey key = *left;
    manager.stripLostWindows(key);
    manager.relayout({key}, true, Policy::reveal, true, false);
    manager.overlays->showStrip(key, false);
    if (!focusedOfActive) return;
    auto strip = manager.strips.find(key);
    if (strip == manager.strips.end()) return;
    const std::optional<WindowID> next = strip->second.focusedWindow();
    if (!next) return;
    std::weak_ptr<WindowManager> weak = manager.weak_from_this();
    const std::uint64_t run = manager.generation;
    manager.scheduler->after(closedFocusDelay, [weak, run, id = *next] {
        auto self = weak.lock();
        if (self && self->isCurrentRun(run)) self->focus().request(id, false);
    });
}

void WindowTracker::forget(const ManagedWindow& window) {
    const WindowID id = window.id;
    if (auto it = manager.windows.find(id); it != manager.windows.end() && it->second.get() == &window)
        manager.windows.erase(it);
    if (auto h = manager.handles.find(window.handle); h != manager.handles.end() && h->second == id)
        manager.handles.erase(h);
    manager.minWidths.erase(id);
    manager.ownHeights.erase(id);
    manager.animator->invalidate(id);
    manager.writer->forgetWindow(id);

    // The window server hands a closed window's number to a later window. Nothing kept under the
    // number may pass to it: not a frame to restore, not a mark, not a place in the history, and
    // certainly not focus.
    manager.resizingOnItsOwn.erase(id);
    manager.floatsBeforeFilling.erase(id);
    manager.floatMoveChecks.erase(id);
    auto& history = manager.focusHistory;
    for (int i = static_cast<int>(history.size()) - 1; i >= 0; --i) {
        if (history[static_cast<std::size_t>(i)] != id) continue;
        history.erase(history.begin() + i);
        // A walk through the history stays on the window it had reached.
        if (manager.historyWalk && i < *manager.historyWalk) --*manager.historyWalk;
    }
    if (manager.focusedID() == id) manager.setFocusedID(std::nullopt);
    if (manager.focus().heldBack == id) manager.focus().heldBack.reset();
}

// ---- Minimized and restored -------------------------------------------------------------------

void WindowTracker::letGoOfFocus(const ManagedWindow& window) {
    // A minimized window, or one of a hidden app, holds no focus. The system usually reports the window
    // it focuses instead; when it has none to focus it reports nothing, and the focus must not be
    // left on a window nobody sees.
    if (manager.focusedID() != window.id) return;
    manager.setFocusedID(std::nullopt);
    manager.overlays->refresh();
}

void WindowTracker::setMinimized(const std::shared_ptr<ManagedWindow>& window, bool minimized) {
    if (minimized) {
        const State before = window->state;
        manager.rememberSlot(*window);
        window->state = State::minimized;
        manager.animator->invalidate(window->id);
        EngineLog::windows()([&] { return window->logName() + " minimized"; });
        letGoOfFocus(*window);
        if (before != State::tiled) return;
        if (auto key = manager.removeFromStrip(*window)) {
            manager.stripLostWindows(*key);
            manager.relayout({*key}, true, Policy::reveal, true, false);
        }
        return;
    }

    if (window->state != State::minimized) return;
    comeBack(window, State::minimized, [](WindowManager& m, ManagedWindow& record, const StripKey& key) {
        EngineLog::windows()([&] { return record.logName() + " back from the Dock"; });
        m.insertAtSlot(record, true);
        m.relayout({key}, true, Policy::reveal, true, false);
    });
}

void WindowTracker::comeBack(const std::shared_ptr<ManagedWindow>& window, State from, Rejoin rejoin) {
    const Later later = Later::of(manager, window);
    readFacts(window, comeBackAttempts, [later, from, rejoin = std::move(rejoin)](const WindowFacts& facts) {
        auto found = later.resolve();
        if (!found) return;
        WindowManager& m = *found.manager;
        ManagedWindow& record = *found.window;
        if (record.state != from) return;
        WindowTracker& tracker = m.tracker();
        record.state = tracker.classify(record, facts);
        if (record.state != State::tiled) return;
        // Back to the strip it left while that strip is still the one shown; otherwise to the
        // strip shown where the window is now.
        std::optional<StripKey> key =
            record.key && m.isActive(*record.key) ? record.key : tracker.key(record, facts);
        if (!key) {
            record.state = State::floating;
            return;
        }
        record.key = key;
        rejoin(m, record, *key);
    });
}

// ---- Titles -----------------------------------------------------------------------------------

void WindowTracker::titleChanged(const std::shared_ptr<ManagedWindow>& window) {
    const Later later = Later::of(manager, window);
    manager.system->title(window->handle, window->pid, [later](std::optional<std::string> title) {
        auto found = later.resolve();
        if (!found || !title) return;
        WindowManager& m = *found.manager;
        ManagedWindow& record = *found.window;
        if (*title == record.title) return;
        record.title = std::move(*title);
        m.overlays->refresh();
        // Title rules decide where a window goes when it opens, while its app is still settling on
        // a title; later renames leave the window where the user has it.
        if (m.config.hasTitleRules(record.bundleID) && m.scheduler->now() - record.seen < titleRulesWindow)
            m.tracker().reclassify(record);
    });
}

// ---- Apps hidden, shown and quit ----------------------------------------------------------------

void WindowTracker::appHidden(ProcessID pid, bool hidden) {
    if (hidden) {
        std::vector<StripKey> keys;
        for (const auto& [id, window] : manager.windows) {
            if (window->pid != pid || window->state != State::tiled) continue;
            if (window->key) {
                auto it = manager.strips.find(*window->key);
                if (it != manager.strips.end() && it->second.remove(id)) {
                    keys.push_back(*window->key);
                    manager.stripLostWindows(*window->key);
                }
            }
            window->state = State::hidden;
            manager.animator->invalidate(id);
            letGoOfFocus(*window);
        }
        if (!keys.empty()) manager.relayout(keys, true, Policy::reveal, true, false);
        return;
    }

    std::vector<std::shared_ptr<ManagedWindow>> back;
    for (const auto& [id, window] : manager.windows)
        if (window->pid == pid && window->state == State::hidden) back.push_back(window);
    for (const auto& window : back) {
        comeBack(window, State::hidden, [](WindowManager& m, ManagedWindow& record, const StripKey& key) {
            // Unlike a window back from the Dock, it rejoins beside the focus without taking it:
            // the whole app came back, not one window the user asked for.
            Strip strip;
            if (auto it = m.strips.find(key); it != m.strips.end()) strip = it->second;
            if (!strip.contains(record.id))
                strip.insertWindow(record.id, m.openingWidth(record), std::nullopt, false);
            m.strips[key] = std::move(strip);
            m.relayout({key}, true, Policy::reveal, true, false);
        });
    }
}

void WindowTracker::appTerminated(ProcessID pid) {
    lookedOver.erase(pid);
    manager.system->disconnect(pid);
    manager.writer->forget(pid);
    ended.insert(pid);
    // Its windows still waiting for their facts or their turn went with it; the windows opened
    // after them need not wait for answers that describe nothing.
    const std::size_t waiting = openings.size();
    std::erase_if(openings, [&](const Opening& o) { return o.pid == pid; });

    std::vector<std::shared_ptr<ManagedWindow>> gone;
    for (const auto& [id, window] : manager.windows)
        if (window->pid == pid) gone.push_back(window);
    if (!gone.empty()) {
        EngineLog::windows()([&] {
            return gone.front()->appName + " quit: " + std::to_string(gone.size()) + " window(s) gone";
        });
        std::vector<StripKey> keys;
        for (const auto& window : gone) {
            forget(*window);
            if (window->state != State::tiled || !window->key) continue;
            auto it = manager.strips.find(*window->key);
            if (it != manager.strips.end() && it->second.remove(window->id)) keys.push_back(*window->key);
        }
        for (const auto& key : keys)
            manager.stripLostWindows(key);
        if (!keys.empty()) manager.relayout(keys, true, Policy::reveal, true, false);
    }
    if (openings.size() != waiting) placeOpenings();
}

// ---- Resizes ----------------------------------------------------------------------------------

void WindowTracker::moved(ManagedWindow& window, bool resized) {
    if (!resized) {
        manager.drag().windowMoved(window, false);
        return;
    }
    const DragController& drag = manager.drag();
    const bool dragged = drag.drag && drag.drag->id == window.id;
    const bool held = (manager.input->pressedButtons() & 1) != 0;

    if (window.state == State::tiled && !dragged && !held &&
        !manager.writer->resizedRecently(window.id, ownWriteForMark))
        manager.noteResizingOnItsOwn(window.id);
    if ((window.state == State::tiled || window.state == State::fullscreen) && !dragged) {
        if (window.state == State::fullscreen ||
            !manager.writer->resizedRecently(window.id, ownWriteForFullScreen))
            scheduleFullScreenCheck(window);
        if (window.state == State::tiled && !held) scheduleResizeCheck(window);
    }
    if (window.state == State::floating) {
        manager.floatingWindowMoved(window);
        recheckFloating(window);
    }
    manager.drag().windowMoved(window, true);
}

// ---- Full screen ------------------------------------------------------------------------------

void WindowTracker::scheduleFullScreenCheck(ManagedWindow& window) {
    auto record = recordOf(manager, window);
    if (!record) return;
    if (!fullScreenChecks.insert(window.id).second) return;
    const Later later = Later::of(manager, record);
    const WindowID id = window.id;
    manager.system->isFullScreen(window.handle, window.pid, [later, id](bool fullScreen) {
        auto self = later.manager.lock();
        // A stop emptied the checks; a later run keeps its own.
        if (!self || !self->isCurrentRun(later.run)) return;
        self->tracker().fullScreenChecks.erase(id);
        if (auto record = later.window.lock()) self->tracker().fullScreenChanged(*record, fullScreen);
    });
}

void WindowTracker::fullScreenChanged(ManagedWindow& window, bool fullScreen) {
    if (!manager.running || !isTracked(manager, window)) return;
    if (fullScreen) {
        if (window.state != State::tiled) return;
        EngineLog::windows()([&] { return window.logName() + " went full screen"; });
        manager.rememberSlot(window);
        const std::optional<StripKey> left = manager.removeFromStrip(window);
        window.state = State::fullscreen;
        manager.animator->invalidate(window.id);
        if (left) manager.relayout({*left}, false, Policy::reveal, true, false);
        return;
    }
    if (window.state != State::fullscreen) return;
    // The system animates out of full screen; the window's facts settle only afterwards.
    const Later later = Later::of(manager, recordOf(manager, window));
    manager.scheduler->after(fullScreenReturnDelay, [later] {
        if (auto found = later.resolve()) found.manager->tracker().returnFromFullScreen(*found.window);
    });
}

void WindowTracker::returnFromFullScreen(ManagedWindow& window) {
    if (!manager.running || !isTracked(manager, window) || window.state != State::fullscreen) return;
    const Later later = Later::of(manager, recordOf(manager, window));
    manager.system->facts(window.handle, window.pid, [later](std::optional<WindowFacts> facts) {
        auto found = later.resolve();
        if (!found || !facts || facts->fullScreen) return;
        WindowManager& m = *found.manager;
        ManagedWindow& record = *found.window;
        if (record.state != State::fullscreen) return;
        WindowTracker& tracker = m.tracker();
        record.state = tracker.classify(record, *facts);
        if (record.state == State::tiled) {
            // The Space or level it left may no longer be the one shown: a fresh key from the facts.
            auto key = tracker.key(record, *facts);
            if (!key) {
                record.state = State::floating;
                return;
            }
            record.key = key;
        }
        EngineLog::windows()([&] { return record.logName() + " left full screen"; });
        m.animator->invalidate(record.id);
        if (record.state != State::tiled) {
            m.overlays->refresh();
            return;
        }
        m.insertAtSlot(record, true);
        m.relayout({*record.key}, false, Policy::reveal, true, false);
    });
}

// ---- Resize check: kept heights and sizes the app chose -----------------------------------------

void WindowTracker::scheduleResizeCheck(ManagedWindow& window) {
    auto record = recordOf(manager, window);
    if (!record) return;
    if (!resizeChecks.insert(window.id).second) return;
    const Later later = Later::of(manager, record);
    const WindowID id = window.id;
    manager.scheduler->after(resizeCheckDelay, [later, id] {
        auto self = later.manager.lock();
        if (!self || !self->isCurrentRun(later.run)) return;
        self->tracker().resizeChecks.erase(id);
        auto found = later.resolve();
        if (!found) return;
        WindowManager& m = *found.manager;
        ManagedWindow& record = *found.window;
        if (record.state != State::tiled || m.drag().drag || m.animator->isMoving(id)) return;
        const bool recent = m.writer->resizedRecently(id, ownWriteForResizeCheck);
        m.system->frame(record.handle, record.pid, [later, recent](std::optional<Rect> frame) {
            auto found = later.resolve();
            if (!found || !frame) return;
            WindowManager& m = *found.manager;
            ManagedWindow& record = *found.window;
            // The kept-height test always runs, so a height the app keeps is learned even right
            // after the engine wrote a size.
            if (m.tracker().keptItsOwnHeight(record, *frame) || recent) return;
            m.system->isFullScreen(record.handle, record.pid, [later, frame](bool fullScreen) {
                if (auto found = later.resolve())
                    found.manager->tracker().resizedOnItsOwn(*found.window, frame, fullScreen);
            });
        });
    });
}

bool WindowTracker::keptItsOwnHeight(ManagedWindow& window, Rect frame) {
    if (!manager.running || !isTracked(manager, window)) return false;
    if (window.state != State::tiled || !window.key || !manager.isActive(*window.key)) return false;
    const StripKey key = *window.key;
    auto it = manager.strips.find(key);
    if (it == manager.strips.end()) return false;
    const Strip& strip = it->second;
    auto location = strip.locate(window.id);
    if (!location) return false;
    // Only a window alone in an untabbed column has a height of its own to keep.
    const Column& column = strip.columns[static_cast<std::size_t>(location->column)];
    if (column.windows.size() != 1 || column.tabbed) return false;
    auto display = manager.display(key.display);
    if (!display) return false;

    // The slot the layout gives the window at its full share, not the height it may keep now.
    LayoutConfig layout = manager.layoutConfig();
    layout.tabBarHeight = Config::tabBarHeight;
    const Rect viewport = manager.viewport(*display, strip.count());
    std::optional<Rect> slot;
    for (const auto& p : Layout::placements(strip, viewport, layout, manager.minWidths, {}))
        if (p.id == window.id) slot = p.frame;
    if (!slot) return false;
    if (std::fabs(frame.width() - slot->width()) > slotWidthTolerance) return false;

    std::optional<double> own;
    if (auto h = manager.ownHeights.find(window.id); h != manager.ownHeights.end()) own = h->second;

    if (frame.height() < slot->height() - heightShortfall) {
        if (own && std::fabs(*own - frame.height()) <= knownHeightTolerance) return true;
        const std::optional<Rect> asked = manager.writer->appliedFrame(window.id);
        if (!asked) return false;
        if (!(asked->height() - frame.height() > heightShortfall) && !own) return false;
        // Shorter than the engine asked, or at a new height of its own: confirmed only if the
        // window still has that size a moment later, so a window in mid-animation is not taken.
        const Later later = Later::of(manager, recordOf(manager, window));
        const Rect first = frame;
        const Rect full = *slot;
        manager.scheduler->after(keptHeightConfirmDelay, [later, key, first, full] {
            auto found = later.resolve();
            if (!found) return;
            found.manager->system->frame(
                found.window->handle, found.window->pid, [later, key, first, full](std::optional<Rect> now) {
                    auto found = later.resolve();
                    if (!found || !now) return;
                    WindowManager& m = *found.manager;
                    ManagedWindow& record = *found.window;
                    if (record.state != State::tiled || record.key != key) return;
                    if (std::fabs(now->height() - first.height()) > confirmTolerance ||
                        std::fabs(now->width() - first.width()) > confirmTolerance)
                        return;
                    if (now->height() < floatShare * full.height() && m.floatForOwnSize(record, *now)) return;
                    m.ownHeights[record.id] = now->height();
                    EngineLog::layout()([&] {
                        return record.logName() + " keeps a height of its own: " + whole(now->height()) +
                               " pt";
                    });
                    m.animator->assume(record.id, *now);
                    m.writer->noteApplied(record.id, *now);
                    m.relayout({key}, true, Policy::clamp, true, false);
                });
        });
        return true;
    }

    if (!own) return false;
    manager.ownHeights.erase(window.id);
    EngineLog::layout()([&] { return window.logName() + " fills its column again"; });
    return false;
}

void WindowTracker::resizedOnItsOwn(ManagedWindow& window, std::optional<Rect> frame, bool fullScreen) {
    if (!manager.running || fullScreen || !frame || !isTracked(manager, window)) return;
    if (window.state != State::tiled || manager.drag().drag) return;
    std::optional<Rect> expected = manager.writer->appliedFrame(window.id);
    if (!expected) expected = manager.animator->current(window.id);
    if (!expected || !window.key) return;
    const StripKey key = *window.key;
    auto it = manager.strips.find(key);
    if (it == manager.strips.end()) return;
    auto display = manager.display(key.display);
    if (!display) return;
    if (!(std::fabs(frame->width() - expected->width()) > selfResizeTolerance ||
          std::fabs(frame->height() - expected->height()) > selfResizeTolerance))
        return;

    EngineLog::layout()([&] {
        return window.logName() + " resized itself to " + whole(frame->width()) + "\u00d7" +
               whole(frame->height());
    });
    manager.animator->assume(window.id, *frame);
    manager.writer->noteApplied(window.id, *frame);
    Strip& strip = it->second;
    std::optional<Column> before;
    if (auto location = strip.locate(window.id))
        before = strip.columns[static_cast<std::size_t>(location->column)];
    manager.adoptSize(*frame, window.id, strip, *display, before);
    strip.focusWindow(window.id);
    manager.relayout({key}, true, Policy::revealWithoutCentering, true, false);
    manager.overlays->refresh();
}

} // namespace varandel
