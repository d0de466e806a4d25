#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <vector>

// Stacking of our own override-redirect windows (the overlay panels) among the desktop's windows,
// on whichever connection made them: the window manager never sees such windows, so they are
// stacked directly. Each call waits until the server has processed it, so a read of the stacking
// order on any connection afterwards sees the result.
namespace host::stacking {

// The top-level window (a child of the root) that holds `window`: itself under a non-reparenting
// window manager, its frame under a reparenting one. None when it is gone or is the root.
std::optional<xcb_window_t> topLevelOf(xcb_connection_t* c, xcb_window_t window);
// Directly below the top-level window holding `sibling`; false when either is gone.
bool below(xcb_connection_t* c, xcb_window_t window, xcb_window_t sibling);
// In front of every sibling.
bool toFront(xcb_connection_t* c, xcb_window_t window);
// The root's children, front to back.
std::vector<xcb_window_t> frontToBack(xcb_connection_t* c, xcb_window_t root);

// Windows that stand in front of every managed window in bands of their own: our overlay panels
// above the windows (a higher band in front of a lower one) and the docks among them. A client
// that comes forward goes in front of everything, so whoever raises one brings the kept windows
// back in front of it with raiseKept(). Thread-safe: the window server and the overlays keep
// windows here from their own threads and connections.
inline constexpr int docksBand = 100;
void keepInBand(xcb_window_t window, int band);
void stopKeeping(xcb_window_t window);
// The kept windows, back to front: by band, and in one band in the order they were kept.
std::vector<xcb_window_t> keptBackToFront();
// Brings every kept window to the front, lowest band first. Errors (a kept window that was
// destroyed meanwhile) are taken here, so none reaches the connection's own error handling; one
// round trip.
void raiseKept(xcb_connection_t* c);
// A compositing manager holds the screen's _NET_WM_CM_Sn selection: only then are translucent
// windows blended with what lies below them.
bool compositorRunning(xcb_connection_t* c, int screen);

} // namespace host::stacking
