/*
 * Models a desktop in memory: apps, windows, a front-to-back stacking order and the focused window
 * of each app. Requests from the engine change this state or read it, and their replies and echoed
 * events arrive later through the scheduler, after a delay chosen per app. The methods that play
 * the user or the system change the state and send their events at once. Events need a handler
 * from start(), and window events also need their app connected or their window watched, so the
 * working order is start, connect, watch.
 */
#include "VarandelEngine/support/TestWindowSystem.h"

#include <algorithm>
#include <stdexcept>

namespace varandel {

// Identity rests on the window id alone, so two handles made separately for one window are equal.
// An element of another type never matches.
bool TestWindowElement::sameElement(const WindowElement& other) const {
    auto* o = dynamic_cast<const TestWindowElement*>(&other);
    return o != nullptr && o->id == id;
}

// Hashes the same id that sameElement compares, so equal elements have equal hashes.
std::size_t TestWindowElement::hashValue() const {
    return std::hash<WindowID>{}(id);
}

WindowHandle testHandle(WindowID id) {
    return WindowHandle(std::make_shared<TestWindowElement>(id));
}

// A handle that is empty or wraps another kind of element gives no id; callers treat that as a
// window they cannot find.
std::optional<WindowID> testWindowID(const WindowHandle& handle) {
    auto* element = dynamic_cast<const TestWindowElement*>(handle.object.get());
    if (!element) return std::nullopt;
    return element->id;
}

TestWindowSystem::TestWindowSystem(std::shared_ptr<TestScheduler> scheduler)
    : scheduler_(std::move(scheduler)) {}

// ---- Internals --------------------------------------------------------------------------------

double TestWindowSystem::delayFor(ProcessID pid) const {
    // An unresponsive app uses the full messaging timeout even if it has a delay of its own; an
    // app's own delay in turn beats the general one.
    if (unresponsive_.contains(pid)) return messagingTimeout;
    if (auto it = appAnswerDelay_.find(pid); it != appAnswerDelay_.end()) return it->second;
    return answerDelay_;
}

// An app that is not running counts as not answering, just like an unresponsive one.
bool TestWindowSystem::answers(ProcessID pid) const {
    return apps_.contains(pid) && !unresponsive_.contains(pid);
}

// The delay is fixed when the request is made, but the work sees the desktop as it is when it
// runs. That is why callers check answers() again inside their work. The work captures `this`, so
// the weak token is needed to skip it once alive_ has gone.
void TestWindowSystem::later(ProcessID pid, std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    scheduler_->after(delayFor(pid), [alive, work = std::move(work)] {
        if (alive.lock()) work();
    });
}

// No facts come back for a window that is gone or marked unreadable, so lists built from this
// simply leave such windows out.
std::optional<WindowFacts> TestWindowSystem::factsNow(WindowID id) const {
    auto it = windows_.find(id);
    if (it == windows_.end() || it->second.unreadable) return std::nullopt;
    const TestWindow& w = it->second;
    WindowFacts f;
    f.handle = testHandle(id);
    f.id = id;
    f.isWindow = w.isWindow;
    f.standard = w.isWindow && w.standard;
    if (!f.standard) return f; // the platform fills nothing more for other elements
    f.title = w.title;
    f.minimized = w.minimized;
    f.fullScreen = w.fullScreen;
    f.fixedSize = w.fixedSize;
    f.frame = w.frame;
    f.spaces = w.spaces;
    f.onTop = w.onTop;
    return f;
}

// The front of the list is the topmost window. An unknown id changes nothing.
void TestWindowSystem::raiseInStack(WindowID id) {
    auto it = std::find(stacking_.begin(), stacking_.end(), id);
    if (it == stacking_.end()) return;
    stacking_.erase(it);
    stacking_.insert(stacking_.begin(), id);
}

// Creation and focus changes are reported for a connected app; the other events need the window
// itself to be watched. The window must still exist here, which is why closeWindow sends its
// destroyed event directly.
void TestWindowSystem::emitWindow(WindowEvent event, WindowID id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    ProcessID pid = it->second.pid;
    bool appWide = event == WindowEvent::created || event == WindowEvent::focusChanged;
    if (appWide ? !connected_.contains(pid) : !watched_.contains(id)) return;
    emit(SystemEvent::Window{event, testHandle(id), pid});
}

// A fixed-size window takes the new origin but keeps its size: a 300 × 200 one asked to become 800
// × 600 at (10, 10) ends up 300 × 200 at (10, 10). The frame changes at once and only the events
// wait. The old and new frames are captured, so the events describe this change even if the window
// moves again before they go out; equal frames send none.
void TestWindowSystem::setFrameNow(WindowID id, Rect frame, bool echo) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    TestWindow& w = it->second;
    if (w.fixedSize) frame.size = w.frame.size;
    Rect old = w.frame;
    w.frame = frame;
    if (!echo) return;
    later(w.pid, [this, id, old, frame] {
        if (old.origin != frame.origin) emitWindow(WindowEvent::moved, id);
        if (old.size != frame.size) emitWindow(WindowEvent::resized, id);
    });
}

// ---- WindowSystem -----------------------------------------------------------------------------

void TestWindowSystem::start(EventHandler handler) {
    handler_ = std::move(handler);
    ++startCount_;
}

// Connections and watches are dropped with the handler, so after another start() each app must be
// connected and its windows watched again. Work already scheduled may still run, but its events go
// nowhere.
void TestWindowSystem::stop() {
    handler_ = nullptr;
    connected_.clear();
    watched_.clear();
    ++stopCount_;
}

std::vector<AppInfo> TestWindowSystem::runningApps() {
    std::vector<AppInfo> out;
    for (const auto& [pid, a] : apps_)
        out.push_back({a.pid, a.bundleID, a.name, a.isRegular, a.isHidden});
    return out;
}

std::optional<AppInfo> TestWindowSystem::app(ProcessID pid) {
    auto it = apps_.find(pid);
    if (it == apps_.end()) return std::nullopt;
    const TestApp& a = it->second;
    return AppInfo{a.pid, a.bundleID, a.name, a.isRegular, a.isHidden};
}

// The front app changes at once, while the event follows after the app's delay and only if the
// front app really changed.
void TestWindowSystem::activate(ProcessID pid) {
    record({.what = "activate", .pid = pid});
    if (!answers(pid)) return;
    bool changed = frontmost_ != pid;
    frontmost_ = pid;
    if (echoesFocus_ && changed) later(pid, [this, pid] { emit(SystemEvent::AppActivated{pid}); });
}

// Unlike activate, this does not ask whether the app answers. Asking for the state it already has
// is recorded but sends no event.
void TestWindowSystem::setHidden(ProcessID pid, bool hidden) {
    record({.what = "setHidden", .pid = pid, .flag = hidden});
    TestApp* a = testApp(pid);
    if (!a || a->isHidden == hidden) return;
    a->isHidden = hidden;
    later(pid, [this, pid, hidden] {
        if (hidden)
            emit(SystemEvent::AppHidden{pid});
        else
            emit(SystemEvent::AppShown{pid});
    });
}

// An identifier that was never installed is recorded and otherwise ignored. The app is copied now,
// so a later install does not alter this launch. The check for a running app waits until the
// launch is due: of two quick requests the second then finds the app present and does nothing,
// where launchApp would throw.
void TestWindowSystem::launch(const std::string& bundleID) {
    record({.what = "launch", .text = bundleID});
    auto it = installed_.find(bundleID);
    if (it == installed_.end()) return;
    TestApp app = it->second;
    std::weak_ptr<bool> alive = alive_;
    scheduler_->after(answerDelay_, [this, alive, app] {
        if (alive.lock() && !apps_.contains(app.pid)) launchApp(app);
    });
}

// 0 stands for no known space, both when spaces are unsupported and when the display has none set.
SpaceID TestWindowSystem::currentSpace(const std::string& displayUUID) {
    if (!supportsSpaces_) return 0;
    auto it = currentSpaces_.find(displayUUID);
    return it == currentSpaces_.end() ? 0 : it->second;
}

std::vector<SpaceID> TestWindowSystem::spaces(WindowID window) {
    auto it = windows_.find(window);
    if (!supportsSpaces_ || it == windows_.end()) return {};
    return it->second.spaces;
}

namespace {
// Leaves out windows that are minimized, kept on top, not real windows, or owned by a hidden or
// missing app.
bool onScreenNormal(const TestWindow& w, const TestApp* app) {
    return !w.minimized && !w.onTop && w.isWindow && app && !app->isHidden;
}
} // namespace

// Lookups with at() rely on every id in stacking_ also being in windows_, so whatever adds or
// removes a window must update both.
std::optional<WindowID> TestWindowSystem::frontWindow(ProcessID pid) {
    for (WindowID id : stacking_) {
        const TestWindow& w = windows_.at(id);
        if (w.pid == pid && onScreenNormal(w, testApp(pid))) return id;
    }
    return std::nullopt;
}

// Where windows overlap, the first match in stacking order wins, since that is the one in front.
std::optional<WindowID> TestWindowSystem::topWindow(Point at) {
    for (WindowID id : stacking_) {
        const TestWindow& w = windows_.at(id);
        if (onScreenNormal(w, testApp(w.pid)) && w.frame.contains(at)) return id;
    }
    return std::nullopt;
}

// Only windows kept on top are left out; minimized windows and those of hidden apps stay in,
// unlike in onScreenFrames.
std::vector<WindowID> TestWindowSystem::stackingOrder() {
    std::vector<WindowID> out;
    for (WindowID id : stacking_)
        if (!windows_.at(id).onTop) out.push_back(id);
    return out;
}

std::vector<WindowFrame> TestWindowSystem::onScreenFrames() {
    std::vector<WindowFrame> out;
    for (WindowID id : stacking_) {
        const TestWindow& w = windows_.at(id);
        if (onScreenNormal(w, testApp(w.pid))) out.push_back({id, w.frame});
    }
    return out;
}

// Every check comes before the first change, so a refused focus leaves the desktop as it was. The
// pid must be the window's real owner.
bool TestWindowSystem::focus(WindowID window, ProcessID pid) {
    record({.what = "focus", .pid = pid, .window = window});
    auto it = windows_.find(window);
    if (focusFails_ || it == windows_.end() || it->second.pid != pid || !answers(pid) || it->second.minimized)
        return false;
    // Read before frontmost_ is overwritten, because the delayed work needs to know whether the
    // app changed. When it did, the activation is sent before the focus change.
    bool appChanged = frontmost_ != pid;
    frontmost_ = pid;
    focusedByApp_[pid] = window;
    raiseInStack(window);
    if (echoesFocus_) {
        later(pid, [this, pid, window, appChanged] {
            if (appChanged) emit(SystemEvent::AppActivated{pid});
            emitWindow(WindowEvent::focusChanged, window);
        });
    }
    return true;
}

// A missing result means the connection failed, while an empty list means a connected app with no
// readable windows. The conditions are tested when the reply is due, so a stop() or a termination
// in the meantime also fails the connection.
void TestWindowSystem::connect(ProcessID pid, ConnectCompletion completion) {
    record({.what = "connect", .pid = pid});
    later(pid, [this, pid, completion = std::move(completion)] {
        if (!started() || !answers(pid) || refusesConnection_.contains(pid)) {
            completion(std::nullopt);
            return;
        }
        connected_.insert(pid);
        std::vector<WindowFacts> all;
        for (WindowID id : windowsOf(pid))
            if (auto f = factsNow(id)) all.push_back(std::move(*f));
        completion(std::move(all));
    });
}

// The watches go too, so reconnecting does not bring back the events of single windows.
void TestWindowSystem::disconnect(ProcessID pid) {
    record({.what = "disconnect", .pid = pid});
    connected_.erase(pid);
    for (WindowID id : windowsOf(pid))
        watched_.erase(id);
}

// An app that is not connected gets an empty list with no delay, though still through the
// scheduler, so the completion does not run inside this call. A connected app that has stopped
// answering gives an empty list too, after its timeout.
void TestWindowSystem::windows(ProcessID pid, WindowsCompletion completion) {
    record({.what = "windows", .pid = pid});
    if (!connected_.contains(pid)) {
        std::weak_ptr<bool> alive = alive_;
        scheduler_->after(0, [alive, completion = std::move(completion)] {
            if (alive.lock()) completion({});
        });
        return;
    }
    later(pid, [this, pid, completion = std::move(completion)] {
        std::vector<WindowFacts> all;
        if (answers(pid))
            for (WindowID id : windowsOf(pid))
                if (auto f = factsNow(id)) all.push_back(std::move(*f));
        completion(std::move(all));
    });
}

// The request is recorded even when it has no effect. A watch made before the app is connected is
// not kept for later.
void TestWindowSystem::watch(const WindowHandle& window, ProcessID pid) {
    auto id = testWindowID(window);
    record({.what = "watch", .pid = pid, .window = id});
    if (!id || !connected_.contains(pid) || !windows_.contains(*id)) return;
    watched_.insert(*id);
}

// The id is taken from the handle now, but the facts are read when the reply is due, so a window
// closed in between gives none. These queries are not recorded.
void TestWindowSystem::facts(const WindowHandle& window, ProcessID pid, FactsCompletion completion) {
    auto id = testWindowID(window);
    later(pid, [this, id, pid, completion = std::move(completion)] {
        completion(id && answers(pid) ? factsNow(*id) : std::nullopt);
    });
}

void TestWindowSystem::frame(const WindowHandle& window, ProcessID pid, FrameCompletion completion) {
    auto id = testWindowID(window);
    record({.what = "frame", .pid = pid, .window = id});
    later(pid, [this, id, pid, completion = std::move(completion)] {
        // Going through factsNow means an unreadable window has no frame here, and neither does an
        // element that is not a standard window.
        auto f = id && answers(pid) ? factsNow(*id) : std::nullopt;
        completion(f ? f->frame : std::nullopt);
    });
}

// Answers at once and without asking the app, so it works for an unresponsive one too. Only
// windows listed in recorded_ have an answer, and it is their current frame.
std::optional<Rect> TestWindowSystem::recordedFrame(const WindowHandle& window) const {
    auto id = testWindowID(window);
    if (!id || !recorded_.contains(*id)) return std::nullopt;
    auto it = windows_.find(*id);
    if (it == windows_.end()) return std::nullopt;
    return it->second.frame;
}

// An empty title is passed on as a real answer; no title at all means the window is gone,
// unreadable or not standard, or that its app did not answer.
void TestWindowSystem::title(const WindowHandle& window, ProcessID pid, TitleCompletion completion) {
    auto id = testWindowID(window);
    later(pid, [this, id, pid, completion = std::move(completion)] {
        auto f = id && answers(pid) ? factsNow(*id) : std::nullopt;
        completion(f && f->standard ? std::optional(f->title) : std::nullopt);
    });
}

// A window that is gone and an app that does not answer both read as false, so the caller cannot
// tell them from a normal window.
void TestWindowSystem::isFullScreen(const WindowHandle& window, ProcessID pid, FlagCompletion completion) {
    auto id = testWindowID(window);
    later(pid, [this, id, pid, completion = std::move(completion)] {
        auto f = id && answers(pid) ? factsNow(*id) : std::nullopt;
        completion(f && f->fullScreen);
    });
}

// The window last recorded as focused comes first. If there is none, or it no longer exists, the
// app's front window on screen stands in for it. Both results are empty together or filled
// together.
void TestWindowSystem::focusedWindow(ProcessID pid, FocusedCompletion completion) {
    if (!connected_.contains(pid)) {
        std::weak_ptr<bool> alive = alive_;
        scheduler_->after(0, [alive, completion = std::move(completion)] {
            if (alive.lock()) completion(std::nullopt, std::nullopt);
        });
        return;
    }
    later(pid, [this, pid, completion = std::move(completion)] {
        std::optional<WindowID> id;
        if (answers(pid)) {
            auto it = focusedByApp_.find(pid);
            if (it != focusedByApp_.end() && windows_.contains(it->second))
                id = it->second;
            else
                id = frontWindow(pid);
        }
        if (!id) {
            completion(std::nullopt, std::nullopt);
            return;
        }
        completion(testHandle(*id), *id);
    });
}

// Changes the stacking order and the app's own focused window, but not which app is frontmost, and
// sends no event.
void TestWindowSystem::raise(const WindowHandle& window, ProcessID pid) {
    auto id = testWindowID(window);
    record({.what = "raise", .pid = pid, .window = id});
    if (!id || !windows_.contains(*id) || !answers(pid)) return;
    raiseInStack(*id);
    // Raising brings a window forward; a minimized one stays so and takes no focus.
    if (!windows_.at(*id).minimized) focusedByApp_[pid] = *id;
}

// The request is recorded with the frame asked for, which may differ from the result when the
// window has a fixed size.
void TestWindowSystem::setFrame(const WindowHandle& window, ProcessID pid, Rect frame) {
    auto id = testWindowID(window);
    record({.what = "setFrame", .pid = pid, .window = id, .frame = frame});
    if (!id || !answers(pid)) return;
    setFrameNow(*id, frame, echoesFrames_);
}

// Moves the windows right away; the timeout appears only in the recorded text. Windows that are
// gone or whose app does not answer are skipped, and the rest still get their turn.
void TestWindowSystem::releaseAll(const std::vector<WindowRelease>& windows, double timeout) {
    record({.what = "releaseAll",
            .text = std::to_string(windows.size()) + " windows, " + std::to_string(timeout) + " s"});
    for (const auto& item : windows) {
        auto id = testWindowID(item.window);
        TestWindow* w = id ? window(*id) : nullptr;
        if (!w || !answers(item.pid)) continue;
        // Shrink to the area, then slide inside it.
        Rect r = w->frame;
        // Shrinking has to come first: it keeps the upper bound of each clamp from falling below
        // the lower one. In an area from 0 to 1440, a window at x = 900 and 1000 wide keeps its
        // width and slides to x = 440.
        r.size.width = std::min(r.width(), item.area.width());
        r.size.height = std::min(r.height(), item.area.height());
        r.origin.x = std::clamp(r.x(), item.area.minX(), item.area.maxX() - r.width());
        r.origin.y = std::clamp(r.y(), item.area.minY(), item.area.maxY() - r.height());
        // A window already inside its area is left alone, so no echo is scheduled for it.
        if (r != w->frame) setFrameNow(*id, r, echoesFrames_);
    }
}

// ---- Building the world -----------------------------------------------------------------------

TestApp& TestWindowSystem::addApp(TestApp app) {
    ProcessID pid = app.pid;
    // Without this check a second app with the same pid would silently replace the first.
    if (apps_.contains(pid))
        throw std::logic_error("TestWindowSystem: app " + std::to_string(pid) + " exists");
    return apps_[pid] = std::move(app);
}

TestApp& TestWindowSystem::addApp(ProcessID pid, std::string bundleID, std::string name) {
    return addApp(TestApp{pid, std::move(bundleID), std::move(name)});
}

// An id of 0 asks for a free one: with nextID_ at 5 and windows 5 and 6 present, the new window
// gets 7 and nextID_ becomes 8. The window starts on top of the stack, and no event is sent;
// openWindow adds that.
TestWindow& TestWindowSystem::addWindow(TestWindow window) {
    if (!apps_.contains(window.pid))
        throw std::logic_error("TestWindowSystem: no app " + std::to_string(window.pid) + " for a window");
    if (window.id == 0) {
        while (windows_.contains(nextID_))
            ++nextID_;
        window.id = nextID_++;
    }
    if (windows_.contains(window.id))
        throw std::logic_error("TestWindowSystem: window " + std::to_string(window.id) + " exists");
    // Copied out because the window itself is moved into the map below.
    WindowID id = window.id;
    stacking_.insert(stacking_.begin(), id);
    return windows_[id] = std::move(window);
}

TestWindow& TestWindowSystem::addWindow(ProcessID pid, std::string title, Rect frame) {
    TestWindow w;
    w.pid = pid;
    w.title = std::move(title);
    w.frame = frame;
    return addWindow(std::move(w));
}

// Makes an app available to launch() without running it. Installing again under the same
// identifier replaces the earlier entry.
void TestWindowSystem::install(TestApp app) {
    if (!app.bundleID) throw std::logic_error("TestWindowSystem: an installed app needs a bundle identifier");
    installed_[*app.bundleID] = std::move(app);
}

TestApp* TestWindowSystem::testApp(ProcessID pid) {
    auto it = apps_.find(pid);
    return it == apps_.end() ? nullptr : &it->second;
}

TestWindow* TestWindowSystem::window(WindowID id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

// Returns a separate list of ids, so terminateApp can erase windows while it walks the result. The
// order is that of windows_, not the stacking order.
std::vector<WindowID> TestWindowSystem::windowsOf(ProcessID pid) const {
    std::vector<WindowID> out;
    for (const auto& [id, w] : windows_)
        if (w.pid == pid) out.push_back(id);
    return out;
}

// Affects both the delay, which becomes the messaging timeout, and the outcome, since answers()
// turns false.
void TestWindowSystem::setUnresponsive(ProcessID pid, bool on) {
    if (on)
        unresponsive_.insert(pid);
    else
        unresponsive_.erase(pid);
}

// Matters only when a connect reply is due; an app already connected stays connected.
void TestWindowSystem::setRefusesConnection(ProcessID pid, bool on) {
    if (on)
        refusesConnection_.insert(pid);
    else
        refusesConnection_.erase(pid);
}

// ---- Things happening -------------------------------------------------------------------------

void TestWindowSystem::emit(const SystemEvent& event) {
    // An event with no handler to receive it is dropped and does not appear among the delivered
    // ones.
    if (!handler_) return;
    delivered_.push_back(event);
    EventHandler handler = handler_; // the handler may stop the system
    handler(event);
}

// The app is in place before the event goes out, so a handler can look it up at once. A pid
// already running throws and sends nothing.
void TestWindowSystem::launchApp(TestApp app) {
    ProcessID pid = app.pid;
    addApp(std::move(app));
    emit(SystemEvent::AppLaunched{pid});
}

// The windows vanish without destroyed events of their own; the single termination event comes
// last, when nothing of the app is left to find. Settings kept by pid, such as being unresponsive,
// remain for a later app with that pid.
void TestWindowSystem::terminateApp(ProcessID pid) {
    for (WindowID id : windowsOf(pid)) {
        windows_.erase(id);
        watched_.erase(id);
        std::erase(stacking_, id);
    }
    apps_.erase(pid);
    connected_.erase(pid);
    focusedByApp_.erase(pid);
    if (frontmost_ == pid) frontmost_.reset();
    emit(SystemEvent::AppTerminated{pid});
}

// Sends the event at once, even if the app was already in front.
void TestWindowSystem::activateApp(ProcessID pid) {
    frontmost_ = pid;
    emit(SystemEvent::AppActivated{pid});
}

// The event goes out whether or not the state changed, unlike in setHidden.
void TestWindowSystem::hideApp(ProcessID pid, bool hidden) {
    if (TestApp* a = testApp(pid)) a->isHidden = hidden;
    if (hidden)
        emit(SystemEvent::AppHidden{pid});
    else
        emit(SystemEvent::AppShown{pid});
}

// The created event reaches the handler only if the app is connected; the window is added either
// way.
WindowID TestWindowSystem::openWindow(TestWindow window) {
    WindowID id = addWindow(std::move(window)).id;
    emitWindow(WindowEvent::created, id);
    return id;
}

void TestWindowSystem::closeWindow(WindowID id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    ProcessID pid = it->second.pid;
    // Whether the window was watched and had focus must be read before the erasures below, which
    // wipe out both answers.
    bool wasWatched = watched_.contains(id);
    const bool hadFocus = focusedWindowNow() == id;
    windows_.erase(it);
    watched_.erase(id);
    std::erase(stacking_, id);
    if (auto f = focusedByApp_.find(pid); f != focusedByApp_.end() && f->second == id) focusedByApp_.erase(f);
    // Sent directly because emitWindow ignores ids that are no longer in windows_. Focus moves on
    // only after this, so the handler hears of the closing first.
    if (wasWatched) emit(SystemEvent::Window{WindowEvent::destroyed, testHandle(id), pid});
    if (hadFocus && focusesFrontOnClose_) focusFront();
}

// Picks the topmost window that is not minimized, whichever app owns it.
void TestWindowSystem::focusFront() {
    for (WindowID front : stacking_)
        if (auto w = windows_.find(front); w != windows_.end() && !w->second.minimized) {
            userFocus(front);
            // The loop must end here: userFocus reorders the very list being walked.
            return;
        }
}

// The frame is taken as given, even for a fixed-size window, and the events go out without delay.
// A change of both origin and size sends moved and then resized.
void TestWindowSystem::userMoveWindow(WindowID id, Rect frame) {
    TestWindow* w = window(id);
    if (!w) return;
    Rect old = w->frame;
    w->frame = frame;
    if (old.origin != frame.origin) emitWindow(WindowEvent::moved, id);
    if (old.size != frame.size) emitWindow(WindowEvent::resized, id);
}

void TestWindowSystem::userMinimize(WindowID id, bool minimized) {
    TestWindow* w = window(id);
    if (!w || w->minimized == minimized) return;
    // Taken before the app's focus entry is erased, since focusedWindowNow depends on that entry.
    const bool hadFocus = focusedWindowNow() == id;
    w->minimized = minimized;
    // A minimized window holds no focus: its app no longer names it as its focused window.
    if (auto f = focusedByApp_.find(w->pid); minimized && f != focusedByApp_.end() && f->second == id)
        focusedByApp_.erase(f);
    emitWindow(minimized ? WindowEvent::minimized : WindowEvent::restored, id);
    // Only minimizing passes focus on; a restored window does not take it back by itself.
    if (minimized && hadFocus && focusesFrontOnClose_) focusFront();
}

// The change is reported as a resize although the stored frame stays the same, so a listener has
// to ask for the full-screen state.
void TestWindowSystem::userSetFullScreen(WindowID id, bool fullScreen) {
    TestWindow* w = window(id);
    if (!w || w->fullScreen == fullScreen) return;
    w->fullScreen = fullScreen;
    emitWindow(WindowEvent::resized, id);
}

void TestWindowSystem::retitle(WindowID id, std::string title) {
    TestWindow* w = window(id);
    if (!w) return;
    w->title = std::move(title);
    emitWindow(WindowEvent::titleChanged, id);
}

// Needs a front app with a recorded focused window that still exists. Unlike focusedWindow, it
// does not fall back to the app's front window.
std::optional<WindowID> TestWindowSystem::focusedWindowNow() const {
    if (!frontmost_) return std::nullopt;
    auto it = focusedByApp_.find(*frontmost_);
    if (it == focusedByApp_.end() || !windows_.contains(it->second)) return std::nullopt;
    return it->second;
}

void TestWindowSystem::userFocus(WindowID id) {
    TestWindow* w = window(id);
    if (!w) return;
    // The pid is copied because the handler called by activateApp could close the window, after
    // which `w` must not be used. Focus and stacking are also settled before that first event, so
    // a handler already sees the new state.
    ProcessID pid = w->pid;
    focusedByApp_[pid] = id;
    raiseInStack(id);
    if (frontmost_ != pid) activateApp(pid);
    emitWindow(WindowEvent::focusChanged, id);
}

// Only the display's current space changes; the spaces each window belongs to stay as they were.
void TestWindowSystem::switchSpace(const std::string& displayUUID, SpaceID space) {
    currentSpaces_[displayUUID] = space;
    emit(SystemEvent::SpaceChanged{});
}

// The new list is stored before the event, so a handler that reads the displays gets the new ones.
void TestWindowSystem::changeDisplays(std::vector<Display> displays) {
    displays_ = std::move(displays);
    emit(SystemEvent::DisplaysChanged{});
}

void TestWindowSystem::changeReduceMotion(bool on) {
    reduceMotion_ = on;
    emit(SystemEvent::AccessibilityChanged{});
}

// The entry point for frames applied by the frame writer. It skips the request log and the check
// that the app answers, but fixed sizes and echo settings still hold.
void TestWindowSystem::applyWrittenFrame(WindowID id, Rect frame) {
    setFrameNow(id, frame, echoesFrames_);
}

// Copies the matching requests in the order they were made; the name must match exactly.
std::vector<DesktopRequest> TestWindowSystem::requests(const std::string& what) const {
    std::vector<DesktopRequest> out;
    for (const auto& r : requests_)
        if (r.what == what) out.push_back(r);
    return out;
}

int TestWindowSystem::count(const std::string& what) const {
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                          [&](const DesktopRequest& r) { return r.what == what; }));
}

} // namespace varandel
