#pragma once

#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/SyncPoint.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/XConnection.h"
#include "Host/Foundation/Geometry.h"

#include <xcb/xcb.h>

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

struct WorkspaceNotification;

// Notification names, as observers register them.
namespace notifications {
inline constexpr const char* windowCreated = "windowCreated";
inline constexpr const char* focusedWindowChanged = "focusedWindowChanged";
inline constexpr const char* mainWindowChanged = "mainWindowChanged";
inline constexpr const char* elementDestroyed = "elementDestroyed";
inline constexpr const char* windowMoved = "windowMoved";
inline constexpr const char* windowResized = "windowResized";
inline constexpr const char* windowMiniaturized = "windowMiniaturized";
inline constexpr const char* windowDeminiaturized = "windowDeminiaturized";
inline constexpr const char* titleChanged = "titleChanged";
} // namespace notifications

// One thing that happened to one window of one app.
struct WindowNotification {
    std::string name;
    std::int32_t pid = 0;
    xcb_window_t window = XCB_WINDOW_NONE;
    bool operator==(const WindowNotification&) const = default;
};

// Watches the whole desktop over a connection of its own and turns X events into window
// notifications (created, destroyed, moved, resized, minimized, restored, title and focus
// changes) and workspace notifications (apps launched, terminated, activated, hidden and shown,
// the desktop switched, displays changed). Its X events are read on the run loop it is attached
// to; each listener is called on the run loop it chose.
class EventHub {
  public:
    using WindowCallback = std::function<void(const WindowNotification&)>;
    using WorkspaceCallback = std::function<void(const WorkspaceNotification&)>;
    using Id = std::uint64_t;

    explicit EventHub(std::shared_ptr<XConnection> connection);
    ~EventHub();
    EventHub(const EventHub&) = delete;
    EventHub& operator=(const EventHub&) = delete;

    // Reads X events on this loop from now on; later calls with another loop change nothing.
    void attach(RunLoop& loop);

    // Removing a listener is synchronous: once removeListener returns, its callback is not running
    // and will not run again, whichever thread removes it (its own callback may remove it too).
    Id addWindowListener(RunLoop& loop, WindowCallback callback);
    Id addWorkspaceListener(RunLoop& loop, WorkspaceCallback callback);
    void removeListener(Id id);


    // The window manager of this process has just taken the window on and holds it back until it
    // is placed (see WindowServer::holdNewWindows): announced as soon as the hub's loop gets to
    // it, rather than once its state change has come round through the X server. Any thread.
    void windowTakenOn(xcb_window_t window);

    // Announces a workspace event that does not come from X (an app hidden by us).
    void postWorkspace(const WorkspaceNotification& notification);

    // Runs `done` on the hub's loop after every X event that happened before this call has been
    // turned into notifications (and handed to listeners on that loop). For tests and orderly shutdown.
    void whenCaughtUp(std::function<void()> done);

  private:
    struct Tracked {
        std::int32_t pid = 0;
        bool overrideRedirect = false;
        bool mapped = false;
        bool iconic = false;
        bool known = false; // announced as created
        bool hasStrut = false;
        Rect frame;
    };
    struct Listener {
        RunLoop* loop = nullptr;
        WindowCallback window;
        WorkspaceCallback workspace;
        std::shared_ptr<std::recursive_mutex> gate = std::make_shared<std::recursive_mutex>();
        std::shared_ptr<bool> active = std::make_shared<bool>(true);
    };

    void readEvents();
    void stopWatching();
    void handle(xcb_generic_event_t* event);
    void snapshot();
    Tracked& track(xcb_window_t window, bool overrideRedirect);
    void lookUpPid(xcb_window_t window, Tracked& t);
    void announceCreated(xcb_window_t window, Tracked& t);
    // What the window's WM_STATE says now: a window taken on but not yet shown, made iconic, or
    // withdrawn while iconic.
    void wmStateChanged(xcb_window_t window);
    // What the windows created since the last look say of themselves (see created_).
    void lookAtCreated();
    // Reads the windows' states in one round trip and tracks what they mean, in their order.
    void readStates(const std::vector<xcb_window_t>& windows);
    // What a read of a window's WM_STATE (and whether it is on screen) means for its tracking.
    void stateRead(const WindowRecord& r, Tracked& t);
    // Taken on by the window manager and not (yet) on screen: held until placed, or iconic.
    static bool takenOn(const WindowRecord& r);
    // Announces, in the window manager's order (`listed`, its client list), the windows it took on
    // before `window` that are still waiting to be announced.
    void announceTakenOnBefore(xcb_window_t window, const std::vector<std::uint32_t>& listed);
    void announceGone(xcb_window_t window, Tracked& t);
    void announceTakenOn(xcb_window_t window);
    void windowEvent(const char* name, std::int32_t pid, xcb_window_t window);
    void workspaceEvent(const WorkspaceNotification& notification);
    void activeChanged();
    // Reads the monitors and drains what xcb took in meanwhile; stops watching a lost server.
    void checkMonitors();
    // Announces a change of displays when the monitors differ from the last ones read.
    void lookAtMonitors();
    void emit(const std::vector<std::pair<Listener, bool>>& targets, const WindowNotification* w,
              const WorkspaceNotification* s);

    std::shared_ptr<XConnection> x_;
    mutable std::mutex mutex_;
    RunLoop* loop_ = nullptr;
    RunLoop::Id watch_ = 0;
    std::map<Id, Listener> listeners_;
    Id nextId_ = 1;

    // Hub loop only.
    std::map<xcb_window_t, Tracked> windows_;
    // Windows created whose state is still to be read, read together once the events in hand
    // are handled.
    std::vector<xcb_window_t> created_;
    std::map<std::int32_t, int> windowCounts_; // known windows per process
    xcb_window_t active_ = XCB_WINDOW_NONE;
    std::int32_t activePid_ = 0;
    std::optional<std::uint32_t> desktop_;
    std::vector<MonitorRecord> monitors_;
    // Listed among the event readers once attached.
    EventReaders::Registration reader_;
};

} // namespace host
