#include "Host/Desktop/Desktop.h"

#include "Host/Desktop/EventHub.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <unistd.h>

namespace host {

namespace {
std::mutex sharedMutex;

// What is kept per process goes once the process has ended, so these tables hold no more than the
// processes running now (looked over whenever one of them gains an entry, under the desktop's lock).
void forgetEndedProcesses(std::map<std::int32_t, double>& timeouts, std::set<std::int32_t>& hidden,
                          std::map<std::int32_t, std::vector<xcb_window_t>>& hiddenWindows) {
    auto ended = [](std::int32_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; };
    std::erase_if(timeouts, [&](const auto& entry) { return ended(entry.first); });
    for (auto it = hidden.begin(); it != hidden.end();) {
        if (ended(*it)) {
            hiddenWindows.erase(*it);
            it = hidden.erase(it);
        } else {
            ++it;
        }
    }
}
std::shared_ptr<Desktop> sharedDesktop;

constexpr unsigned listFields = readAttributes | readGeometry | readPid | readTitle | readClass |
                                readWmState | readTypes | readStates | readAppId | readTransient;
// The root's children front to back (the server lists them bottom first).
std::vector<xcb_window_t> frontToBack(const XConnection& x) {
    std::vector<xcb_window_t> children = rootChildren(x);
    std::reverse(children.begin(), children.end());
    return children;
}

// Tiny override-redirect windows toolkits keep for themselves are nobody's window to list.
bool isHelperWindow(const WindowRecord& r) {
    return r.frame.width() <= 1 && r.frame.height() <= 1 && r.overrideRedirect;
}

WindowInfo infoOf(const WindowRecord& r, int layer) {
    WindowInfo info;
    info.number = r.id;
    info.ownerPid = r.pid.value_or(0);
    info.ownerName = r.className;
    info.layer = layer;
    info.bounds = r.frame;
    info.onScreen = r.viewable();
    info.name = r.title;
    return info;
}

} // namespace

std::shared_ptr<Desktop> Desktop::open(Options options, std::string* error) {
    std::shared_ptr<Desktop> d(new Desktop());
    d->x_ = XConnection::open(options.displayName, error);
    if (!d->x_) return nullptr;
    auto hubConnection = XConnection::open(options.displayName, error);
    if (!hubConnection) return nullptr;
    // What the window server reads of each window it holds back is what these connections would
    // read next.
    auto fresh = std::make_shared<FreshRecords>();
    if (options.runWindowServer) {
        d->x_->setFreshRecords(fresh);
        hubConnection->setFreshRecords(fresh);
    }
    d->hub_ = std::make_unique<EventHub>(std::move(hubConnection));
    d->entries_ = DesktopEntries(options.applicationFolders);
    if (options.runWindowServer) {
        options.server.displayName = options.displayName;
        d->server_ = std::make_unique<WindowServer>(options.server);
        d->server_->shareFreshRecords(fresh);
        d->server_->setTakenOnHandler([hub = d->hub_.get()](xcb_window_t window) { hub->windowTakenOn(window); });
        if (!d->server_->start(error)) return nullptr;
        d->ownServer_ = true;
    }
    return d;
}

Desktop::~Desktop() {
    // The window server tells the hub of new windows: not once the hub is gone.
    if (server_) server_->setTakenOnHandler(nullptr);
    if (server_) server_->setSyncHandler(nullptr);
    hub_.reset();
    server_.reset();
}

std::shared_ptr<Desktop> Desktop::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedDesktop;
}

void Desktop::setShared(std::shared_ptr<Desktop> desktop) {
    std::lock_guard lock(sharedMutex);
    sharedDesktop = std::move(desktop);
}

void Desktop::setSyncHandler(std::function<void(const SyncRequest&)> handler) {
    if (server_) server_->setSyncHandler(std::move(handler));
}

void Desktop::answerSync(const SyncRequest& request) const {
    host::answerSync(x_->raw(), x_->atoms()._VARANDEL_SYNC, request);
}

bool Desktop::isTrusted() const {
    return !server_ || server_->isGranted();
}

bool Desktop::isLost() const {
    return XConnection::anyLost() || x_->checkLost();
}

// ---- windows ------------------------------------------------------------------------------------

int Desktop::layerOf(const WindowRecord& r) const {
    const Atoms& a = x_->atoms();
    if (r.overrideRedirect) return layers::popup;
    switch (r.type(a)) {
    case WindowType::desktop:
        return layers::desktop;
    case WindowType::dock:
        return layers::dock;
    case WindowType::notification:
        return layers::notification;
    case WindowType::popup:
        return layers::popup;
    default:
        break;
    }
    if (r.hasState(a._NET_WM_STATE_ABOVE)) return layers::floating;
    if (r.hasState(a._NET_WM_STATE_BELOW)) return layers::below;
    return layers::normal;
}

std::vector<WindowInfo> Desktop::windowList(WindowListOption option) const {
    std::vector<WindowRecord> records = readWindows(*x_, frontToBack(*x_), listFields);
    std::vector<WindowInfo> list;
    list.reserve(records.size());
    for (const WindowRecord& r : records) {
        if (!r.exists) continue;
        bool listed = r.viewable() || (option == WindowListOption::all && r.isAppWindow());
        if (!listed) continue;
        if (isHelperWindow(r)) continue;
        list.push_back(infoOf(r, layerOf(r)));
    }
    return list;
}

std::optional<WindowInfo> Desktop::windowInfo(std::uint32_t window) const {
    WindowRecord r = readWindow(*x_, window, listFields);
    if (!r.exists) return std::nullopt;
    return infoOf(r, layerOf(r));
}

std::vector<xcb_window_t> Desktop::frontToBackMaybeOf(std::int32_t pid) const {
    const auto maybe = server_ ? server_->windowsMaybeOf(pid) : std::nullopt;
    // One window or none has no order to learn: the screen's windows are not listed.
    if (maybe && maybe->size() <= 1) return {maybe->begin(), maybe->end()};
    std::vector<xcb_window_t> children = frontToBack(*x_);
    if (maybe) std::erase_if(children, [&](xcb_window_t w) { return !maybe->count(w); });
    return children;
}

std::optional<xcb_window_t> Desktop::frontWindowOf(std::int32_t pid) const {
    for (const WindowRecord& r : readWindows(*x_, frontToBackMaybeOf(pid), listFields)) {
        if (!r.exists || !r.viewable() || r.pid.value_or(0) != pid) continue;
        if (isHelperWindow(r)) continue;
        if (layerOf(r) == layers::normal) return r.id;
    }
    return std::nullopt;
}

std::vector<xcb_window_t> Desktop::windowsOf(std::int32_t pid) const {
    return appWindowsAmong(frontToBackMaybeOf(pid), pid);
}

std::vector<xcb_window_t> Desktop::appWindowsAmong(std::vector<xcb_window_t> windows,
                                                   std::int32_t pid) const {
    // Our window server knows whose its windows are: only those that may be the app's are read,
    // not every window on the screen, which every new window's path would otherwise do a few times.
    if (server_)
        if (auto maybe = server_->windowsMaybeOf(pid))
            std::erase_if(windows, [&](xcb_window_t w) { return !maybe->count(w); });
    std::vector<xcb_window_t> mine;
    for (const WindowRecord& r : readWindows(*x_, windows, readAttributes | readPid | readWmState))
        if (r.isAppWindow() && r.pid == pid) mine.push_back(r.id);
    return mine;
}

std::optional<IconPixels> Desktop::windowIcon(xcb_window_t window, int preferred) const {
    return decodeIcon(propertyWords(*x_, window, x_->atoms()._NET_WM_ICON, XCB_ATOM_CARDINAL), preferred);
}

bool Desktop::knowsAppWithoutAsking(std::int32_t pid) const {
    const FreshRecords* fresh = x_->freshRecords();
    if (!server_ || !fresh) return false;
    const auto maybe = server_->windowsMaybeOf(pid);
    return maybe && maybe->size() == 1 && fresh->has(*maybe->begin());
}

bool Desktop::hasWindowsOf(std::int32_t pid) const {
    if (server_)
        if (auto maybe = server_->windowsMaybeOf(pid)) {
            const std::vector<xcb_window_t> few(maybe->begin(), maybe->end());
            for (const WindowRecord& r : readWindows(*x_, few, readAttributes | readPid | readWmState))
                if (r.isAppWindow() && r.pid == pid) return true;
            return false;
        }
    return !windowsOf(pid).empty();
}

std::optional<xcb_window_t> Desktop::activeWindow() const {
    // Our window server knows which window it made active without asking the X server (the
    // property it publishes says the same once written).
    if (server_ && server_->isGranted()) {
        const xcb_window_t w = server_->activeWindow();
        if (w == XCB_WINDOW_NONE) return std::nullopt;
        return w;
    }
    auto w = propertyWord(*x_, x_->root(), x_->atoms()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    if (!w || *w == XCB_WINDOW_NONE) return std::nullopt;
    return *w;
}

// ---- writes -------------------------------------------------------------------------------------

std::vector<bool> Desktop::setFrames(const std::vector<FrameChange>& changes, double timeout) {
    if (server_) return server_->setFrames(changes, timeout);
    // Without a window server of ours the writes go straight to the X server (and to whoever
    // manages the screen), checked in one batch.
    std::vector<bool> results(changes.size(), false);
    std::vector<std::pair<size_t, xcb_void_cookie_t>> sent;
    for (size_t i = 0; i < changes.size(); ++i) {
        const FrameChange& c = changes[i];
        std::uint16_t mask = 0;
        std::uint32_t values[4];
        int n = 0;
        if (c.position) {
            auto px = toXPosition(c.position->x), py = toXPosition(c.position->y);
            if (!px || !py) continue;
            mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
            values[n++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(*px));
            values[n++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(*py));
        }
        if (c.size) {
            auto w = toXSize(c.size->width), h = toXSize(c.size->height);
            if (!w || !h) continue;
            mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
            values[n++] = *w;
            values[n++] = *h;
        }
        if (mask) sent.emplace_back(i, xcb_configure_window_checked(x_->raw(), c.window, mask, values));
    }
    for (auto& [i, cookie] : sent) {
        xcb_generic_error_t* e = xcb_request_check(x_->raw(), cookie);
        results[i] = !e;
        std::free(e);
    }
    return results;
}

bool Desktop::focus(xcb_window_t window, double timeout) {
    return server_ && server_->focus(window, timeout);
}
bool Desktop::raise(xcb_window_t window, double timeout) {
    return server_ && server_->raise(window, timeout);
}
bool Desktop::setMinimized(xcb_window_t window, bool minimized, double timeout) {
    return server_ && server_->setIconic(window, minimized, timeout);
}
bool Desktop::setFullScreen(xcb_window_t window, bool fullScreen, double timeout) {
    return server_ && server_->setFullScreen(window, fullScreen, timeout);
}
bool Desktop::close(xcb_window_t window, double timeout) {
    return server_ && server_->close(window, timeout);
}

// ---- apps ---------------------------------------------------------------------------------------

AppIdentity Desktop::identity(const WindowRecord& r) const {
    return identifyApp(entries_, r.appId, r.instanceName, r.className);
}

std::vector<xcb_window_t> Desktop::listingOrder() const {
    // Apps in the order their first window was mapped, as the window manager lists clients;
    // windows it does not list (or without a window manager) follow in stacking order.
    std::vector<xcb_window_t> order =
        propertyWords(*x_, x_->root(), x_->atoms()._NET_CLIENT_LIST, XCB_ATOM_WINDOW);
    for (xcb_window_t w : rootChildren(*x_))
        if (std::find(order.begin(), order.end(), w) == order.end()) order.push_back(w);
    return order;
}

std::vector<RunningApp> Desktop::runningApps() const {
    return appsAmong(listingOrder());
}

std::vector<RunningApp> Desktop::appsAmong(const std::vector<xcb_window_t>& order) const {
    std::vector<RunningApp> apps;
    std::map<std::int32_t, size_t> index;
    std::set<std::int32_t> hidden;
    {
        std::lock_guard lock(mutex_);
        hidden = hidden_;
    }
    const std::int32_t self = getpid();
    for (const WindowRecord& r : readWindows(*x_, order, listFields)) {
        if (!r.isAppWindow() || !r.pid) continue;
        auto it = index.find(*r.pid);
        WindowType type = r.type(x_->atoms());
        bool ordinary =
            type == WindowType::normal || type == WindowType::dialog || type == WindowType::utility;
        if (it == index.end()) {
            RunningApp app;
            app.pid = *r.pid;
            AppIdentity id = identity(r);
            if (!id.bundleID.empty()) app.bundleID = id.bundleID;
            app.name = id.name;
            app.isHidden = hidden.count(app.pid) > 0;
            index[app.pid] = apps.size();
            apps.push_back(std::move(app));
            it = index.find(*r.pid);
        }
        if (ordinary && *r.pid != self) apps[it->second].isRegular = true;
    }
    return apps;
}

std::optional<RunningApp> Desktop::app(std::int32_t pid) const {
    // Every new window's path asks this, on the engine's thread: with our window server the few
    // windows that may be the app's are known, in the order it took them on, so they are read
    // once, without listing the screen's windows first.
    if (server_)
        if (auto maybe = server_->windowsMaybeOf(pid)) {
            std::vector<xcb_window_t> order;
            for (xcb_window_t w : server_->managedWindows())
                if (maybe->erase(w)) order.push_back(w);
            // Windows left with a state by an earlier window manager are not listed: they follow
            // in stacking order, as listingOrder() puts them.
            if (!maybe->empty())
                for (xcb_window_t w : rootChildren(*x_))
                    if (maybe->count(w)) order.push_back(w);
            for (RunningApp& a : appsAmong(order))
                if (a.pid == pid) return a;
            return std::nullopt;
        }
    for (RunningApp& a : appsAmong(appWindowsAmong(listingOrder(), pid)))
        if (a.pid == pid) return a;
    return std::nullopt;
}

std::optional<std::int32_t> Desktop::frontmostApp() const {
    auto active = activeWindow();
    if (!active) return std::nullopt;
    // Our window server knows whose the window it made active is.
    if (server_)
        if (auto pid = server_->pidOf(*active); pid && *pid > 0) return *pid;
    WindowRecord r = readWindow(*x_, *active, readPid | readAttributes);
    if (!r.exists || !r.pid) return std::nullopt;
    return r.pid;
}

bool Desktop::activate(std::int32_t pid) {
    std::vector<xcb_window_t> windows = windowsOf(pid);
    if (windows.empty()) return false;
    // The front window on screen, else the front iconic one brought back.
    for (const WindowRecord& r : readWindows(*x_, windows, readAttributes))
        if (r.viewable()) return focus(r.id, timeout(pid));
    if (!setMinimized(windows.front(), false, timeout(pid))) return false;
    return focus(windows.front(), timeout(pid));
}

bool Desktop::setHidden(std::int32_t pid, bool hide) {
    if (hide) {
        std::vector<xcb_window_t> taken;
        for (const WindowRecord& r : readWindows(*x_, windowsOf(pid), readAttributes))
            if (r.viewable() && setMinimized(r.id, true, timeout(pid))) taken.push_back(r.id);
        {
            std::lock_guard lock(mutex_);
            if (hidden_.count(pid)) return true;
            forgetEndedProcesses(timeouts_, hidden_, hiddenWindows_);
            hidden_.insert(pid);
            hiddenWindows_[pid] = taken;
        }
        hub_->postWorkspace({WorkspaceEvent::appHidden, pid});
        return true;
    }
    std::vector<xcb_window_t> taken;
    {
        std::lock_guard lock(mutex_);
        if (!hidden_.count(pid)) return false;
        hidden_.erase(pid);
        taken = hiddenWindows_[pid];
        hiddenWindows_.erase(pid);
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        setMinimized(*it, false, timeout(pid));
    hub_->postWorkspace({WorkspaceEvent::appShown, pid});
    return true;
}

bool Desktop::launch(const std::string& bundleID) {
    std::optional<DesktopEntry> entry = entries_.byId(bundleID);
    if (!entry) entry = entries_.byWMClass(bundleID);
    if (!entry) return false;
    return launchEntry(*entry).has_value();
}

// ---- displays and desktops ----------------------------------------------------------------------

std::vector<DisplayInfo> Desktop::displays() const {
    return makeDisplays(*x_, readMonitors(*x_), screenStruts(*x_));
}

bool Desktop::publishesDesktops(xcb_window_t about) const {
    // Asked for every new window's facts: as read with the window when our window server has
    // just read it, else both properties in one trip to the X server.
    std::optional<RootDesktops> desktops;
    if (const FreshRecords* fresh = x_->freshRecords(); fresh && about != XCB_WINDOW_NONE)
        desktops = fresh->desktops(about);
    if (!desktops) desktops = takeRootDesktops(*x_, askRootDesktops(*x_));
    if (!desktops->current || !desktops->count) return false;
    // Our own window server publishes its single desktop for pagers: that is no Spaces of their own.
    return !(*desktops->count == 1 && server_ && server_->isGranted());
}

std::optional<std::uint32_t> Desktop::currentDesktop() const {
    return propertyWord(*x_, x_->root(), x_->atoms()._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
}

std::optional<std::uint32_t> Desktop::desktopOf(xcb_window_t window) const {
    // A window's read: answered from what was read of it already, where it was.
    return readWindow(*x_, window, readDesktop).desktop;
}

// ---- pointer ------------------------------------------------------------------------------------

Point Desktop::pointerLocation() const {
    auto p = XReply<xcb_query_pointer_reply_t>(
        xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
    if (!p) return {};
    return Point{double(p->root_x), double(p->root_y)};
}

int Desktop::pressedButtons() const {
    auto p = XReply<xcb_query_pointer_reply_t>(
        xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
    return p ? host::pressedButtons(p->mask) : 0;
}

void Desktop::warpPointer(Point to) {
    auto x = toXPosition(to.x), y = toXPosition(to.y);
    if (!x || !y) return;
    xcb_warp_pointer(x_->raw(), XCB_WINDOW_NONE, x_->root(), 0, 0, 0, 0, *x, *y);
    x_->sync();
}

// ---- time-outs ----------------------------------------------------------------------------------

void Desktop::setTimeout(std::optional<std::int32_t> pid, double seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) return;
    std::lock_guard lock(mutex_);
    // Zero means the default, as it does for a messaging time-out.
    if (!pid)
        defaultTimeout_ = seconds > 0 ? seconds : 2.0;
    else if (seconds > 0) {
        forgetEndedProcesses(timeouts_, hidden_, hiddenWindows_);
        timeouts_[*pid] = seconds;
    } else
        timeouts_.erase(*pid);
}

double Desktop::timeout(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = timeouts_.find(pid);
    return it != timeouts_.end() ? it->second : defaultTimeout_;
}

} // namespace host
