#include "Host/Desktop/EventHub.h"

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Foundation/Processes.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <future>

namespace host {

namespace {
constexpr unsigned trackFields = readAttributes | readGeometry | readPid | readWmState | readStrut;
} // namespace

EventHub::EventHub(std::shared_ptr<XConnection> connection) : x_(std::move(connection)) {}

EventHub::~EventHub() {
    reader_.end();
    RunLoop* loop;
    RunLoop::Id watch;
    {
        std::lock_guard lock(mutex_);
        loop = loop_;
        watch = watch_;
        for (auto& [id, l] : listeners_) {
            std::lock_guard gate(*l.gate);
            *l.active = false;
        }
        listeners_.clear();
    }
    if (!loop) return;
    if (watch) loop->unwatchFd(watch);
    // Wait until the hub's loop is past any pass that may still be reading our events.
    if (!loop->isCurrentThread()) {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        loop->post([done] { done->set_value(); });
        future.wait_for(std::chrono::seconds(5));
    }
}

void EventHub::attach(RunLoop& loop) {
    {
        std::lock_guard lock(mutex_);
        if (loop_) return;
        loop_ = &loop;
    }
    // Listen first, then look: nothing that happens in between is missed.
    // The root's own configure comes with a change of the monitors a user defines (xrandr
    // --setmonitor), which RandR announces with no event of its own.
    const std::uint32_t rootMask =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x_->raw(), x_->root(), XCB_CW_EVENT_MASK, &rootMask);
    if (x_->hasRandr())
        xcb_randr_select_input(x_->raw(), x_->root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    x_->sync();
    // The loop reads nothing of ours before the watch below, so the first look can happen here;
    // whatever is already on the desktop when we attach is known, not announced.
    snapshot();
    RunLoop::Id watch = loop.watchFd(x_->fd(), [this] { readEvents(); });
    // Events that came in with the snapshot's replies are held by xcb, not the socket: looked at
    // once the loop runs, rather than when the next event wakes it.
    loop.post([this] { readEvents(); });
    // Its catch-up runs on the loop, which the destructor waits to pass once it has ended this.
    // Caught up with, the monitors are looked at too, for a server that changes them quietly.
    EventReaders::Registration reader = EventReaders::add([this, &loop](std::function<void()> done) {
        loop.post([this, done = std::move(done)] {
            x_->sync();
            readEvents();
            checkMonitors();
            done();
        });
    });
    std::lock_guard lock(mutex_);
    watch_ = watch;
    reader_ = std::move(reader);
}

void EventHub::checkMonitors() {
    // No answer from a lost server is a change of displays.
    if (x_->checkLost()) {
        stopWatching();
        return;
    }
    lookAtMonitors();
    // Waiting for those replies, xcb took in whatever events came before them and holds them now:
    // the socket has nothing left to wake the loop for them, so they would wait for the next
    // event to come, however late. They are handled here.
    readEvents();
}

void EventHub::lookAtMonitors() {
    std::vector<MonitorRecord> monitors = readMonitors(*x_);
    if (x_->hasError() || monitors == monitors_) return;
    bool first = monitors_.empty();
    monitors_ = std::move(monitors);
    if (first) return;
    EventReaders::noteHandled(); // as good as an event: what follows from it is the app's work
    workspaceEvent({WorkspaceEvent::displaysChanged, 0});
}

EventHub::Id EventHub::addWindowListener(RunLoop& loop, WindowCallback callback) {
    std::lock_guard lock(mutex_);
    Listener l;
    l.loop = &loop;
    l.window = std::move(callback);
    listeners_[nextId_] = std::move(l);
    return nextId_++;
}

EventHub::Id EventHub::addWorkspaceListener(RunLoop& loop, WorkspaceCallback callback) {
    std::lock_guard lock(mutex_);
    Listener l;
    l.loop = &loop;
    l.workspace = std::move(callback);
    listeners_[nextId_] = std::move(l);
    return nextId_++;
}

void EventHub::removeListener(Id id) {
    Listener l;
    {
        std::lock_guard lock(mutex_);
        auto it = listeners_.find(id);
        if (it == listeners_.end()) return;
        l = it->second;
        listeners_.erase(it);
    }
    // Waits for a callback running right now on another thread.
    std::lock_guard gate(*l.gate);
    *l.active = false;
}

void EventHub::whenCaughtUp(std::function<void()> done) {
    RunLoop* loop;
    {
        std::lock_guard lock(mutex_);
        loop = loop_;
    }
    if (!loop) {
        done();
        return;
    }
    loop->post([this, done = std::move(done)] {
        x_->sync();
        readEvents();
        done();
    });
}

void EventHub::emit(const std::vector<std::pair<Listener, bool>>& targets, const WindowNotification* w,
                    const WorkspaceNotification* s) {
    for (const auto& [l, here] : targets) {
        auto call = [l = l, wn = w ? std::optional<WindowNotification>(*w) : std::nullopt,
                     sn = s ? std::optional<WorkspaceNotification>(*s) : std::nullopt] {
            std::lock_guard gate(*l.gate);
            if (!*l.active) return;
            if (wn && l.window) l.window(*wn);
            if (sn && l.workspace) l.workspace(*sn);
        };
        if (here)
            call();
        else
            l.loop->post(std::move(call));
    }
}

void EventHub::windowEvent(const char* name, std::int32_t pid, xcb_window_t window) {
    WindowNotification n{name, pid, window};
    std::vector<std::pair<Listener, bool>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, l] : listeners_)
            if (l.window) targets.emplace_back(l, l.loop == loop_ && loop_->isCurrentThread());
    }
    emit(targets, &n, nullptr);
}

void EventHub::workspaceEvent(const WorkspaceNotification& notification) {
    std::vector<std::pair<Listener, bool>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, l] : listeners_)
            if (l.workspace) targets.emplace_back(l, l.loop == loop_ && loop_ && loop_->isCurrentThread());
    }
    emit(targets, nullptr, &notification);
}

void EventHub::windowTakenOn(xcb_window_t window) {
    RunLoop* loop;
    {
        std::lock_guard lock(mutex_);
        loop = loop_;
    }
    if (loop) loop->post([this, window] { announceTakenOn(window); });
}

void EventHub::announceTakenOn(xcb_window_t window) {
    // Whatever X told before comes first: a window already gone is not tracked any more, and
    // is not brought back.
    readEvents();
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second.known || it->second.overrideRedirect) return;
    // Only while the window manager still holds it: what it read of it answers at once.
    const FreshRecords* fresh = x_->freshRecords();
    if (!fresh || !fresh->has(window)) return; // its state change, when it comes, tells
    readStates({window});
}

void EventHub::postWorkspace(const WorkspaceNotification& notification) {
    RunLoop* loop;
    {
        std::lock_guard lock(mutex_);
        loop = loop_;
    }
    // In order with the notifications that come from X.
    if (loop)
        loop->post([this, notification] { workspaceEvent(notification); });
    else
        workspaceEvent(notification);
}

// ---- tracking ---------------------------------------------------------------------------------

EventHub::Tracked& EventHub::track(xcb_window_t window, bool overrideRedirect) {
    auto [it, added] = windows_.try_emplace(window);
    if (added) {
        it->second.overrideRedirect = overrideRedirect;
        if (!overrideRedirect) {
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(x_->raw(), window, XCB_CW_EVENT_MASK, &mask);
        }
    }
    return it->second;
}

void EventHub::lookUpPid(xcb_window_t window, Tracked& t) {
    if (t.pid != 0) return;
    WindowRecord r = readWindow(*x_, window, readPid);
    t.pid = r.pid.value_or(0);
}

void EventHub::snapshot() {
    std::vector<xcb_window_t> children = rootChildren(*x_);
    for (const WindowRecord& r : readWindows(*x_, children, trackFields)) {
        if (!r.exists) continue;
        Tracked& t = track(r.id, r.overrideRedirect);
        t.pid = r.pid.value_or(0);
        t.mapped = r.viewable();
        t.iconic = r.wmState == WmState::iconic;
        t.frame = r.frame;
        t.hasStrut = r.strut.has_value();
        t.known = !r.overrideRedirect && r.isAppWindow();
        if (t.known) windowCounts_[t.pid]++;
    }
    active_ = propertyWord(*x_, x_->root(), x_->atoms()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW)
                  .value_or(XCB_WINDOW_NONE);
    if (auto it = windows_.find(active_); it != windows_.end()) activePid_ = it->second.pid;
    desktop_ = propertyWord(*x_, x_->root(), x_->atoms()._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
    monitors_ = readMonitors(*x_);
}

void EventHub::announceCreated(xcb_window_t window, Tracked& t) {
    if (t.known || t.overrideRedirect) return;
    t.known = true;
    lookUpPid(window, t);
    if (windowCounts_[t.pid]++ == 0) workspaceEvent({WorkspaceEvent::appLaunched, t.pid});
    windowEvent(notifications::windowCreated, t.pid, window);
    if (t.hasStrut) workspaceEvent({WorkspaceEvent::displaysChanged, 0});
}

void EventHub::wmStateChanged(xcb_window_t window) {
    readStates({window});
}

void EventHub::lookAtCreated() {
    const std::vector<xcb_window_t> windows = std::move(created_);
    created_.clear();
    if (x_->hasError()) return;
    readStates(windows);
}

void EventHub::readStates(const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = x_->raw();
    const FreshRecords* fresh = x_->freshRecords();
    // A window not announced yet may need the window manager's list of clients: a window it has
    // just taken on comes with the list as it stood then; for any other the list is asked with the
    // windows' own reads, in the same round trip, and dropped when it is not needed. Asked before
    // the windows, it holds every window taken on before any of them however the answers fall.
    const bool anyUnlisted = std::any_of(windows.begin(), windows.end(), [&](xcb_window_t w) {
        auto it = windows_.find(w);
        return it != windows_.end() && !it->second.known && !(fresh && fresh->has(w));
    });
    std::optional<xcb_get_property_cookie_t> listedCookie;
    if (anyUnlisted)
        listedCookie =
            xcb_get_property(c, 0, x_->root(), x_->atoms()._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0, 1u << 16);
    const std::vector<WindowRecord> records =
        readWindows(*x_, windows, readWmState | readAttributes | readPid | readGeometry);
    std::optional<std::vector<std::uint32_t>> serverListed;
    auto listingFor = [&](xcb_window_t w) -> std::vector<std::uint32_t> {
        if (fresh)
            if (auto kept = fresh->listed(w)) return *kept;
        if (!serverListed) {
            if (listedCookie) {
                auto reply =
                    XReply<xcb_get_property_reply_t>(xcb_get_property_reply(c, *listedCookie, nullptr));
                listedCookie.reset();
                serverListed = propertyReplyWords(reply.get());
            } else {
                // Its record went meanwhile: the list is read as it is now.
                serverListed = propertyWords(*x_, x_->root(), x_->atoms()._NET_CLIENT_LIST, XCB_ATOM_WINDOW);
            }
        }
        return *serverListed;
    };
    for (const WindowRecord& r : records) {
        auto it = windows_.find(r.id);
        if (it == windows_.end() || !r.exists || r.overrideRedirect) continue; // gone meanwhile
        Tracked& t = it->second;
        if (!t.known && takenOn(r)) {
            // Windows the window manager took on before this one and whose own state change is
            // still on its way to us go first: announced in the order it took them on, which is
            // the order they asked to be mapped, not the order their reports happen to reach us.
            announceTakenOnBefore(r.id, listingFor(r.id));
            if (t.known) continue;
        }
        stateRead(r, t);
    }
    if (listedCookie) xcb_discard_reply(c, listedCookie->sequence);
}

bool EventHub::takenOn(const WindowRecord& r) {
    return !r.viewable() && (r.wmState == WmState::iconic || r.wmState == WmState::normal);
}

void EventHub::stateRead(const WindowRecord& r, Tracked& t) {
    const xcb_window_t window = r.id;
    if (r.wmState == WmState::iconic && !r.viewable()) {
        if (!t.known) {
            // A window that starts iconic is announced without ever being on screen.
            t.pid = r.pid.value_or(0);
            t.frame = r.frame;
            t.iconic = true;
            announceCreated(window, t);
        } else if (!t.iconic) {
            t.iconic = true;
            windowEvent(notifications::windowMiniaturized, t.pid, window);
        }
    } else if (r.wmState == WmState::normal && !r.viewable() && !t.known) {
        // The window manager took it on but holds its map until it is placed: announced now, so
        // that whoever places it learns of it.
        t.pid = r.pid.value_or(0);
        t.frame = r.frame;
        announceCreated(window, t);
    } else if (!r.wmState && !r.viewable() && t.known) {
        // Withdrawn while iconic.
        announceGone(window, t);
    }
}

void EventHub::announceTakenOnBefore(xcb_window_t window, const std::vector<std::uint32_t>& listed) {
    // The window manager lists its clients in the order it took them on. Only those listed before
    // this one that we have not announced yet are read: normally none.
    std::vector<xcb_window_t> waiting;
    for (xcb_window_t w : listed) {
        if (w == window) break;
        auto it = windows_.find(w);
        if (it != windows_.end() && !it->second.known && !it->second.overrideRedirect) waiting.push_back(w);
    }
    if (waiting.empty()) return;
    for (const WindowRecord& r :
         readWindows(*x_, waiting, readWmState | readAttributes | readPid | readGeometry)) {
        auto it = windows_.find(r.id);
        if (!r.exists || r.overrideRedirect || it == windows_.end() || !takenOn(r)) continue;
        stateRead(r, it->second);
    }
}

void EventHub::announceGone(xcb_window_t window, Tracked& t) {
    if (!t.known) return;
    t.known = false;
    t.iconic = false;
    windowEvent(notifications::elementDestroyed, t.pid, window);
    if (t.hasStrut) workspaceEvent({WorkspaceEvent::displaysChanged, 0});
    if (--windowCounts_[t.pid] <= 0) {
        windowCounts_.erase(t.pid);
        // An app that closed its last window may still run; it ends only when its process does.
        if (!processExists(t.pid) || t.pid == 0) workspaceEvent({WorkspaceEvent::appTerminated, t.pid});
    }
}

void EventHub::activeChanged() {
    xcb_window_t active = propertyWord(*x_, x_->root(), x_->atoms()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW)
                              .value_or(XCB_WINDOW_NONE);
    if (active == active_) return;
    active_ = active;
    if (active == XCB_WINDOW_NONE) return;
    auto it = windows_.find(active);
    std::int32_t pid = 0;
    if (it != windows_.end()) {
        lookUpPid(active, it->second);
        pid = it->second.pid;
    } else {
        pid = readWindow(*x_, active, readPid).pid.value_or(0);
    }
    if (pid != activePid_ && pid != 0) {
        activePid_ = pid;
        workspaceEvent({WorkspaceEvent::appActivated, pid});
    }
    windowEvent(notifications::focusedWindowChanged, pid, active);
    windowEvent(notifications::mainWindowChanged, pid, active);
}

void EventHub::readEvents() {
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_->raw())) {
            handle(event);
            std::free(event);
        }
        if (created_.empty()) break;
        lookAtCreated(); // its reads may bring in more events
    }
    xcb_flush(x_->raw());
    // A dead connection's descriptor stays readable forever: stop watching it rather than spin on
    // reads that can only fail, and stop looking at monitors that can no longer be read.
    if (x_->checkLost()) stopWatching();
}

void EventHub::stopWatching() {
    RunLoop* loop;
    RunLoop::Id watch;
    {
        std::lock_guard lock(mutex_);
        loop = loop_;
        watch = watch_;
        watch_ = 0;
    }
    if (!loop) return;
    if (watch) loop->unwatchFd(watch);
}

void EventHub::handle(xcb_generic_event_t* event) {
    EventReaders::noteHandled();
    const std::uint8_t type = event->response_type & 0x7f;
    const Atoms& a = x_->atoms();
    if (type == 0) return; // a window went away while we asked about it
    // Once the server is gone every read fails, and a failed read would look like windows going.
    if (x_->hasError()) return;
    if (x_->hasRandr() && (type == x_->randrEventBase() + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                           type == x_->randrEventBase() + XCB_RANDR_NOTIFY)) {
        monitors_ = readMonitors(*x_);
        workspaceEvent({WorkspaceEvent::displaysChanged, 0});
        return;
    }
    switch (type) {
    case XCB_CREATE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (e->parent != x_->root()) break;
        const bool added = !windows_.count(e->window);
        Tracked& t = track(e->window, e->override_redirect);
        t.frame = Rect(e->x, e->y, e->width, e->height);
        // Its property changes are reported only from now on: a window manager may already have
        // taken it on and be holding its map until it is placed, which no later event would tell
        // until the hold runs out. Read after asking for the reports, so nothing falls in between:
        // once the events in hand are handled, with the other windows created meanwhile, in one
        // round trip for them all (a burst of new windows is not read one by one).
        if (added && !t.overrideRedirect) created_.push_back(e->window);
        break;
    }
    case XCB_MAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (e->event != x_->root()) break;
        Tracked& t = track(e->window, e->override_redirect);
        t.mapped = true;
        if (t.overrideRedirect) break;
        if (!t.known) {
            WindowRecord r = readWindow(*x_, e->window, trackFields);
            if (!r.exists) break;
            t.frame = r.frame;
            t.hasStrut = r.strut.has_value();
            t.pid = r.pid.value_or(0);
            t.iconic = false;
            announceCreated(e->window, t);
        } else if (t.iconic) {
            t.iconic = false;
            windowEvent(notifications::windowDeminiaturized, t.pid, e->window);
        }
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        if (e->event != x_->root()) break;
        auto it = windows_.find(e->window);
        if (it == windows_.end()) break;
        Tracked& t = it->second;
        t.mapped = false;
        if (!t.known) break;
        if (t.iconic) break; // its state already said so
        // A window manager marks a window iconic before it unmaps it; anything else is a withdrawal,
        // unless the window is back on screen by the time we look (its map is still to come).
        WindowRecord r = readWindow(*x_, e->window, readWmState | readAttributes);
        if (r.exists && r.wmState == WmState::iconic) {
            t.iconic = true;
            windowEvent(notifications::windowMiniaturized, t.pid, e->window);
        } else if (!r.exists || !r.viewable()) {
            announceGone(e->window, t);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        // The window manager's record of it, which readers take instead of asking the server, is
        // out of date from now on, even if that thread has not got to the window's end yet:
        // whoever is told the window has gone must not read it back as still there.
        if (FreshRecords* fresh = x_->freshRecords()) fresh->forget(e->window);
        auto it = windows_.find(e->window);
        if (it == windows_.end()) break;
        if (it->second.known)
            announceGone(e->window, it->second);
        else if (!it->second.overrideRedirect)
            // Never announced, but others may have read it meanwhile (the window manager lists a
            // window before its state comes round to us): they learn that it has gone all the same.
            windowEvent(notifications::elementDestroyed, it->second.pid, e->window);
        windows_.erase(it);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        if (e->event != x_->root()) break;
        if (e->window == x_->root()) {
            lookAtMonitors();
            break;
        }
        auto it = windows_.find(e->window);
        if (it == windows_.end()) break;
        Tracked& t = it->second;
        Rect frame(e->x, e->y, e->width, e->height);
        bool moved = frame.origin != t.frame.origin, resized = frame.size != t.frame.size;
        t.frame = frame;
        if (!t.known) break;
        if (moved) windowEvent(notifications::windowMoved, t.pid, e->window);
        if (resized) windowEvent(notifications::windowResized, t.pid, e->window);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (e->window == x_->root()) {
            if (e->atom == a._NET_ACTIVE_WINDOW) {
                activeChanged();
            } else if (e->atom == a._NET_CURRENT_DESKTOP) {
                auto desktop = propertyWord(*x_, x_->root(), a._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
                if (desktop != desktop_) {
                    desktop_ = desktop;
                    workspaceEvent({WorkspaceEvent::spaceChanged, 0});
                }
            }
            break;
        }
        auto it = windows_.find(e->window);
        if (it == windows_.end()) break;
        Tracked& t = it->second;
        if (e->atom == a._NET_WM_NAME || e->atom == XCB_ATOM_WM_NAME) {
            if (t.known) windowEvent(notifications::titleChanged, t.pid, e->window);
        } else if (e->atom == a._NET_WM_PID) {
            t.pid = 0;
            if (!t.known) lookUpPid(e->window, t);
        } else if (e->atom == a._NET_WM_STRUT || e->atom == a._NET_WM_STRUT_PARTIAL) {
            t.hasStrut = readWindow(*x_, e->window, readStrut).strut.has_value();
            if (t.mapped) workspaceEvent({WorkspaceEvent::displaysChanged, 0});
        } else if (e->atom == a.WM_STATE) {
            wmStateChanged(e->window);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace host
