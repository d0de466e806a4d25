#pragma once

#include "Host/Desktop/Geometry.h"
#include "Host/Desktop/XConnection.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What a window tells about itself through its properties, read in one pipelined batch.
enum ReadField : unsigned {
    readAttributes = 1u << 0, // map state, override-redirect
    readGeometry = 1u << 1,
    readPid = 1u << 2, // _NET_WM_PID, else the X-Resource client's process
    readTitle = 1u << 3,
    readClass = 1u << 4,
    readWmState = 1u << 5,
    readTypes = 1u << 6,
    readStates = 1u << 7,
    readTransient = 1u << 8,
    readSizeHints = 1u << 9,
    readAppId = 1u << 10, // _GTK_APPLICATION_ID
    readDesktop = 1u << 11,
    readStrut = 1u << 12,
    readHints = 1u << 13, // WM_HINTS: input and initial state
    readProtocols = 1u << 14,
    readAll = (1u << 15) - 1,
};

// ICCCM WM_STATE values.
enum class WmState : std::uint32_t { withdrawn = 0, normal = 1, iconic = 3 };

enum class WindowType {
    normal,
    dialog,
    utility,
    toolbar,
    menu,
    splash,
    dock,
    desktop,
    notification,
    popup,
    unknown
};

struct SizeHints {
    std::optional<Size> minimum;
    std::optional<Size> maximum;
    std::optional<Size> increment; // resize steps (a terminal's character cells)
    std::optional<Size> base;      // where the steps are counted from
    bool operator==(const SizeHints&) const = default;
};

// Space a dock keeps for itself at the screen's edges, with the span along each edge.
struct Strut {
    double left = 0, right = 0, top = 0, bottom = 0;
    double leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    double topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
    bool operator==(const Strut&) const = default;
};

struct WindowRecord {
    xcb_window_t id = XCB_WINDOW_NONE;
    bool exists = false; // the window's attributes could be read
    bool overrideRedirect = false;
    std::uint8_t mapState = XCB_MAP_STATE_UNMAPPED;
    Rect frame; // outer top-left corner and inner size, in root coordinates
    std::optional<std::int32_t> pid;
    std::string title;
    std::string instanceName; // WM_CLASS, first part
    std::string className;    // WM_CLASS, second part
    std::optional<WmState> wmState;
    std::vector<xcb_atom_t> types;
    std::vector<xcb_atom_t> states;
    xcb_window_t transientFor = XCB_WINDOW_NONE;
    SizeHints sizeHints;
    std::string appId;
    std::optional<std::uint32_t> desktop;
    std::optional<Strut> strut;
    bool acceptsInput = true;
    bool startsIconic = false;
    bool takesFocus = false; // WM_TAKE_FOCUS
    bool deletable = false;  // WM_DELETE_WINDOW

    bool viewable() const { return mapState == XCB_MAP_STATE_VIEWABLE; }
    bool hasState(xcb_atom_t atom) const;
    WindowType type(const Atoms& atoms) const;
    bool isFixedSize() const;
    // A top-level window an app shows as one of its windows: not override-redirect, and either
    // on screen or kept by the window manager (iconic).
    bool isAppWindow() const;
};

// The children of the root, bottom to top.
std::vector<xcb_window_t> rootChildren(const XConnection& x);

// Reads the asked fields of every window with pipelined requests: all requests go out before any
// reply is awaited, so a batch costs one round trip (two when some windows need the X-Resource
// process lookup).
std::vector<WindowRecord> readWindows(const XConnection& x, const std::vector<xcb_window_t>& windows,
                                      unsigned fields);
WindowRecord readWindow(const XConnection& x, xcb_window_t window, unsigned fields);

// While one lives, on its thread, the window's fields are read once, when it is made, and reads
// of that window asking for no more than those fields are answered from that one read: a caller
// that asks a window several questions in a row (its facts) pays one round trip for them all.
// Reads of other windows, other fields, other threads and other connections go to the server.
class WindowReadScope {
  public:
    WindowReadScope(const XConnection& x, xcb_window_t window, unsigned fields);
    ~WindowReadScope();
    WindowReadScope(const WindowReadScope&) = delete;
    WindowReadScope& operator=(const WindowReadScope&) = delete;
    // The answer for a one-window read, when this scope holds it.
    const WindowRecord* answer(const XConnection& x, xcb_window_t window, unsigned fields) const;

  private:
    const XConnection* x_;
    unsigned fields_;
    WindowRecord record_;
    WindowReadScope* outer_;
};

// The root's EWMH desktops: how many, and the current one (none where not published).
struct RootDesktops {
    std::optional<std::uint32_t> count;
    std::optional<std::uint32_t> current;
};
// Both asked now and taken later, so they go with other requests in one round trip.
struct RootDesktopsAsked {
    xcb_get_property_cookie_t count;
    xcb_get_property_cookie_t current;
};
RootDesktopsAsked askRootDesktops(const XConnection& x);
RootDesktops takeRootDesktops(const XConnection& x, const RootDesktopsAsked& asked);

// What the window manager read of the windows it took on and holds back from the screen until
// they are placed (see WindowServer::holdNewWindows), handed to the other connections of this
// process: every new window brings the same questions (whose it is, what app, what kind, its
// facts) while it waits to be placed, and they are answered from that one read instead of a trip
// to the X server each. The window manager keeps the records true: a record goes as soon as the
// window is shown, placed, changed by its client or gone, and the reads then go to the server. A
// window's end is dropped by whichever of the window manager and the event hub sees it first: the
// hub may be ahead, and those it tells of the end must not read the window back as still there.
class FreshRecords {
  public:
    // `listed`: the window manager's clients as it lists them once it took this one on;
    // `desktops`: the root's desktops as read with the window.
    void keep(const WindowRecord& record, unsigned fields, std::vector<xcb_window_t> listed,
              RootDesktops desktops);
    void forget(xcb_window_t window);
    bool has(xcb_window_t window) const;
    // The record, when one is kept for the window with every field asked.
    std::optional<WindowRecord> find(xcb_window_t window, unsigned fields) const;
    // The clients listed once the window was taken on, while its record is kept.
    std::optional<std::vector<xcb_window_t>> listed(xcb_window_t window) const;
    // The root's desktops as read with the window, while its record is kept.
    std::optional<RootDesktops> desktops(xcb_window_t window) const;

  private:
    struct Kept {
        WindowRecord record;
        unsigned fields = 0;
        std::vector<xcb_window_t> listed;
        RootDesktops desktops;
    };
    mutable std::mutex mutex_;
    std::map<xcb_window_t, Kept> records_;
};

// The process of the client that created a window, from the X-Resource extension.
std::optional<std::int32_t> resourcePid(const XConnection& x, xcb_window_t window);

Strut parseStrut(const std::vector<std::uint32_t>& words, double screenWidth, double screenHeight);

} // namespace host
