/*
 * Keeps a single list of X atom names and turns it into a table of atom ids for a connection. The
 * list is a macro that applies another macro to each name, so the struct's fields and the requests
 * that fill them come from the same text and cannot drift apart. The table is filled once by
 * intern, after which reading an id is a plain field access with no server traffic. Going from an
 * id back to its name does ask the server, with a round trip on each call. A new atom needs just
 * one more X(...) entry, with a trailing backslash unless it is last.
 */
#pragma once

#include <xcb/xcb.h>

#include <string>

namespace host {

// Every atom the desktop layer speaks, interned in one batch when a connection opens.
#define HOST_DESKTOP_ATOMS(X)                                                                                \
    X(UTF8_STRING)                                                                                           \
    X(MANAGER)                                                                                               \
    X(WM_PROTOCOLS)                                                                                          \
    X(WM_DELETE_WINDOW)                                                                                      \
    X(WM_TAKE_FOCUS)                                                                                         \
    X(WM_STATE)                                                                                              \
    X(WM_CHANGE_STATE)                                                                                       \
    X(_NET_SUPPORTED)                                                                                        \
    X(_NET_SUPPORTING_WM_CHECK)                                                                              \
    X(_NET_CLIENT_LIST)                                                                                      \
    X(_NET_CLIENT_LIST_STACKING)                                                                             \
    X(_NET_ACTIVE_WINDOW)                                                                                    \
    X(_NET_WORKAREA)                                                                                         \
    X(_NET_WM_NAME)                                                                                          \
    X(_NET_WM_PID)                                                                                           \
    X(_NET_WM_ICON)                                                                                          \
    X(_NET_WM_STATE)                                                                                         \
    X(_NET_WM_STATE_FULLSCREEN)                                                                              \
    X(_NET_WM_STATE_HIDDEN)                                                                                  \
    X(_NET_WM_STATE_ABOVE)                                                                                   \
    X(_NET_WM_STATE_BELOW)                                                                                   \
    X(_NET_WM_STATE_MODAL)                                                                                   \
    X(_NET_WM_STATE_STICKY)                                                                                  \
    X(_NET_WM_WINDOW_TYPE)                                                                                   \
    X(_NET_WM_WINDOW_TYPE_NORMAL)                                                                            \
    X(_NET_WM_WINDOW_TYPE_DIALOG)                                                                            \
    X(_NET_WM_WINDOW_TYPE_DOCK)                                                                              \
    X(_NET_WM_WINDOW_TYPE_DESKTOP)                                                                           \
    X(_NET_WM_WINDOW_TYPE_UTILITY)                                                                           \
    X(_NET_WM_WINDOW_TYPE_TOOLBAR)                                                                           \
    X(_NET_WM_WINDOW_TYPE_MENU)                                                                              \
    X(_NET_WM_WINDOW_TYPE_SPLASH)                                                                            \
    X(_NET_WM_WINDOW_TYPE_NOTIFICATION)                                                                      \
    X(_NET_WM_WINDOW_TYPE_DROPDOWN_MENU)                                                                     \
    X(_NET_WM_WINDOW_TYPE_POPUP_MENU)                                                                        \
    X(_NET_WM_WINDOW_TYPE_TOOLTIP)                                                                           \
    X(_NET_WM_WINDOW_TYPE_COMBO)                                                                             \
    X(_NET_WM_WINDOW_TYPE_DND)                                                                               \
    X(_NET_WM_MOVERESIZE)                                                                                    \
    X(_NET_MOVERESIZE_WINDOW)                                                                                \
    X(_NET_CLOSE_WINDOW)                                                                                     \
    X(_NET_WM_STRUT)                                                                                         \
    X(_NET_WM_STRUT_PARTIAL)                                                                                 \
    X(_NET_CURRENT_DESKTOP)                                                                                  \
    X(_NET_NUMBER_OF_DESKTOPS)                                                                               \
    X(_NET_WM_DESKTOP)                                                                                       \
    X(_NET_DESKTOP_NAMES)                                                                                    \
    X(_NET_DESKTOP_GEOMETRY)                                                                                 \
    X(_NET_DESKTOP_VIEWPORT)                                                                                 \
    X(_NET_FRAME_EXTENTS)                                                                                    \
    X(_NET_REQUEST_FRAME_EXTENTS)                                                                            \
    X(_GTK_APPLICATION_ID)                                                                                   \
    X(EDID)                                                                                                  \
    X(_HOST_DESKTOP_WAKE)                                                                                    \
    X(_VARANDEL_SYNC)

// A plain value that holds ids but no connection, so it can be copied freely and has nothing to
// release. The ids belong to the X server that gave them: a table filled from one display must not
// be used with another. A field equal to XCB_ATOM_NONE means that its request got no reply, which
// intern does not report in any other way. A non-zero id does not show that a window manager
// supports the feature, because intern passes 0 for only-if-exists and the server then creates
// missing names. wmSelection stands outside the list because its name depends on the screen:
// screen 0 gives "WM_S0".
struct Atoms {
// The list entry itself becomes the member's name, so X(EDID) declares xcb_atom_t EDID =
// XCB_ATOM_NONE. Each entry must therefore be a valid identifier, and listing one twice fails to
// compile as a repeated member. The initial value matters: intern writes a slot only when its
// reply arrives, so without it a failed request would leave an indeterminate id that could pass
// for a real atom.
#define HOST_DESKTOP_ATOM_FIELD(name) xcb_atom_t name = XCB_ATOM_NONE;
    // Declares one field per entry, in list order. The order has no meaning to intern, which takes
    // each field's address by name, but adding or moving an entry changes the struct's layout, so
    // everything that includes this header must be rebuilt together. The helper macro supplies the
    // semicolons, which is why the entries have none. It is dropped straight after use, while
    // HOST_DESKTOP_ATOMS stays defined because intern expands it again with a helper of its own.
    HOST_DESKTOP_ATOMS(HOST_DESKTOP_ATOM_FIELD)
#undef HOST_DESKTOP_ATOM_FIELD
    // The window-manager selection of the connection's screen ("WM_S<n>").
    xcb_atom_t wmSelection = XCB_ATOM_NONE;

    // Interns every atom with pipelined requests: one round trip in all.
    static Atoms intern(xcb_connection_t* connection, int screenNumber);
};

// The name of an atom, for diagnostics; empty when the server does not know it.
std::string atomName(xcb_connection_t* connection, xcb_atom_t atom);

} // namespace host
