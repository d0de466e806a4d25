/*
 * Builds the window manager, ties it to the platform objects and runs it from start to stop,
 * passing system and input events on to the controllers that act on them. The controllers are made
 * on first use and work on the manager's shared windows, strips and focus. Each start gets a new
 * generation number, which its callbacks carry so that late ones from an earlier run are dropped.
 * Stopping empties the shared state but keeps the controllers, and new settings are compared with
 * the old ones so that only the affected work is redone.
 */
#include "VarandelEngine/WindowManager.h"

#include "VarandelEngine/ChordController.h"
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/ScrollController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/WindowTracker.h"

#include <cmath>
#include <string>

namespace varandel {

// ---- Log channels -----------------------------------------------------------------------------

const brevant::Log& EngineLog::windows() {
    // Built on the first call and shared by all later ones; the language makes this initialization
    // thread-safe. The other channels work the same way.
    static const brevant::Log log("windows");
    return log;
}
const brevant::Log& EngineLog::focus() {
    static const brevant::Log log("focus");
    return log;
}
const brevant::Log& EngineLog::layout() {
    static const brevant::Log log("layout");
    return log;
}
const brevant::Log& EngineLog::drag() {
    static const brevant::Log log("drag");
    return log;
}
const brevant::Log& EngineLog::spaces() {
    static const brevant::Log log("spaces");
    return log;
}
const brevant::Log& EngineLog::input() {
    static const brevant::Log log("input");
    return log;
}

brevant::AppIdentity varandelIdentity() {
    return brevant::AppIdentity("Varandel", "org.varandel.Varandel", "varandel/varandel");
}

// ---- Construction -----------------------------------------------------------------------------

std::shared_ptr<WindowManager>
WindowManager::create(Config config, std::shared_ptr<WindowSystem> system,
                      std::shared_ptr<FrameWriting> writer, std::shared_ptr<InputSource> input,
                      std::shared_ptr<Scheduler> scheduler, std::shared_ptr<OverlayPresenter> overlays,
                      std::shared_ptr<SessionStore> session, std::shared_ptr<host::UserDefaults> defaults) {
    std::shared_ptr<WindowManager> manager(new WindowManager(
        std::move(config), std::move(system), std::move(writer), std::move(input), std::move(scheduler),
        std::move(overlays), std::move(session), std::move(defaults)));
    // Wiring can't be done in the constructor: weak_from_this() gives an empty pointer until a
    // shared_ptr owns the object, and every closure would then find no manager.
    manager->wire();
    return manager;
}

// The parameters share their names with the members and have been moved from by the time they
// would be read again, hence this->scheduler and this->config. Members are initialized in the
// order they are declared, so scheduler has to be declared before animator.
WindowManager::WindowManager(Config config, std::shared_ptr<WindowSystem> system,
                             std::shared_ptr<FrameWriting> writer, std::shared_ptr<InputSource> input,
                             std::shared_ptr<Scheduler> scheduler, std::shared_ptr<OverlayPresenter> overlays,
                             std::shared_ptr<SessionStore> session,
                             std::shared_ptr<host::UserDefaults> defaults)
    : config(std::move(config)), system(std::move(system)), writer(std::move(writer)),
      input(std::move(input)), scheduler(std::move(scheduler)), overlays(std::move(overlays)),
      sessionStore(std::move(session)), defaults(std::move(defaults)),
      animator(Animator::create(this->scheduler)) {
    brevant::Log::setDetailed(this->config.detailedLogging);
}

WindowManager::~WindowManager() {
    // The platform objects and the animator may outlive the manager; leave nothing of ours in them.
    if (writer) {
        // These are the same four callbacks that wire() sets; one added there has to be cleared
        // here too.
        writer->onResize = nullptr;
        writer->onApplied = nullptr;
    }
    animator->send = nullptr;
    animator->onFrame = nullptr;
}

// Every closure handed out here holds the manager weakly: the platform may call it after the
// manager is gone.
void WindowManager::wire() {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    writer->onResize = [weak](WindowID id, Size asked, Size kept, std::optional<Size> before) {
        if (auto self = weak.lock()) self->noteResize(id, asked, kept, before);
    };
    writer->onApplied = [weak] {
        if (auto self = weak.lock()) self->overlays->followFrames();
    };
    animator->send = [weak](WindowID id, Rect frame, bool writeSize) {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->windows.find(id);
        if (it == self->windows.end()) return; // no longer tracked: dropped
        // The animator passes only the id. The process and the handle are taken from the tracked
        // window at the moment of writing.
        self->writer->write(id, it->second->pid, it->second->handle, frame, writeSize);
    };
    animator->onFrame = [weak] {
        if (auto self = weak.lock()) self->overlays->followFrames();
    };
}

// Only a move to a different window is noted. Setting window 5 twice notes it once, but 5, then
// nothing, then 5 again notes it twice, because clearing the focus forgets the id. The new id is
// stored before noteFocused runs, so code called from there already sees it.
void WindowManager::setFocusedID(std::optional<WindowID> id) {
    const bool changed = id && id != focusedID_;
    focusedID_ = id;
    if (changed) noteFocused(*id);
}

// Made on first use and then kept until the manager goes, across stops and starts. Each controller
// is handed a reference to the manager. The accessors below follow the same pattern.
WindowTracker& WindowManager::tracker() {
    if (!tracker_) tracker_ = std::make_unique<WindowTracker>(*this);
    return *tracker_;
}
FocusController& WindowManager::focus() {
    if (!focus_) focus_ = std::make_unique<FocusController>(*this);
    return *focus_;
}
DragController& WindowManager::drag() {
    if (!drag_) drag_ = std::make_unique<DragController>(*this);
    return *drag_;
}
ScrollController& WindowManager::scroll() {
    if (!scroll_) scroll_ = std::make_unique<ScrollController>(*this);
    return *scroll_;
}
ChordController& WindowManager::chord() {
    if (!chord_) chord_ = std::make_unique<ChordController>(*this);
    return *chord_;
}
SessionController& WindowManager::session() {
    if (!session_) session_ = std::make_unique<SessionController>(*this, sessionStore);
    return *session_;
}

// ---- Start and stop ---------------------------------------------------------------------------

void WindowManager::start() {
    // Starting while already running, or before the system trusts the app, does nothing except
    // call onChange at the end.
    if (!running && system->isTrusted()) {
        running = true;
        // Raised before the closures below copy it. After a start, a stop and another start,
        // running is true again, so only the number tells an event of run 1 from one of run 2.
        ++generation;
        brevant::Log::lifecycle()("tiling started");
        std::weak_ptr<WindowManager> weak = weak_from_this();
        const std::uint64_t run = generation;
        // Events of an earlier run that the platform still delivers change nothing.
        system->start([weak, run](const SystemEvent& event) {
            auto self = weak.lock();
            if (self && self->generation == run) self->handle(event);
        });
        displays = system->displays();
        refreshSpaces();
        session().begin();
        std::vector<ProcessID> pids;
        for (const auto& app : system->runningApps())
            if (app.isRegular) pids.push_back(app.pid);
        // Only the manager's existence is checked here; discovered() compares the run number
        // itself.
        tracker().discover(pids, [weak, run](const WindowTracker::Found& found) {
            if (auto self = weak.lock()) self->discovered(run, found);
        });
        input->start([weak, run](const InputEvent& event) {
            auto self = weak.lock();
            if (self && self->generation == run) self->handle(event);
        });
        input->configure(config.inputOptions());
    }
    if (onChange) onChange();
}

// Takes in the windows found at the start, unless that run is over. The windows are adopted first
// because everyKey() reads the strips, which adopting may change; the frontmost app's focus is
// taken up last, on the finished layout.
void WindowManager::discovered(std::uint64_t run, const WindowTracker::Found& found) {
    if (!isCurrentRun(run)) return;
    tracker().adopt(found);
    relayout(everyKey(), false, ScrollPolicy::reveal, true, false);
    if (auto front = system->frontmostApp()) focus().focusChanged(*front, true, true);
}

// The order matters. The session is ended while windows and strips are still in place, and the
// animator and writer are brought to rest before the windows are released. Only then is the
// platform stopped and the state emptied.
void WindowManager::stop() {
    if (!running) return;
    session().end();
    animator->reset();
    writer->drain();
    releaseAll();
    // From here on both handle() methods ignore events, so whatever the platform still delivers
    // while it is being stopped changes nothing.
    running = false;
    brevant::Log::lifecycle()("tiling stopped");
    system->stop();
    input->stop();

    drag().cancel();
    // The controllers outlive the run, so what they gathered during it is emptied by hand. A new
    // field that holds state of a single run needs a line here as well.
    WindowTracker& t = tracker();
    t.resizeChecks.clear();
    t.fullScreenChecks.clear();
    t.floatChecks.clear();
    t.openings.clear();
    t.lastPlaced.clear();
    t.ended.clear();
    t.readAgain.clear();
    focus().clearPending();
    scroll().reset();
    chord().start.reset();
    input->watchKeys(false);

    // These belong together: strips hold window ids, and activeKey and focusedID_ point into the
    // maps. Emptying only some of them would leave the next run with references to windows it
    // doesn't track.
    handles.clear();
    windows.clear();
    strips.clear();
    shownLevels.clear();
    minWidths.clear();
    ownHeights.clear();
    resizingOnItsOwn.clear();
    activeKey.reset();
    focusedID_.reset();

    overlays->hideAll();
    if (onChange) onChange();
}

void WindowManager::toggle() {
    if (running)
        stop();
    else
        start();
    // Reads running after the call, so a start that was refused is announced as paused.
    say(running ? "Tiling resumed" : "Tiling paused");
}

void WindowManager::retile() {
    if (!running) return;
    for (const auto& [id, window] : windows)
        animator->invalidate(id);
    relayout(everyKey(), true, ScrollPolicy::reveal, true, false);
}

// The active keys come first and are included even when they have no strip yet. An active key that
// has one appears twice: with A active and strips A and B the result is A, A, B, so callers must
// cope with repeats.
std::vector<StripKey> WindowManager::everyKey() const {
    std::vector<StripKey> keys = activeKeys();
    for (const auto& [key, strip] : strips)
        keys.push_back(key);
    return keys;
}

// ---- Configuration ----------------------------------------------------------------------------

void WindowManager::apply(Config newConfig) {
    // The old settings are kept for the comparisons below, and the new ones are in place before
    // anything is called that reads config.
    Config old = std::move(config);
    config = std::move(newConfig);
    brevant::Log::setDetailed(config.detailedLogging);
    // While stopped, the settings are only stored; start() hands the input options over itself.
    if (!running) return;

    if (old.inputOptions() != config.inputOptions()) input->configure(config.inputOptions());

    // Limited to the settings that decide whether a window floats or is tiled. It runs ahead of
    // the relayout below, which then works with the new sorting.
    if (old.floatRules() != config.floatRules() || old.disabledDisplays != config.disabledDisplays ||
        old.scratchpadApp != config.scratchpadApp || old.ownSizeWindows != config.ownSizeWindows)
        tracker().reclassify();

    // A gap that is not a number never equals itself, so it always counts as changed.
    if (!(old.gap == config.gap) || old.centerMode != config.centerMode ||
        old.stripIndicator != config.stripIndicator ||
        old.stripIndicatorAlways != config.stripIndicatorAlways ||
        old.timelineLabels != config.timelineLabels || old.timelineLook != config.timelineLook)
        relayout(everyKey(), true, ScrollPolicy::reveal, true, false);

    // Not tied to a particular setting: the overlays are refreshed after every change applied
    // while running.
    overlays->refresh();
}

// ---- Events -----------------------------------------------------------------------------------

void WindowManager::handle(const SystemEvent& event) {
    // Second guard after the run number checked in start(): stop() doesn't raise the number, so
    // between a stop and the next start only this test holds events back.
    if (!running) return;
    if (auto e = event.as<SystemEvent::AppLaunched>()) {
        tracker().ended.erase(e->pid); // a process id the system handed out again
        tracker().observe(e->pid, 0, true);
    } else if (auto e = event.as<SystemEvent::AppTerminated>()) {
        tracker().appTerminated(e->pid);
    } else if (auto e = event.as<SystemEvent::AppActivated>()) {
        focus().focusChanged(e->pid, true, true);
        tracker().lookForMissed(e->pid);
    } else if (auto e = event.as<SystemEvent::AppHidden>()) {
        tracker().appHidden(e->pid, true);
    } else if (auto e = event.as<SystemEvent::AppShown>()) {
        tracker().appHidden(e->pid, false);
    } else if (auto e = event.as<SystemEvent::Window>()) {
        tracker().handle(e->event, e->handle, e->pid);
    } else if (event.is<SystemEvent::SpaceChanged>()) {
        spaceChanged();
    } else if (event.is<SystemEvent::DisplaysChanged>()) {
        displaysChanged();
    } else if (event.is<SystemEvent::AccessibilityChanged>()) {
        brevant::Log::lifecycle()(std::string("Reduce motion is ") + (system->reduceMotion() ? "on" : "off"));
        overlays->refresh();
    }
}

void WindowManager::handle(const InputEvent& event) {
    if (!running) return;
    if (auto e = event.as<InputEvent::MouseDown>()) {
        // The time and place of the click are stored first, since the calls below aren't given
        // them.
        lastClick = scheduler->now();
        lastClickPoint = e->point;
        overlays->clickedElsewhere();
        drag().pressed();
    } else if (event.is<InputEvent::MouseUp>()) {
        focus().mouseReleased();
    } else if (event.is<InputEvent::PointerMoved>()) {
        focus().pointerMoved();
    } else if (event.is<InputEvent::KeyDown>()) {
        // Key presses, scrolls and strip steps mark the chord as used; clicks, swipes and pointer
        // moves don't.
        chord().used = true;
    } else if (auto e = event.as<InputEvent::ModifiersChanged>()) {
        chord().modifiersChanged(e->modifiers);
        if (!e->modifiers.chordHeld() && historyWalk) {
            // The walk ends on the window it reached, which becomes the most recent one.
            historyWalk.reset();
            // Called directly because setFocusedID() notes nothing when the focus stays on the
            // same window.
            if (focusedID_) noteFocused(*focusedID_);
        }
    } else if (event.is<InputEvent::SwipeBegan>()) {
        scroll().began();
    } else if (auto e = event.as<InputEvent::SwipeMoved>()) {
        auto& s = scroll();
        // Without a key there is no strip being scrolled, and the movement is dropped.
        if (!s.key) return;
        auto d = display(s.key->display);
        if (!d) return;
        // The delta is a share of the display's width: 0.1 on a display 1500 wide with a
        // sensitivity of 2 moves the strip by 300.
        s.moved(e->delta * d->visible.width() * config.usableSwipeSensitivity());
    } else if (auto e = event.as<InputEvent::SwipeEnded>()) {
        auto& s = scroll();
        auto d = s.key ? display(s.key->display) : std::nullopt;
        // The strip's display can vanish in the middle of a swipe. With no width to scale by, the
        // scroll is reset instead of settled, so it isn't left half done.
        if (!d) {
            s.reset();
            return;
        }
        // The velocity is scaled exactly like the deltas, so settling carries on at the speed of
        // the swipe. With a width of 1500 and a sensitivity of 2, w is 3000 and the second
        // argument 1500.
        const double w = d->visible.width() * config.usableSwipeSensitivity();
        s.settle(e->velocity * w, w * 0.5);
    } else if (event.is<InputEvent::ScrollBegan>()) {
        chord().used = true;
        scroll().began();
    } else if (auto e = event.as<InputEvent::ScrollMoved>()) {
        // Scroll distances already come in points, so neither the display's width nor the swipe
        // sensitivity is applied, here or to the velocity at the end.
        scroll().moved(e->points);
    } else if (auto e = event.as<InputEvent::ScrollEnded>()) {
        auto& s = scroll();
        auto d = s.key ? display(s.key->display) : std::nullopt;
        if (!d) {
            s.reset();
            return;
        }
        s.settle(e->velocity, d->visible.width() * 0.5);
    } else if (auto e = event.as<InputEvent::ScrollStepped>()) {
        chord().used = true;
        scroll().stepped(e->steps);
    } else if (auto e = event.as<InputEvent::StripStepped>()) {
        chord().used = true;
        goToStrip(e->steps);
    }
}

// The text is dropped when nobody has set onAnnounce.
void WindowManager::say(const std::string& text) {
    if (onAnnounce) onAnnounce(text);
}

} // namespace varandel
