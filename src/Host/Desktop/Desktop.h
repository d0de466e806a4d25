#pragma once

#include "Host/Desktop/DesktopEntries.h"
#include "Host/Desktop/Geometry.h"
#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/PropertyDecoders.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/SyncPoint.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/WindowServer.h"
#include "Host/Desktop/XConnection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host {

class EventHub;

// One entry of the window list, as a window server lists what it shows.
struct WindowInfo {
    std::uint32_t number = 0;
    std::int32_t ownerPid = 0; // 0 when no process could be found
    std::string ownerName;
    int layer = 0; // 0 is the normal layer; above it floating, docks, notifications, popups
    Rect bounds;
    bool onScreen = false;
    std::string name; // the window's title
    bool operator==(const WindowInfo&) const = default;
};

// Layers, lowest first.
namespace layers {
constexpr int desktop = -1000;
constexpr int below = -1;
constexpr int normal = 0;
constexpr int floating = 3;
constexpr int dock = 20;
constexpr int notification = 23;
constexpr int popup = 101;
} // namespace layers

enum class WindowListOption {
    onScreenOnly, // windows on screen now, front to back
    all,          // also iconic windows and windows of other desktops, front to back
};

// A running app: a process with windows on the desktop.
struct RunningApp {
    std::int32_t pid = 0;
    std::optional<std::string> bundleID;
    std::string name;
    bool isRegular = false; // has an ordinary window and is not this process
    bool isHidden = false;
    bool operator==(const RunningApp&) const = default;
};

// What happened on the desktop as a whole.
enum class WorkspaceEvent {
    appLaunched,
    appTerminated,
    appActivated,
    appHidden,
    appShown,
    spaceChanged,
    displaysChanged,
};
struct WorkspaceNotification {
    WorkspaceEvent event;
    std::int32_t pid = 0; // for the app events
    bool operator==(const WorkspaceNotification&) const = default;
};

// The desktop of one X display as the rest of the system sees it: the window-server role, the
// window list, apps, displays, desktops (Spaces), the pointer and the observation hub behind the
// accessibility-style observers. Queries run on the caller's thread over a connection of their
// own (xcb connections are thread-safe); writes go through the window-server thread so they are
// applied before they return.
class Desktop : public std::enable_shared_from_this<Desktop> {
  public:
    struct Options {
        std::string displayName; // empty: $DISPLAY
        bool runWindowServer = true;
        WindowServerOptions server;
        std::vector<std::string> applicationFolders = host::applicationFolders();
    };

    static std::shared_ptr<Desktop> open(Options options, std::string* error = nullptr);
    ~Desktop();

    // The process's desktop, set by whoever opened it (the app at start-up).
    static std::shared_ptr<Desktop> shared();
    static void setShared(std::shared_ptr<Desktop> desktop);

    const XConnection& x() const { return *x_; }
    WindowServer* windowServer() { return server_.get(); }
    EventHub& hub() { return *hub_; }

    // Control of other apps' windows: the window-server role holds the screen. Without a window
    // server of our own, whoever manages the screen answers our requests, so control counts as given.
    bool isTrusted() const;
    // The X server is gone (this process lost one of its connections): nothing read from the
    // desktop now describes it.
    bool isLost() const;

    // ---- windows ----
    std::vector<WindowInfo> windowList(WindowListOption option) const;
    std::optional<WindowInfo> windowInfo(std::uint32_t window) const;
    int layerOf(const WindowRecord& record) const;
    // The process's front window on screen in the normal layer, as windowList(onScreenOnly) would
    // list it first; with our window server only the windows that may be the process's are read.
    std::optional<xcb_window_t> frontWindowOf(std::int32_t pid) const;
    // The app windows of a process (not override-redirect, on screen or iconic), front to back.
    std::vector<xcb_window_t> windowsOf(std::int32_t pid) const;
    // The icon a window publishes (_NET_WM_ICON), the image nearest `preferred` pixels wide.
    std::optional<IconPixels> windowIcon(xcb_window_t window, int preferred = 64) const;
    // Whether the process has any such window: with our window server managing the screen, only
    // the windows it knows may be the process's are read, not the stacking order of every window.
    bool hasWindowsOf(std::int32_t pid) const;
    // The app's one window is one our window server has just taken on and still holds back: its
    // windows and their facts are known without asking the X server anything (see FreshRecords).
    bool knowsAppWithoutAsking(std::int32_t pid) const;
    // The window with the input focus as the window manager publishes it; none when none.
    std::optional<xcb_window_t> activeWindow() const;

    // Writes, through the window server when there is one.
    std::vector<bool> setFrames(const std::vector<FrameChange>& changes, double timeout = 2.0);
    bool focus(xcb_window_t window, double timeout = 2.0);
    bool raise(xcb_window_t window, double timeout = 2.0);
    bool setMinimized(xcb_window_t window, bool minimized, double timeout = 2.0);
    bool setFullScreen(xcb_window_t window, bool fullScreen, double timeout = 2.0);
    bool close(xcb_window_t window, double timeout = 2.0);

    // ---- apps ----
    std::vector<RunningApp> runningApps() const;
    // Reads only this app's windows in full, so asking costs the same however many others are open.
    std::optional<RunningApp> app(std::int32_t pid) const;
    std::optional<std::int32_t> frontmostApp() const;
    // Focuses the app's front window, bringing it back first when it is iconic.
    bool activate(std::int32_t pid);
    // Hiding iconifies every window of the app; showing brings back the ones hiding took away.
    bool setHidden(std::int32_t pid, bool hidden);
    // Runs the desktop entry of the app with that identifier; false when there is none.
    bool launch(const std::string& bundleID);
    AppIdentity identity(const WindowRecord& record) const;
    const DesktopEntries& entries() const { return entries_; }

    // ---- displays and desktops ----
    std::vector<DisplayInfo> displays() const;
    // The EWMH desktops stand in for Spaces where the window manager publishes them. Asked about
    // a window our window server has just taken on, as they stood when it was read.
    bool publishesDesktops(xcb_window_t about = XCB_WINDOW_NONE) const;
    std::optional<std::uint32_t> currentDesktop() const;
    std::optional<std::uint32_t> desktopOf(xcb_window_t window) const;

    // ---- pointer ----
    Point pointerLocation() const;
    // Bit 0 the left button, bit 1 the right, bit 2 the middle.
    int pressedButtons() const;
    void warpPointer(Point to);

    // ---- the sync point (see SyncPoint.h) ----
    // Where the requests the window server takes go (see WindowServer::setSyncHandler); none come
    // without a window server of our own.
    void setSyncHandler(std::function<void(const SyncRequest&)> handler);
    // Answers a request over the desktop's own connection.
    void answerSync(const SyncRequest& request) const;

    // ---- messaging time-outs (seconds a write may wait for the window-server thread) ----
    void setTimeout(std::optional<std::int32_t> pid, double seconds);
    double timeout(std::int32_t pid) const;

  private:
    // Windows in the order apps are listed: as the window manager lists clients, then the rest in
    // stacking order.
    std::vector<xcb_window_t> listingOrder() const;
    // The windows that may be the process's app windows, front to back: with our window server
    // only those it knows may be the process's, else every child of the root.
    std::vector<xcb_window_t> frontToBackMaybeOf(std::int32_t pid) const;
    // The app windows of process `pid` among `windows`, in their order.
    std::vector<xcb_window_t> appWindowsAmong(std::vector<xcb_window_t> windows, std::int32_t pid) const;
    // The apps the given windows belong to, each named after its first window in that order.
    std::vector<RunningApp> appsAmong(const std::vector<xcb_window_t>& order) const;
    Desktop() = default;
    std::shared_ptr<XConnection> x_;
    std::unique_ptr<WindowServer> server_;
    std::unique_ptr<EventHub> hub_;
    DesktopEntries entries_{std::vector<std::string>{}};
    bool ownServer_ = false;

    mutable std::mutex mutex_;
    std::set<std::int32_t> hidden_;
    std::map<std::int32_t, std::vector<xcb_window_t>> hiddenWindows_;
    double defaultTimeout_ = 2.0;
    std::map<std::int32_t, double> timeouts_;
};

} // namespace host
