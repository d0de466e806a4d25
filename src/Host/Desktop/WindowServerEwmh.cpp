// The window server's published state: ICCCM WM_STATE and the EWMH properties on the root and on
// each client.

#include "Host/Desktop/WindowServer.h"

#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/WindowServerInternal.h"

#include <algorithm>

namespace host {

using namespace windowserver;

// Writes the properties that do not depend on which windows exist: the name, the list of supported
// atoms and, through publishDesktops, the single desktop. Each is written with REPLACE, so calling
// it again overwrites the earlier values instead of adding to them.
void WindowServer::publishSupported() {
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    // The name is on the check window, as pagers look for it, and on the root for those that look there.
    for (xcb_window_t on : {check_, x_->root()})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, a._NET_WM_NAME, a.UTF8_STRING, 8,
                            static_cast<std::uint32_t>(options_.name.size()), options_.name.data());
    // The last is our own: the check window answers sync requests (SyncPoint.h).
    const xcb_atom_t supported[] = {a._NET_SUPPORTED,
                                    a._NET_SUPPORTING_WM_CHECK,
                                    a._NET_CLIENT_LIST,
                                    a._NET_CLIENT_LIST_STACKING,
                                    a._NET_ACTIVE_WINDOW,
                                    a._NET_WORKAREA,
                                    a._NET_DESKTOP_GEOMETRY,
                                    a._NET_DESKTOP_VIEWPORT,
                                    a._NET_NUMBER_OF_DESKTOPS,
                                    a._NET_CURRENT_DESKTOP,
                                    a._NET_DESKTOP_NAMES,
                                    a._NET_WM_DESKTOP,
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
                                    a._NET_REQUEST_FRAME_EXTENTS,
                                    a._VARANDEL_SYNC};
    // The length is counted in items of the given format, here 32-bit atoms, not in bytes. It is
    // taken from the array itself, so an atom added to the list is counted without another change.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), a._NET_SUPPORTED, XCB_ATOM_ATOM, 32,
                        sizeof supported / sizeof supported[0], supported);
    publishDesktops();
}

void WindowServer::publishDesktops() {
    // This window manager keeps one desktop; pagers and `wmctrl -d` show it as such.
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    // The current desktop is an index from zero, so with a count of 1 the only valid value is 0.
    const std::uint32_t count = 1, current = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), a._NET_NUMBER_OF_DESKTOPS, XCB_ATOM_CARDINAL,
                        32, 1, &count);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), a._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 32,
                        1, &current);
    static constexpr char names[] = "Desktop"; // the terminating null ends the one name
    // sizeof counts the null as well: seven letters and the terminator make 8 bytes.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), a._NET_DESKTOP_NAMES, a.UTF8_STRING, 8,
                        sizeof names, names);
}

// Records the ICCCM state of a client, one of the wmState constants. forgetFresh runs before the
// write, as it does in changeStates.
void WindowServer::setWmState(xcb_window_t window, std::uint32_t state) {
    forgetFresh(window);
    // WM_STATE holds two words, the state and the icon window. The second is None here, so a
    // window made iconic gives {3, 0}.
    const std::uint32_t data[2] = {state, XCB_WINDOW_NONE};
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, window, x_->atoms().WM_STATE, x_->atoms().WM_STATE,
                        32, 2, data);
}

// Edits the window's _NET_WM_STATE by reading the list from the server, working out the new one
// and writing it back whole. States named in neither argument are kept, in their order. With {A,
// B} on the window, add {C} and remove {A}, the result is {B, C}. An atom in both arguments ends
// up set, because removal happens first.
void WindowServer::changeStates(xcb_window_t window, const std::vector<xcb_atom_t>& add,
                                const std::vector<xcb_atom_t>& remove) {
    forgetFresh(window);
    // This waits for the server's answer. A missing property reads as an empty list, so the result
    // is then just the added atoms.
    std::vector<std::uint32_t> states = propertyWords(*x_, window, x_->atoms()._NET_WM_STATE, XCB_ATOM_ATOM);
    std::vector<std::uint32_t> next;
    // The second test drops repeats: {A, A} becomes {A}, which differs from what was read and is
    // therefore written back.
    for (std::uint32_t s : states)
        if (std::find(remove.begin(), remove.end(), s) == remove.end() &&
            std::find(next.begin(), next.end(), s) == next.end())
            next.push_back(s);
    for (xcb_atom_t s : add)
        if (std::find(next.begin(), next.end(), s) == next.end()) next.push_back(s);
    // Skipping an equal list spares the server a request, and spares clients that watch the
    // property a change event with nothing new in it.
    if (next == states) return;
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, window, x_->atoms()._NET_WM_STATE, XCB_ATOM_ATOM,
                        32, static_cast<std::uint32_t>(next.size()), next.data());
}

// Keeps three places in step: active_, the root property, and activeCopy_, which is the one
// assigned under mutex_. The value is published as it is given, so XCB_WINDOW_NONE is written as
// one item of zero, not as a missing property.
void WindowServer::setActive(xcb_window_t window) {
    active_ = window;
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_ACTIVE_WINDOW,
                        XCB_ATOM_WINDOW, 32, 1, &window);
    std::lock_guard lock(mutex_);
    activeCopy_ = window;
}

// ---- root properties ------------------------------------------------------------------------

void WindowServer::publishClientList() {
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_CLIENT_LIST,
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(clientOrder_.size()),
                        clientOrder_.data());
    // The lock is taken after the request is queued and covers just the copy. Code that reads the
    // list under mutex_ should use clientOrderCopy_, since clientOrder_ is read above without the
    // lock.
    std::lock_guard lock(mutex_);
    clientOrderCopy_ = clientOrder_;
}

// Builds the stacking list from the server's own tree instead of from stored state, so it follows
// the order rootChildren returns. Root children that are not in clients_ are left out.
void WindowServer::publishStacking() {
    std::vector<xcb_window_t> stacking;
    for (xcb_window_t w : rootChildren(*x_))
        if (clients_.count(w)) stacking.push_back(w);
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_CLIENT_LIST_STACKING,
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(stacking.size()), stacking.data());
}

// Publishes the work area together with the desktop geometry and viewport, so one call covers a
// change of screen size as well as a change of struts. If the setup says 1920x1080 and the root
// now measures 2560x1440, the geometry becomes {2560, 1440}.
void WindowServer::publishWorkarea() {
    // The screen as it is now: the connection's setup keeps the size it had when it was opened,
    // and RandR may have changed it since.
    double w = x_->screen().width_in_pixels, h = x_->screen().height_in_pixels;
    // If the geometry request fails, the reply is null and the setup's size stays in use.
    if (auto root = XReply<xcb_get_geometry_reply_t>(
            xcb_get_geometry_reply(x_->raw(), xcb_get_geometry(x_->raw(), x_->root()), nullptr))) {
        w = root->width;
        h = root->height;
    }
    std::vector<Strut> struts;
    std::vector<xcb_window_t> ids;
    for (auto& [id, client] : clients_)
        ids.push_back(id);
    // A window that has gone since the ids were gathered is skipped, and one that is not viewable
    // reserves no space even if it has a strut.
    for (const WindowRecord& r : readWindows(*x_, ids, readAttributes | readStrut))
        if (r.exists && r.viewable() && r.strut) struts.push_back(*r.strut);
    Rect area = visibleFrame(Rect(0, 0, w, h), struts, w, h);
    // One desktop needs one group of four values: x, y, width and height. The casts drop any
    // fraction.
    const std::uint32_t values[4] = {
        static_cast<std::uint32_t>(area.x()), static_cast<std::uint32_t>(area.y()),
        static_cast<std::uint32_t>(area.width()), static_cast<std::uint32_t>(area.height())};
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_WORKAREA,
                        XCB_ATOM_CARDINAL, 32, 4, values);
    // The one desktop is the whole screen, never scrolled: pagers size it from these.
    const std::uint32_t geometry[2] = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    const std::uint32_t viewport[2] = {0, 0};
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_DESKTOP_GEOMETRY,
                        XCB_ATOM_CARDINAL, 32, 2, geometry);
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._NET_DESKTOP_VIEWPORT,
                        XCB_ATOM_CARDINAL, 32, 2, viewport);
}

// Publishes whatever has been marked dirty since the last call, so many changes in between cost
// one write per property. Before granted_ is set it returns with the marks untouched, and they are
// published by the first call after that.
void WindowServer::flushDirty() {
    if (!granted_) return;
    if (clientListDirty_) {
        // The mark is cleared before publishing, here and below, so one set again while publishing
        // runs survives until the next flush.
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
