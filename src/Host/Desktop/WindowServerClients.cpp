// The window server answering its clients: taking windows on and letting them go, map, configure
// and client-message requests, focus, stacking, iconic and full-screen states, closing.

#include "Host/Desktop/WindowServer.h"

#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/Stacking.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/WindowServerInternal.h"

#include <algorithm>
#include <cmath>

namespace host {

using namespace windowserver;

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
    // Its changes are reported from here on, so what is read next (whose it is among the rest)
    // cannot change unseen; the reports are asked for first so that one read serves for all.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    // Everything a reader may ask of it while it waits to be placed (see FreshRecords), and the
    // root's desktops, in the same round trip as what this needs.
    std::optional<RootDesktopsAsked> rootAsked;
    if (fresh_ && holding_) rootAsked = askRootDesktops(*x_);
    WindowRecord r = readWindow(*x_, window, readAll);
    const RootDesktops desktops = rootAsked ? takeRootDesktops(*x_, *rootAsked) : RootDesktops{};
    // Gone before the read (its client quit right after asking), the number may already be another
    // client's new window, which has asked for nothing yet.
    if (!r.exists || destroyQueued(window)) return;
    if (r.overrideRedirect) {
        const std::uint32_t none = 0;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &none);
        return;
    }
    Client client;
    client.id = window;
    client.acceptsInput = r.acceptsInput;
    client.takesFocus = r.takesFocus;
    client.deletable = r.deletable;
    client.sizeHints = r.sizeHints;
    client.frame = r.frame;
    WindowType type = r.type(a);
    client.dock = type == WindowType::dock;
    if (client.dock) stacking::keepInBand(window, stacking::docksBand);
    client.desktop = type == WindowType::desktop;
    client.focusable =
        type != WindowType::dock && type != WindowType::desktop && type != WindowType::notification;
    clients_[window] = client;
    noteFrame(window, r.frame);
    clientOrder_.push_back(window);

    // Whose it is, noted before it gets WM_STATE, so anyone who sees it as an app's window finds
    // it among that app's.
    notePid(window, r.pid.value_or(0));
    grabButtons(window);
    const std::uint32_t extents[4] = {0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 32, 4,
                        extents);
    // On the one desktop, unless it names one itself (a desktop a pager of another session set).
    if (!r.desktop) {
        const std::uint32_t desktop = 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a._NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 32, 1,
                            &desktop);
    }
    // Listed at once, before it gets its WM_STATE: whoever sees that state finds it, and every window
    // taken on before it, in the list, in the order they asked to be mapped.
    if (granted_)
        publishClientList();
    else
        clientListDirty_ = true;
    if (r.strut) workareaDirty_ = true;

    if (!mapNow) {
        stackingDirty_ = true;
        if (r.viewable()) setWmState(window, wmStateNormal);
        return;
    }
    if (r.startsIconic) {
        stackingDirty_ = true;
        clients_[window].iconic = true;
        setWmState(window, wmStateIconic);
        changeStates(window, {a._NET_WM_STATE_HIDDEN}, {});
        return;
    }
    setWmState(window, wmStateNormal);
    // Its states were just read: only a window still marked hidden needs its list written again.
    if (r.hasState(a._NET_WM_STATE_HIDDEN)) changeStates(window, {}, {a._NET_WM_STATE_HIDDEN});
    const bool fullScreen = r.hasState(a._NET_WM_STATE_FULLSCREEN);
    if (fullScreen) {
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
        noteFrame(window, m);
    } else if (r.transientFor != XCB_WINDOW_NONE && r.transientFor != x_->root() &&
               r.transientFor != window) {
        clients_[window].transientFor = r.transientFor;
        if (waitsToBeShown(r.transientFor)) {
            // Centred over where its parent stands before it is placed, it would be left there.
            clients_[window].waitsForParent = true;
            return;
        }
        centreOverParent(window, r.transientFor, r.frame);
        clients_[window].overParent = true;
    }
    const bool takesFocus = client.focusable && (client.acceptsInput || client.takesFocus);
    const bool ordinary = type == WindowType::normal && r.transientFor == XCB_WINDOW_NONE &&
                          !r.hasState(a._NET_WM_STATE_MODAL) && !fullScreen;
    if (holding_ && ordinary) {
        // Placed first, then shown. The focus is decided now, so whoever places it knows it is the
        // window in front; the input focus follows when it is mapped.
        clients_[window].heldUntil = monotonicSeconds() + options_.holdLimit;
        {
            std::lock_guard lock(mutex_);
            heldSizes_[window] = std::nullopt;
        }
        if (takesFocus) setActive(window);
        // It joins the stacking list once it is shown (it is raised then): that list is read from
        // the server, which can wait until the window is placed.
        if (fresh_) {
            // As it stands now that this window manager has written its part.
            r.wmState = WmState::normal;
            if (!r.desktop) r.desktop = 0;
            std::erase(r.states, a._NET_WM_STATE_HIDDEN);
            fresh_->keep(r, readAll, clientOrder_, desktops);
            // Its state goes out before anyone is told, so a reader on another connection sees
            // it as this record says.
            xcb_flush(c);
            std::lock_guard lock(takenOnMutex_);
            if (takenOn_) takenOn_(window);
        }
        return;
    }
    xcb_map_window(c, window);
    stackingDirty_ = true;
    if (client.desktop) {
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    } else if (client.dock) {
        raiseClient(window);
    }
    // A new window comes to the front with the focus, as a newly opened window does.
    if (takesFocus) focusClient(window);
}

void WindowServer::releaseHeld(xcb_window_t window) {
    auto it = clients_.find(window);
    if (it == clients_.end() || !it->second.heldUntil) return;
    Client& client = it->second;
    client.heldUntil.reset();
    if (const std::optional<Size> heldSize = endHold(window)) {
        // Its size was written but no position came: the size goes out on its own.
        auto w = toXSize(heldSize->width), h = toXSize(heldSize->height);
        if (w && h && client.frame && (*w != client.frame->width() || *h != client.frame->height())) {
            const std::uint32_t values[] = {*w, *h};
            xcb_configure_window(x_->raw(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
            Rect next = *client.frame;
            next.size = Size{double(*w), double(*h)};
            noteFrame(window, next);
        }
    }
    xcb_map_window(x_->raw(), window);
    // On its way at once: the server shows it while the focus and stacking below are made.
    xcb_flush(x_->raw());
    // The focus it was given when it asked to be mapped, unless it has gone elsewhere meanwhile.
    if (active_ == window)
        focusClient(window);
    else
        raiseClient(window);
    showTransientsOf(window);
}

bool WindowServer::waitsToBeShown(xcb_window_t window) const {
    auto it = clients_.find(window);
    return it != clients_.end() && (it->second.heldUntil || it->second.waitsForParent);
}

void WindowServer::showTransientsOf(xcb_window_t parent, bool parentShown) {
    std::vector<xcb_window_t> waiting, following;
    for (auto& [id, client] : clients_) {
        if (client.transientFor != parent) continue;
        if (client.waitsForParent)
            waiting.push_back(id);
        else if (client.overParent && parentShown)
            following.push_back(id);
        else
            client.overParent = false;
    }
    auto centre = [&](xcb_window_t id) {
        if (!parentShown) return;
        Client& client = clients_[id];
        const std::optional<Rect> frame = client.frame ? client.frame : frameOf(id);
        if (frame) centreOverParent(id, parent, *frame);
    };
    for (xcb_window_t id : following) {
        centre(id);
        raiseClient(id);
        showTransientsOf(id);
    }
    for (xcb_window_t id : waiting) {
        Client& client = clients_[id];
        client.waitsForParent = false;
        client.overParent = parentShown;
        centre(id);
        xcb_map_window(x_->raw(), id);
        stackingDirty_ = true;
        // Opened after its parent asked to be: in front, with the focus when it takes it.
        const Client& shown = clients_[id];
        if (shown.focusable && (shown.acceptsInput || shown.takesFocus))
            focusClient(id);
        else
            raiseClient(id);
        showTransientsOf(id);
    }
}

void WindowServer::releaseExpiredHolds() {
    const double now = monotonicSeconds();
    std::vector<xcb_window_t> due;
    for (const auto& [id, client] : clients_)
        if (client.heldUntil && *client.heldUntil <= now) due.push_back(id);
    for (xcb_window_t id : due)
        releaseHeld(id);
}

std::optional<double> WindowServer::nextHoldDeadline() const {
    std::optional<double> next;
    for (const auto& [id, client] : clients_)
        if (client.heldUntil && (!next || *client.heldUntil < *next)) next = client.heldUntil;
    return next;
}

void WindowServer::centreOverParent(xcb_window_t window, xcb_window_t parent, const Rect& frame) {
    if (std::optional<Rect> over = frameOf(parent)) centreOver(window, *over, frame);
}

void WindowServer::centreOver(xcb_window_t window, const Rect& over, const Rect& frame) {
    // Inside the visible frame of the display the parent is on (less docks' struts), even when the
    // parent itself stands partly or wholly out of view.
    const Point centre{over.x() + over.width() / 2, over.y() + over.height() / 2};
    const Rect monitor = monitorFor(Rect(centre.x, centre.y, 1, 1));
    const double sw = x_->screen().width_in_pixels, sh = x_->screen().height_in_pixels;
    const Rect visible = visibleFrame(monitor, screenStruts(*x_), sw, sh);
    double x = std::round(centre.x - frame.width() / 2), y = std::round(centre.y - frame.height() / 2);
    x = std::max(visible.x(), std::min(x, visible.maxX() - frame.width()));
    y = std::max(visible.y(), std::min(y, visible.maxY() - frame.height()));
    auto px = toXPosition(x), py = toXPosition(y);
    if (!px || !py) return;
    auto it = clients_.find(window);
    if (it != clients_.end() && it->second.frame && it->second.frame->x() == *px &&
        it->second.frame->y() == *py)
        return; // there already
    const std::uint32_t values[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(*px)),
                                    static_cast<std::uint32_t>(static_cast<std::int32_t>(*py))};
    xcb_configure_window(x_->raw(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    if (it != clients_.end()) noteFrame(window, Rect(*px, *py, frame.width(), frame.height()));
}

void WindowServer::followParent(xcb_window_t parent, const Rect& over) {
    std::vector<xcb_window_t> following;
    for (const auto& [id, client] : clients_)
        if (client.transientFor == parent && client.overParent && !client.waitsForParent && client.frame)
            following.push_back(id);
    for (xcb_window_t id : following)
        centreOver(id, over, *clients_[id].frame);
}

void WindowServer::unmanage(xcb_window_t window, bool windowGone) {
    auto it = clients_.find(window);
    if (it == clients_.end()) return;
    if (drag_ && drag_->window == window) endDrag();
    clients_.erase(it);
    {
        std::lock_guard lock(mutex_);
        framesCopy_.erase(window);
    }
    stacking::stopKeeping(window);
    endHold(window);
    forgetPid(window);
    clientOrder_.erase(std::remove(clientOrder_.begin(), clientOrder_.end(), window), clientOrder_.end());
    // Its dialogs waiting for it are shown where they stand.
    showTransientsOf(window, false);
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
    if (it->second.heldUntil || it->second.waitsForParent) return; // mapped once placed
    if (it->second.iconic)
        deiconify(window);
    else
        xcb_map_window(x_->raw(), window);
}

void WindowServer::configureRequest(const xcb_configure_request_event_t* e) {
    forgetFresh(e->window);
    // Apps may place and size themselves, as they can elsewhere; grant exactly what was asked,
    // except that a desktop window stays below everything and docks stay above the rest.
    auto it = clients_.find(e->window);
    const bool desktop = it != clients_.end() && it->second.desktop;
    std::uint32_t values[7];
    int n = 0;
    std::uint16_t mask = e->value_mask;
    if (desktop)
        mask = static_cast<std::uint16_t>(mask & ~(XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE));
    if (mask & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(e->x));
    if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(e->y));
    if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = e->width;
    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = e->height;
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = e->border_width;
    if (mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = e->sibling;
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = e->stack_mode;
    xcb_configure_window(x_->raw(), e->window, mask, values);
    if (it == clients_.end()) return;
    Client& client = it->second;
    if (mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y)) client.overParent = false; // placed itself
    if (client.frame) {
        Rect next = *client.frame;
        if (mask & XCB_CONFIG_WINDOW_X) next.origin.x = e->x;
        if (mask & XCB_CONFIG_WINDOW_Y) next.origin.y = e->y;
        if (mask & XCB_CONFIG_WINDOW_WIDTH) next.size.width = e->width;
        if (mask & XCB_CONFIG_WINDOW_HEIGHT) next.size.height = e->height;
        noteFrame(e->window, next);
    }
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) {
        stackingDirty_ = true;
        if (!client.dock) keepLayers();
    }
}

bool WindowServer::focusClient(xcb_window_t window) {
    auto it = clients_.find(window);
    if (it == clients_.end()) return false;
    const Client& client = it->second;
    if (!client.acceptsInput && !client.takesFocus) return false;
    xcb_connection_t* c = x_->raw();
    noteFocusAsked();
    if (client.acceptsInput) xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    if (client.takesFocus)
        sendClientMessage(c, window, window, x_->atoms().WM_PROTOCOLS, XCB_EVENT_MASK_NO_EVENT,
                          {x_->atoms().WM_TAKE_FOCUS, XCB_CURRENT_TIME, 0, 0, 0});
    raiseClient(window);
    setActive(window);
    return true;
}

void WindowServer::noteFocusAsked() {
    focusAsked_ = xcb_no_operation(x_->raw()).sequence;
}

void WindowServer::focusNone() {
    noteFocusAsked();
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
    auto it = clients_.find(window);
    const bool desktop = it != clients_.end() && it->second.desktop;
    const bool dock = it != clients_.end() && it->second.dock;
    const auto kept = stacking::keptBackToFront();
    if (!desktop && !dock && !kept.empty() && kept.front() != window) {
        // Straight below the windows kept in front (the docks and the overlay panels), in one
        // request: it never shows above them, not even for a moment.
        const std::uint32_t values[] = {kept.front(), XCB_STACK_MODE_BELOW};
        xcb_configure_window(x_->raw(), window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        stackingDirty_ = true;
        keepLayers();
        return;
    }
    // A desktop window stays below everything, however it is asked to come forward.
    const std::uint32_t mode = desktop ? XCB_STACK_MODE_BELOW : XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x_->raw(), window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    stackingDirty_ = true;
    if (it == clients_.end() || !it->second.dock) keepLayers();
}

void WindowServer::keepLayers() {
    // Docks and the overlay panels stay above every other window: whatever came forward goes back
    // below them, each band in its place.
    stacking::raiseKept(x_->raw());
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
        const Rect common = m.frame.intersection(frame);
        const double area = common.width() * common.height();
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
        noteFrame(window, Rect(*px, *py, *w, *h));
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
        if (mask) noteFrame(e->window, std::nullopt); // known again from its notification
    } else if (e->type == a._NET_CLOSE_WINDOW) {
        if (it != clients_.end()) closeClient(e->window);
    } else if (e->type == a._NET_REQUEST_FRAME_EXTENTS) {
        const std::uint32_t extents[4] = {0, 0, 0, 0};
        xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, e->window, a._NET_FRAME_EXTENTS,
                            XCB_ATOM_CARDINAL, 32, 4, extents);
    }
}

} // namespace host
