#include "Host/Desktop/WindowServer.h"

#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/WindowRecord.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace host {

namespace {

constexpr std::uint32_t wmStateWithdrawn = 0;
constexpr std::uint32_t wmStateNormal = 1;
constexpr std::uint32_t wmStateIconic = 3;

// _NET_WM_MOVERESIZE directions.
constexpr std::uint32_t moveResizeMove = 8;
constexpr std::uint32_t moveResizeCancel = 11;

// _NET_WM_STATE actions.
constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;
constexpr std::uint32_t stateToggle = 2;

constexpr std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

void sendClientMessage(xcb_connection_t* c, xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                       std::uint32_t mask, std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (std::uint32_t d : data)
        event.data.data32[i++] = d;
    xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&event));
}

} // namespace

WindowServer::WindowServer(WindowServerOptions options) : options_(std::move(options)) {}

WindowServer::~WindowServer() {
    stop();
}

bool WindowServer::start(std::string* error) {
    if (running_) return true;
    x_ = XConnection::open(options_.displayName, error);
    if (!x_) return false;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    running_ = true;
    thread_ = std::thread([this] { threadMain(); });
    return true;
}

void WindowServer::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    std::uint64_t one = 1;
    ssize_t n = write(wakeFd_, &one, sizeof one);
    (void)n;
    thread_.join();
    close(wakeFd_);
    wakeFd_ = -1;
    x_.reset();
}

bool WindowServer::waitUntilGranted(bool granted, double timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(timeout),
                             [&] { return granted_.load() == granted; });
}

void WindowServer::setGrantHandler(std::function<void(bool)> handler) {
    std::lock_guard lock(mutex_);
    grantHandler_ = std::move(handler);
}

std::vector<xcb_window_t> WindowServer::managedWindows() const {
    std::lock_guard lock(mutex_);
    return clientOrderCopy_;
}

xcb_window_t WindowServer::activeWindow() const {
    std::lock_guard lock(mutex_);
    return activeCopy_;
}

// ---- commands -------------------------------------------------------------------------------

bool WindowServer::runCommand(std::function<void()> work, double timeout) {
    if (!running_) return false;
    if (std::this_thread::get_id() == thread_.get_id()) {
        work();
        return true;
    }
    struct State {
        bool done = false;
    };
    auto state = std::make_shared<State>();
    {
        std::lock_guard lock(mutex_);
        commands_.push_back([this, state, work = std::move(work)] {
            work();
            std::lock_guard inner(mutex_);
            state->done = true;
            changed_.notify_all();
        });
    }
    std::uint64_t one = 1;
    ssize_t n = write(wakeFd_, &one, sizeof one);
    (void)n;
    std::unique_lock lock(mutex_);
    // The work owns nothing of the caller's stack, so a caller that gives up leaves it harmless.
    return changed_.wait_for(lock, std::chrono::duration<double>(timeout), [&] {
        return state->done || !running_.load();
    }) && state->done;
}

void WindowServer::runCommands() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (commands_.empty()) return;
            work = std::move(commands_.front());
            commands_.pop_front();
        }
        work();
    }
}

std::vector<bool> WindowServer::setFrames(const std::vector<FrameChange>& changes, double timeout) {
    auto results = std::make_shared<std::vector<bool>>(changes.size(), false);
    bool ran = runCommand(
        [this, changes, results] {
            xcb_connection_t* c = x_->raw();
            std::vector<std::pair<size_t, xcb_void_cookie_t>> sent;
            std::vector<std::pair<size_t, xcb_get_window_attributes_cookie_t>> probes;
            for (size_t i = 0; i < changes.size(); ++i) {
                const FrameChange& change = changes[i];
                std::uint16_t mask = 0;
                std::uint32_t values[4];
                int n = 0;
                bool valid = true;
                if (change.position) {
                    auto px = toXPosition(change.position->x), py = toXPosition(change.position->y);
                    if (!px || !py)
                        valid = false;
                    else {
                        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
                        values[n++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(*px));
                        values[n++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(*py));
                    }
                }
                if (change.size) {
                    auto w = toXSize(change.size->width), h = toXSize(change.size->height);
                    if (!w || !h)
                        valid = false;
                    else {
                        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
                        values[n++] = *w;
                        values[n++] = *h;
                    }
                }
                if (!valid || change.window == XCB_WINDOW_NONE) continue;
                if (mask == 0)
                    probes.emplace_back(i,
                                        xcb_get_window_attributes(c, change.window)); // only: does it exist?
                else
                    sent.emplace_back(i, xcb_configure_window_checked(c, change.window, mask, values));
            }
            // The first answer waits for one round trip; the rest are in by then.
            for (auto& [i, cookie] : sent) {
                xcb_generic_error_t* e = xcb_request_check(c, cookie);
                (*results)[i] = e == nullptr;
                std::free(e);
            }
            for (auto& [i, cookie] : probes) {
                auto reply = XReply<xcb_get_window_attributes_reply_t>(
                    xcb_get_window_attributes_reply(c, cookie, nullptr));
                (*results)[i] = reply != nullptr;
            }
        },
        timeout);
    if (!ran) return std::vector<bool>(changes.size(), false);
    return *results;
}

bool WindowServer::focus(xcb_window_t window, double timeout) {
    auto result = std::make_shared<bool>(false);
    bool ran = runCommand(
        [this, window, result] {
            WindowRecord r = readWindow(*x_, window, readHints | readProtocols);
            if (!r.exists || !r.viewable() || r.overrideRedirect) return;
            if (granted_) {
                auto it = clients_.find(window);
                if (it == clients_.end() || it->second.iconic) return;
                *result = focusClient(window);
            } else {
                // Another window manager decides; ask it as a pager would.
                if (!r.acceptsInput && !r.takesFocus) return;
                sendClientMessage(x_->raw(), x_->root(), window, x_->atoms()._NET_ACTIVE_WINDOW,
                                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                  {2, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
                *result = true;
            }
            flushDirty();
            x_->sync();
        },
        timeout);
    return ran && *result;
}

bool WindowServer::raise(xcb_window_t window, double timeout) {
    auto result = std::make_shared<bool>(false);
    bool ran = runCommand(
        [this, window, result] {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_generic_error_t* e = xcb_request_check(
                x_->raw(),
                xcb_configure_window_checked(x_->raw(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
            *result = e == nullptr;
            std::free(e);
            if (*result) stackingDirty_ = true;
            flushDirty();
        },
        timeout);
    return ran && *result;
}

bool WindowServer::setIconic(xcb_window_t window, bool iconic, double timeout) {
    auto result = std::make_shared<bool>(false);
    bool ran = runCommand(
        [this, window, iconic, result] {
            WindowRecord r = readWindow(*x_, window, readWmState);
            if (!r.exists || r.overrideRedirect) return;
            if (granted_ && clients_.count(window)) {
                if (iconic)
                    iconify(window);
                else
                    deiconify(window);
            } else if (iconic) {
                sendClientMessage(x_->raw(), x_->root(), window, x_->atoms().WM_CHANGE_STATE,
                                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                  {wmStateIconic, 0, 0, 0, 0});
            } else {
                xcb_map_window(x_->raw(), window); // the managing window manager sees a map request
            }
            flushDirty();
            x_->sync();
            *result = true;
        },
        timeout);
    return ran && *result;
}

bool WindowServer::setFullScreen(xcb_window_t window, bool on, double timeout) {
    auto result = std::make_shared<bool>(false);
    bool ran = runCommand(
        [this, window, on, result] {
            WindowRecord r = readWindow(*x_, window, 0);
            if (!r.exists || r.overrideRedirect) return;
            if (granted_ && clients_.count(window)) {
                fullScreen(window, on);
            } else {
                sendClientMessage(
                    x_->raw(), x_->root(), window, x_->atoms()._NET_WM_STATE,
                    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                    {on ? stateAdd : stateRemove, x_->atoms()._NET_WM_STATE_FULLSCREEN, 0, 2, 0});
            }
            flushDirty();
            x_->sync();
            *result = true;
        },
        timeout);
    return ran && *result;
}

bool WindowServer::close(xcb_window_t window, double timeout) {
    auto result = std::make_shared<bool>(false);
    bool ran = runCommand(
        [this, window, result] {
            WindowRecord r = readWindow(*x_, window, 0);
            if (!r.exists) return;
            closeClient(window);
            x_->sync();
            *result = true;
        },
        timeout);
    return ran && *result;
}

// ---- the thread -----------------------------------------------------------------------------

void WindowServer::threadMain() {
    pthread_setname_np(pthread_self(), "varandel.wm");
    xcb_connection_t* c = x_->raw();
    check_ = xcb_generate_id(c);
    const std::uint32_t checkValues[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check_, x_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, checkValues);
    tryTakeScreen();

    for (;;) {
        drainEvents();
        runCommands();
        flushDirty();
        drainEvents();
        xcb_flush(c);
        if (xcb_connection_has_error(c)) break;
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) break;
        }
        int timeoutMs = -1;
        if (!granted_)
            timeoutMs = std::max(0, static_cast<int>((nextTry_ - monotonicSeconds()) * 1000.0) + 1);
        pollfd fds[2] = {{x_->fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t value;
            while (read(wakeFd_, &value, sizeof value) > 0) {
            }
        }
        if (!granted_ && monotonicSeconds() >= nextTry_) tryTakeScreen();
    }

    x_->checkLost(); // a server that went away ends the process's desktop: reported, not hidden
    runCommands();
    if (!xcb_connection_has_error(c)) {
        if (granted_) releaseScreen(true);
        xcb_destroy_window(c, check_);
        x_->sync();
    }
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }
    if (granted_.exchange(false)) {
        std::function<void(bool)> handler;
        {
            std::lock_guard lock(mutex_);
            handler = grantHandler_;
        }
        if (handler) handler(false);
    }
}

void WindowServer::drainEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->raw())) {
        handleEvent(event);
        std::free(event);
    }
}

void WindowServer::tryTakeScreen() {
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    nextTry_ = monotonicSeconds() + options_.retryInterval;
    struct Count {
        WindowServer* self;
        ~Count() {
            self->attempts_++;
            std::lock_guard lock(self->mutex_);
            self->changed_.notify_all();
        }
    } count{this};

    auto owner = XReply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a.wmSelection), nullptr));
    if (!owner) return;
    if (owner->owner != XCB_WINDOW_NONE && owner->owner != check_) {
        // Learn at once when that window manager goes away, besides looking again now and then.
        if (watchedOwner_ != owner->owner) {
            watchedOwner_ = owner->owner;
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, watchedOwner_, XCB_CW_EVENT_MASK, &mask);
        }
        return;
    }
    xcb_set_selection_owner(c, check_, a.wmSelection, XCB_CURRENT_TIME);
    owner = XReply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a.wmSelection), nullptr));
    if (!owner || owner->owner != check_) return;

    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_generic_error_t* e = xcb_request_check(
        c, xcb_change_window_attributes_checked(c, x_->root(), XCB_CW_EVENT_MASK, &rootMask));
    if (e) {
        // A window manager that never took the selection holds the redirection.
        std::free(e);
        xcb_set_selection_owner(c, XCB_WINDOW_NONE, a.wmSelection, XCB_CURRENT_TIME);
        x_->sync();
        return;
    }
    watchedOwner_ = XCB_WINDOW_NONE;
    sendClientMessage(c, x_->root(), x_->root(), a.MANAGER, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                      {XCB_CURRENT_TIME, a.wmSelection, check_, 0, 0});

    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 32,
                        1, &check_);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check_, a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 32, 1,
                        &check_);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check_, a._NET_WM_NAME, a.UTF8_STRING, 8,
                        static_cast<std::uint32_t>(options_.name.size()), options_.name.data());
    const xcb_atom_t supported[] = {a._NET_SUPPORTED,
                                    a._NET_SUPPORTING_WM_CHECK,
                                    a._NET_CLIENT_LIST,
                                    a._NET_CLIENT_LIST_STACKING,
                                    a._NET_ACTIVE_WINDOW,
                                    a._NET_WORKAREA,
                                    a._NET_WM_NAME,
                                    a._NET_WM_STATE,
                                    a._NET_WM_STATE_FULLSCREEN,
                                    a._NET_WM_STATE_HIDDEN,
                                    a._NET_WM_STATE_ABOVE,
                                    a._NET_WM_STATE_BELOW,
                                    a._NET_WM_MOVERESIZE,
                                    a._NET_MOVERESIZE_WINDOW,
                                    a._NET_CLOSE_WINDOW,
                                    a._NET_WM_WINDOW_TYPE,
                                    a._NET_WM_STRUT,
                                    a._NET_WM_STRUT_PARTIAL,
                                    a._NET_FRAME_EXTENTS,
                                    a._NET_REQUEST_FRAME_EXTENTS};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), a._NET_SUPPORTED, XCB_ATOM_ATOM, 32,
                        sizeof supported / sizeof supported[0], supported);

    for (std::uint16_t lock : lockVariants) {
        for (std::uint8_t button : {std::uint8_t(1), std::uint8_t(3)})
            xcb_grab_button(c, 0, x_->root(),
                            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_POINTER_MOTION,
                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_NONE, button,
                            static_cast<std::uint16_t>(options_.dragModifier | lock));
    }
    if (x_->hasRandr())
        xcb_randr_select_input(c, x_->root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    adoptExisting();
    active_ = XCB_WINDOW_NONE;
    setActive(XCB_WINDOW_NONE);
    clientListDirty_ = stackingDirty_ = workareaDirty_ = true;
    flushDirty();
    x_->sync();

    granted_ = true;
    std::function<void(bool)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = grantHandler_;
        changed_.notify_all();
    }
    if (handler) handler(true);
}

void WindowServer::releaseScreen(bool clearProperties) {
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    endDrag();
    xcb_ungrab_button(c, XCB_BUTTON_INDEX_ANY, x_->root(), XCB_MOD_MASK_ANY);
    for (auto& [id, client] : clients_) {
        xcb_ungrab_button(c, XCB_BUTTON_INDEX_ANY, id, XCB_MOD_MASK_ANY);
        const std::uint32_t none = 0;
        xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &none);
        if (clearProperties && client.iconic) {
            // Leaving: nothing stays hidden with no one to bring it back.
            changeStates(id, {}, {a._NET_WM_STATE_HIDDEN});
            setWmState(id, wmStateNormal);
            xcb_map_window(c, id);
        }
    }
    const std::uint32_t rootMask = 0;
    xcb_change_window_attributes(c, x_->root(), XCB_CW_EVENT_MASK, &rootMask);
    if (clearProperties) {
        for (xcb_atom_t p : {a._NET_SUPPORTING_WM_CHECK, a._NET_SUPPORTED, a._NET_CLIENT_LIST,
                             a._NET_CLIENT_LIST_STACKING, a._NET_ACTIVE_WINDOW, a._NET_WORKAREA})
            xcb_delete_property(c, x_->root(), p);
    }
    clients_.clear();
    clientOrder_.clear();
    active_ = XCB_WINDOW_NONE;
    {
        std::lock_guard lock(mutex_);
        clientOrderCopy_.clear();
        activeCopy_ = XCB_WINDOW_NONE;
    }
    if (clearProperties) {
        xcb_set_selection_owner(c, XCB_WINDOW_NONE, a.wmSelection, XCB_CURRENT_TIME);
    } else {
        // The new window manager waits for our selection window to go; make a fresh one for later.
        xcb_destroy_window(c, check_);
        check_ = xcb_generate_id(c);
        const std::uint32_t checkValues[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check_, x_->root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, checkValues);
    }
    x_->sync();
    granted_ = false;
    nextTry_ = monotonicSeconds() + options_.retryInterval;
    std::function<void(bool)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = grantHandler_;
        changed_.notify_all();
    }
    if (handler && !clearProperties) handler(false);
}

void WindowServer::adoptExisting() {
    for (const WindowRecord& r : readWindows(*x_, rootChildren(*x_), readAttributes | readWmState)) {
        if (!r.exists || r.overrideRedirect || r.id == check_) continue;
        if (r.viewable())
            manage(r.id, false);
        else if (r.wmState == WmState::iconic) {
            manage(r.id, false);
            clients_[r.id].iconic = true;
        }
    }
}

// ---- managing windows -----------------------------------------------------------------------

void WindowServer::grabButtons(xcb_window_t window) {
    // Clicks are taken synchronously and replayed to the window after focusing it.
    for (std::uint8_t button : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)})
        xcb_grab_button(x_->raw(), 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC,
                        XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_NONE, button, XCB_MOD_MASK_ANY);
}

void WindowServer::manage(xcb_window_t window, bool mapNow) {
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    if (clients_.count(window)) return;
    WindowRecord r = readWindow(*x_, window,
                                readAttributes | readGeometry | readWmState | readStates | readTypes |
                                    readHints | readProtocols | readSizeHints | readStrut | readTransient);
    if (!r.exists || r.overrideRedirect) return;
    Client client;
    client.id = window;
    client.acceptsInput = r.acceptsInput;
    client.takesFocus = r.takesFocus;
    client.deletable = r.deletable;
    client.minimum = r.sizeHints.minimum;
    client.maximum = r.sizeHints.maximum;
    WindowType type = r.type(a);
    client.focusable =
        type != WindowType::dock && type != WindowType::desktop && type != WindowType::notification;
    clients_[window] = client;
    clientOrder_.push_back(window);

    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    grabButtons(window);
    const std::uint32_t extents[4] = {0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 32, 4,
                        extents);
    clientListDirty_ = stackingDirty_ = true;
    if (r.strut) workareaDirty_ = true;

    if (!mapNow) {
        if (r.viewable()) setWmState(window, wmStateNormal);
        return;
    }
    if (r.startsIconic) {
        clients_[window].iconic = true;
        setWmState(window, wmStateIconic);
        changeStates(window, {a._NET_WM_STATE_HIDDEN}, {});
        return;
    }
    setWmState(window, wmStateNormal);
    changeStates(window, {}, {a._NET_WM_STATE_HIDDEN});
    if (r.hasState(a._NET_WM_STATE_FULLSCREEN)) {
        clients_[window].restore = r.frame;
        clients_[window].fullScreen = true;
        Rect m = monitorFor(r.frame);
        const std::uint32_t values[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(m.x())),
                                        static_cast<std::uint32_t>(static_cast<std::int32_t>(m.y())),
                                        static_cast<std::uint32_t>(m.width()),
                                        static_cast<std::uint32_t>(m.height())};
        xcb_configure_window(c, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    xcb_map_window(c, window);
    // A new window comes to the front with the focus, as a newly opened window does.
    if (client.focusable && (client.acceptsInput || client.takesFocus)) focusClient(window);
}

void WindowServer::unmanage(xcb_window_t window, bool windowGone) {
    auto it = clients_.find(window);
    if (it == clients_.end()) return;
    if (drag_ && drag_->window == window) endDrag();
    clients_.erase(it);
    clientOrder_.erase(std::remove(clientOrder_.begin(), clientOrder_.end(), window), clientOrder_.end());
    if (!windowGone) {
        xcb_connection_t* c = x_->raw();
        xcb_delete_property(c, window, x_->atoms().WM_STATE);
        xcb_ungrab_button(c, XCB_BUTTON_INDEX_ANY, window, XCB_MOD_MASK_ANY);
        const std::uint32_t none = 0;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &none);
    }
    clientListDirty_ = stackingDirty_ = workareaDirty_ = true;
    if (active_ == window) focusTopmost(window);
}

void WindowServer::mapRequest(xcb_window_t window) {
    auto it = clients_.find(window);
    if (it == clients_.end()) {
        manage(window, true);
        return;
    }
    if (it->second.iconic)
        deiconify(window);
    else
        xcb_map_window(x_->raw(), window);
}

void WindowServer::configureRequest(const xcb_configure_request_event_t* e) {
    // Apps may place and size themselves, as they can elsewhere; grant exactly what was asked.
    std::uint32_t values[7];
    int n = 0;
    std::uint16_t mask = e->value_mask;
    if (mask & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(e->x));
    if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(e->y));
    if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = e->width;
    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = e->height;
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = e->border_width;
    if (mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = e->sibling;
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = e->stack_mode;
    xcb_configure_window(x_->raw(), e->window, mask, values);
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) stackingDirty_ = true;
}

void WindowServer::setWmState(xcb_window_t window, std::uint32_t state) {
    const std::uint32_t data[2] = {state, XCB_WINDOW_NONE};
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, window, x_->atoms().WM_STATE, x_->atoms().WM_STATE,
                        32, 2, data);
}

void WindowServer::changeStates(xcb_window_t window, const std::vector<xcb_atom_t>& add,
                                const std::vector<xcb_atom_t>& remove) {
    std::vector<std::uint32_t> states = propertyWords(*x_, window, x_->atoms()._NET_WM_STATE, XCB_ATOM_ATOM);
    std::vector<std::uint32_t> next;
    for (std::uint32_t s : states)
        if (std::find(remove.begin(), remove.end(), s) == remove.end() &&
            std::find(next.begin(), next.end(), s) == next.end())
            next.push_back(s);
    for (xcb_atom_t s : add)
        if (std::find(next.begin(), next.end(), s) == next.end()) next.push_back(s);
    if (next == states) return;
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, window, x_->atoms()._NET_WM_STATE, XCB_ATOM_ATOM,
                        32, static_cast<std::uint32_t>(next.size()), next.data());
}

void WindowServer::setActive(xcb_window_t window) {
    active_ = window;
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_ACTIVE_WINDOW,
                        XCB_ATOM_WINDOW, 32, 1, &window);
    std::lock_guard lock(mutex_);
    activeCopy_ = window;
}

bool WindowServer::focusClient(xcb_window_t window) {
    auto it = clients_.find(window);
    if (it == clients_.end()) return false;
    const Client& client = it->second;
    if (!client.acceptsInput && !client.takesFocus) return false;
    xcb_connection_t* c = x_->raw();
    if (client.acceptsInput) xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    if (client.takesFocus)
        sendClientMessage(c, window, window, x_->atoms().WM_PROTOCOLS, XCB_EVENT_MASK_NO_EVENT,
                          {x_->atoms().WM_TAKE_FOCUS, XCB_CURRENT_TIME, 0, 0, 0});
    raiseClient(window);
    setActive(window);
    return true;
}

void WindowServer::focusNone() {
    xcb_set_input_focus(x_->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    setActive(XCB_WINDOW_NONE);
}

void WindowServer::focusTopmost(xcb_window_t except) {
    std::vector<xcb_window_t> order = rootChildren(*x_);
    std::vector<xcb_window_t> candidates;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto c = clients_.find(*it);
        if (*it != except && c != clients_.end() && !c->second.iconic && c->second.focusable &&
            (c->second.acceptsInput || c->second.takesFocus))
            candidates.push_back(*it);
    }
    for (const WindowRecord& r : readWindows(*x_, candidates, readAttributes)) {
        if (r.exists && r.viewable()) {
            focusClient(r.id);
            return;
        }
    }
    focusNone();
}

void WindowServer::raiseClient(xcb_window_t window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x_->raw(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    stackingDirty_ = true;
}

void WindowServer::iconify(xcb_window_t window) {
    auto it = clients_.find(window);
    if (it == clients_.end() || it->second.iconic) return;
    if (drag_ && drag_->window == window) endDrag();
    it->second.iconic = true;
    // The state changes before the unmap, so whoever sees the unmap already reads the new state.
    setWmState(window, wmStateIconic);
    changeStates(window, {x_->atoms()._NET_WM_STATE_HIDDEN}, {});
    WindowRecord r = readWindow(*x_, window, readAttributes);
    if (r.viewable()) {
        it->second.expectedUnmaps++;
        xcb_unmap_window(x_->raw(), window);
    }
    if (active_ == window) focusTopmost(window);
}

void WindowServer::deiconify(xcb_window_t window) {
    auto it = clients_.find(window);
    if (it == clients_.end()) return;
    bool was = it->second.iconic;
    it->second.iconic = false;
    if (was) {
        setWmState(window, wmStateNormal);
        changeStates(window, {}, {x_->atoms()._NET_WM_STATE_HIDDEN});
    }
    xcb_map_window(x_->raw(), window);
    raiseClient(window);
}

Rect WindowServer::monitorFor(const Rect& frame) {
    std::vector<MonitorRecord> monitors = readMonitors(*x_);
    const MonitorRecord* best = &monitors.front();
    double bestArea = -1;
    for (const MonitorRecord& m : monitors) {
        double area = m.frame.overlapArea(frame);
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    return best->frame;
}

std::optional<Rect> WindowServer::frameOf(xcb_window_t window) {
    auto g = XReply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(x_->raw(), xcb_get_geometry(x_->raw(), window), nullptr));
    if (!g) return std::nullopt;
    return Rect(g->x, g->y, g->width, g->height);
}

void WindowServer::fullScreen(xcb_window_t window, bool on) {
    auto it = clients_.find(window);
    if (it == clients_.end() || it->second.fullScreen == on) {
        // Keep the property truthful even when nothing else changes.
        if (it != clients_.end())
            changeStates(window,
                         on ? std::vector<xcb_atom_t>{x_->atoms()._NET_WM_STATE_FULLSCREEN}
                            : std::vector<xcb_atom_t>{},
                         on ? std::vector<xcb_atom_t>{}
                            : std::vector<xcb_atom_t>{x_->atoms()._NET_WM_STATE_FULLSCREEN});
        return;
    }
    std::optional<Rect> frame = frameOf(window);
    if (!frame) return;
    Rect target;
    if (on) {
        it->second.restore = *frame;
        target = monitorFor(*frame);
        changeStates(window, {x_->atoms()._NET_WM_STATE_FULLSCREEN}, {});
    } else {
        target = it->second.restore;
        changeStates(window, {}, {x_->atoms()._NET_WM_STATE_FULLSCREEN});
    }
    it->second.fullScreen = on;
    auto px = toXPosition(target.x()), py = toXPosition(target.y());
    auto w = toXSize(target.width()), h = toXSize(target.height());
    if (px && py && w && h) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(*px)),
                                        static_cast<std::uint32_t>(static_cast<std::int32_t>(*py)), *w, *h};
        xcb_configure_window(x_->raw(), window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    if (on) raiseClient(window);
}

void WindowServer::closeClient(xcb_window_t window) {
    WindowRecord r = readWindow(*x_, window, readProtocols);
    if (r.deletable)
        sendClientMessage(x_->raw(), window, window, x_->atoms().WM_PROTOCOLS, XCB_EVENT_MASK_NO_EVENT,
                          {x_->atoms().WM_DELETE_WINDOW, XCB_CURRENT_TIME, 0, 0, 0});
    else
        xcb_kill_client(x_->raw(), window);
}

// ---- pointer: click to focus, drags ---------------------------------------------------------

void WindowServer::buttonPress(const xcb_button_press_event_t* e) {
    xcb_connection_t* c = x_->raw();
    if (e->event == x_->root()) {
        // Super+drag on the root's passive grab; the window under the pointer is the child.
        auto it = clients_.find(e->child);
        if (it == clients_.end() || it->second.iconic || it->second.fullScreen || drag_) return;
        std::optional<Rect> frame = frameOf(e->child);
        if (!frame) return;
        bool resize = e->detail == 3;
        int edgeX = resize ? (e->root_x < frame->x() + frame->width() / 2 ? -1 : 1) : 0;
        int edgeY = resize ? (e->root_y < frame->y() + frame->height() / 2 ? -1 : 1) : 0;
        if (it->second.focusable) focusClient(e->child);
        beginDrag(e->child, resize, edgeX, edgeY, e->root_x, e->root_y, false);
        return;
    }
    auto it = clients_.find(e->event);
    if (it != clients_.end() && it->second.focusable && !it->second.iconic) {
        if (active_ != e->event)
            focusClient(e->event);
        else
            raiseClient(e->event);
    }
    // Hand the click on to the window as if nothing had been in between.
    xcb_allow_events(c, XCB_ALLOW_REPLAY_POINTER, e->time);
}

void WindowServer::beginDrag(xcb_window_t window, bool resize, int edgeX, int edgeY, double rootX,
                             double rootY, bool grab) {
    std::optional<Rect> frame = frameOf(window);
    if (!frame) return;
    if (grab) {
        auto reply = XReply<xcb_grab_pointer_reply_t>(xcb_grab_pointer_reply(
            x_->raw(),
            xcb_grab_pointer(
                x_->raw(), 0, x_->root(), XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr));
        if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) return;
        // A release that came before the grab will never reach us: then there is no drag.
        auto pointer = XReply<xcb_query_pointer_reply_t>(
            xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
        if (!pointer || !(pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3))) {
            xcb_ungrab_pointer(x_->raw(), XCB_CURRENT_TIME);
            return;
        }
    }
    Drag d;
    d.window = window;
    d.resize = resize;
    d.edgeX = edgeX;
    d.edgeY = edgeY;
    d.startX = rootX;
    d.startY = rootY;
    d.startFrame = *frame;
    d.activeGrab = grab;
    drag_ = d;
    dragging_ = true;
}

void WindowServer::motion(double rootX, double rootY) {
    if (!drag_) return;
    const Drag& d = *drag_;
    double dx = rootX - d.startX, dy = rootY - d.startY;
    Rect f = d.startFrame;
    if (!d.resize) {
        f.origin.x += dx;
        f.origin.y += dy;
    } else {
        auto it = clients_.find(d.window);
        double minW = 1, minH = 1, maxW = 32767, maxH = 32767;
        if (it != clients_.end()) {
            if (it->second.minimum) {
                minW = std::max(minW, it->second.minimum->width);
                minH = std::max(minH, it->second.minimum->height);
            }
            if (it->second.maximum && it->second.maximum->width > 0 && it->second.maximum->height > 0) {
                maxW = std::max(minW, it->second.maximum->width);
                maxH = std::max(minH, it->second.maximum->height);
            }
        }
        double w = d.startFrame.width() + d.edgeX * dx;
        double h = d.startFrame.height() + d.edgeY * dy;
        w = std::clamp(w, minW, maxW);
        h = std::clamp(h, minH, maxH);
        if (d.edgeX < 0) f.origin.x = d.startFrame.maxX() - w;
        if (d.edgeY < 0) f.origin.y = d.startFrame.maxY() - h;
        if (d.edgeX != 0) f.size.width = w;
        if (d.edgeY != 0) f.size.height = h;
    }
    auto px = toXPosition(f.x()), py = toXPosition(f.y());
    auto w = toXSize(f.width()), h = toXSize(f.height());
    if (!px || !py || !w || !h) return;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(*px)),
                                    static_cast<std::uint32_t>(static_cast<std::int32_t>(*py)), *w, *h};
    xcb_configure_window(x_->raw(), d.window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
}

void WindowServer::endDrag() {
    if (!drag_) return;
    if (drag_->activeGrab) {
        xcb_ungrab_pointer(x_->raw(), XCB_CURRENT_TIME);
        x_->sync(); // the drag is over only once the pointer is free again
    }
    drag_.reset();
    dragging_ = false;
}

// ---- client messages ------------------------------------------------------------------------

void WindowServer::clientMessage(const xcb_client_message_event_t* e) {
    const Atoms& a = x_->atoms();
    const std::uint32_t* d = e->data.data32;
    auto it = clients_.find(e->window);
    if (e->type == a._NET_ACTIVE_WINDOW) {
        if (it == clients_.end()) return;
        if (it->second.iconic) deiconify(e->window);
        focusClient(e->window);
    } else if (e->type == a.WM_CHANGE_STATE) {
        if (it != clients_.end() && d[0] == wmStateIconic) iconify(e->window);
    } else if (e->type == a._NET_WM_STATE) {
        if (it == clients_.end()) return;
        std::uint32_t action = d[0];
        std::vector<xcb_atom_t> add, remove;
        std::vector<std::uint32_t> current = propertyWords(*x_, e->window, a._NET_WM_STATE, XCB_ATOM_ATOM);
        for (xcb_atom_t property : {d[1], d[2]}) {
            if (property == XCB_ATOM_NONE || property == a._NET_WM_STATE_HIDDEN)
                continue; // hidden is ours to set
            bool has = std::find(current.begin(), current.end(), property) != current.end();
            bool want = action == stateAdd || (action == stateToggle && !has);
            if (action != stateRemove && action != stateAdd && action != stateToggle) continue;
            if (property == a._NET_WM_STATE_FULLSCREEN) {
                fullScreen(e->window, want);
            } else if (want) {
                add.push_back(property);
            } else {
                remove.push_back(property);
            }
        }
        if (!add.empty() || !remove.empty()) changeStates(e->window, add, remove);
    } else if (e->type == a._NET_WM_MOVERESIZE) {
        if (it == clients_.end() || it->second.iconic) return;
        if (d[2] == moveResizeCancel) {
            endDrag();
            return;
        }
        if (d[2] > moveResizeMove || drag_) return; // keyboard-driven forms are not offered
        // Only while a button is still held: the drag ends with its release.
        auto pointer = XReply<xcb_query_pointer_reply_t>(
            xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr));
        if (!pointer || !(pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)))
            return;
        static const int edges[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
        bool resize = d[2] != moveResizeMove;
        beginDrag(e->window, resize, resize ? edges[d[2]][0] : 0, resize ? edges[d[2]][1] : 0,
                  pointer->root_x, pointer->root_y, true);
    } else if (e->type == a._NET_MOVERESIZE_WINDOW) {
        std::uint16_t mask = 0;
        std::uint32_t values[4];
        int n = 0;
        std::uint32_t flags = d[0];
        if (flags & (1u << 8)) {
            mask |= XCB_CONFIG_WINDOW_X;
            values[n++] = d[1];
        }
        if (flags & (1u << 9)) {
            mask |= XCB_CONFIG_WINDOW_Y;
            values[n++] = d[2];
        }
        if (flags & (1u << 10)) {
            mask |= XCB_CONFIG_WINDOW_WIDTH;
            values[n++] = std::max<std::uint32_t>(1, d[3] & 0x7fff);
        }
        if (flags & (1u << 11)) {
            mask |= XCB_CONFIG_WINDOW_HEIGHT;
            values[n++] = std::max<std::uint32_t>(1, d[4] & 0x7fff);
        }
        if (mask) xcb_configure_window(x_->raw(), e->window, mask, values);
    } else if (e->type == a._NET_CLOSE_WINDOW) {
        if (it != clients_.end()) closeClient(e->window);
    } else if (e->type == a._NET_REQUEST_FRAME_EXTENTS) {
        const std::uint32_t extents[4] = {0, 0, 0, 0};
        xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, e->window, a._NET_FRAME_EXTENTS,
                            XCB_ATOM_CARDINAL, 32, 4, extents);
    }
}

// ---- events ---------------------------------------------------------------------------------

void WindowServer::handleEvent(xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == 0) return; // errors from requests about windows that went away meanwhile
    const Atoms& a = x_->atoms();

    if (type == XCB_SELECTION_CLEAR) {
        auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(event);
        if (granted_ && e->selection == a.wmSelection && e->owner == check_) releaseScreen(false);
        return;
    }
    if (type == XCB_DESTROY_NOTIFY) {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (e->window == watchedOwner_) {
            watchedOwner_ = XCB_WINDOW_NONE;
            if (!granted_) tryTakeScreen();
            return;
        }
        unmanage(e->window, true);
        return;
    }
    if (!granted_) return;

    if (x_->hasRandr() && type == x_->randrEventBase() + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        workareaDirty_ = true;
        for (auto& [id, client] : clients_)
            if (client.fullScreen) {
                client.fullScreen = false;
                Rect restore = client.restore;
                fullScreen(id, true);
                clients_[id].restore = restore;
            }
        return;
    }

    switch (type) {
    case XCB_MAP_REQUEST:
        mapRequest(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
        break;
    case XCB_CONFIGURE_REQUEST:
        configureRequest(reinterpret_cast<xcb_configure_request_event_t*>(event));
        break;
    case XCB_UNMAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        auto it = clients_.find(e->window);
        if (it == clients_.end()) break;
        bool synthetic = event->response_type & 0x80;
        if (!synthetic && it->second.expectedUnmaps > 0) {
            it->second.expectedUnmaps--;
            break;
        }
        // The client withdrew the window (a synthetic unmap does so for an iconic one).
        unmanage(e->window, false);
        break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
        stackingDirty_ = true;
        break;
    case XCB_CLIENT_MESSAGE:
        clientMessage(reinterpret_cast<xcb_client_message_event_t*>(event));
        break;
    case XCB_BUTTON_PRESS:
        buttonPress(reinterpret_cast<xcb_button_press_event_t*>(event));
        break;
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        motion(e->root_x, e->root_y);
        break;
    }
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
        if (drag_) {
            motion(e->root_x, e->root_y);
            endDrag();
        }
        break;
    }
    case XCB_FOCUS_IN: {
        auto* e = reinterpret_cast<xcb_focus_in_event_t*>(event);
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB) break;
        if (e->detail == XCB_NOTIFY_DETAIL_POINTER || e->detail == XCB_NOTIFY_DETAIL_INFERIOR) break;
        // An app that focused its own window: the active window follows.
        if (clients_.count(e->event) && active_ != e->event) setActive(e->event);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        auto it = clients_.find(e->window);
        if (it == clients_.end()) break;
        if (e->atom == a._NET_WM_STRUT || e->atom == a._NET_WM_STRUT_PARTIAL) {
            workareaDirty_ = true;
        } else if (e->atom == XCB_ATOM_WM_HINTS || e->atom == a.WM_PROTOCOLS ||
                   e->atom == XCB_ATOM_WM_NORMAL_HINTS) {
            WindowRecord r = readWindow(*x_, e->window, readHints | readProtocols | readSizeHints);
            it->second.acceptsInput = r.acceptsInput;
            it->second.takesFocus = r.takesFocus;
            it->second.deletable = r.deletable;
            it->second.minimum = r.sizeHints.minimum;
            it->second.maximum = r.sizeHints.maximum;
        }
        break;
    }
    default:
        break;
    }
}

// ---- root properties ------------------------------------------------------------------------

void WindowServer::publishClientList() {
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_CLIENT_LIST,
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(clientOrder_.size()),
                        clientOrder_.data());
    std::lock_guard lock(mutex_);
    clientOrderCopy_ = clientOrder_;
}

void WindowServer::publishStacking() {
    std::vector<xcb_window_t> stacking;
    for (xcb_window_t w : rootChildren(*x_))
        if (clients_.count(w)) stacking.push_back(w);
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_CLIENT_LIST_STACKING,
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(stacking.size()), stacking.data());
}

void WindowServer::publishWorkarea() {
    std::vector<Strut> struts;
    std::vector<xcb_window_t> ids;
    for (auto& [id, client] : clients_)
        ids.push_back(id);
    for (const WindowRecord& r : readWindows(*x_, ids, readAttributes | readStrut))
        if (r.exists && r.viewable() && r.strut) struts.push_back(*r.strut);
    const double w = x_->screen().width_in_pixels, h = x_->screen().height_in_pixels;
    Rect area = visibleFrame(Rect(0, 0, w, h), struts, w, h);
    const std::uint32_t values[4] = {
        static_cast<std::uint32_t>(area.x()), static_cast<std::uint32_t>(area.y()),
        static_cast<std::uint32_t>(area.width()), static_cast<std::uint32_t>(area.height())};
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_WORKAREA,
                        XCB_ATOM_CARDINAL, 32, 4, values);
}

void WindowServer::flushDirty() {
    if (!granted_) return;
    if (clientListDirty_) {
        clientListDirty_ = false;
        publishClientList();
    }
    if (stackingDirty_) {
        stackingDirty_ = false;
        publishStacking();
    }
    if (workareaDirty_) {
        workareaDirty_ = false;
        publishWorkarea();
    }
}

} // namespace host
