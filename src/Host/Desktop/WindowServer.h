#pragma once

#include "Host/Desktop/SyncPoint.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/XConnection.h"
#include "Host/Foundation/Geometry.h"

#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace host {

struct WindowServerOptions {
    std::string displayName;       // empty: $DISPLAY
    std::string name = "Varandel"; // published on the supporting-window-manager check window
    double retryInterval = 1.0;    // how often to look again while another window manager holds the screen
    std::uint16_t dragModifier = XCB_MOD_MASK_4; // Super: drag with button 1 moves, with button 3 resizes
    // How long a new window waits for its first frame while new windows are held (see holdNewWindows).
    double holdLimit = 0.1;
};

// A frame change for one window, as the batch writer takes it.
struct FrameChange {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::optional<Point> position;
    std::optional<Size> size;
    // The size is first made one the window takes, from the size hints the window server keeps
    // for it: whole resize steps counted from its base size (else its minimum), then within its
    // minimum and maximum. Nothing is read for it before the write.
    bool fitHints = false;
};

// The size a window with these hints takes of the size asked (see FrameChange::fitHints).
Size fitToHints(Size asked, const SizeHints& hints);

// The window-server role: a minimal non-reparenting window manager on its own thread and its own
// connection. It maps windows as they ask, grants their configure requests, focuses and raises on
// click, moves and resizes on Super+drag and on _NET_WM_MOVERESIZE, iconifies on WM_CHANGE_STATE,
// honours full-screen requests and keeps WM_STATE and the EWMH root properties. When another
// window manager holds the screen it is not granted control and keeps checking until it can take it.
//
// The public operations are carried out on the window-server thread and return once the X server
// has processed them, so a read on any other connection afterwards sees the result.
class WindowServer {
  public:
    explicit WindowServer(WindowServerOptions options = {});
    ~WindowServer();
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;

    // Opens the connection and starts the thread. False, with the reason, when the server cannot
    // be reached. Whether control was granted shows in isGranted().
    bool start(std::string* error = nullptr);
    // Gives the screen back and ends the thread.
    void stop();
    bool isRunning() const { return running_.load(); }

    // Control of the screen: the window-manager selection and substructure redirection are ours.
    bool isGranted() const { return granted_.load(); }
    // Waits until control is granted (or lost, with `granted` false); true when it came in time.
    bool waitUntilGranted(bool granted, double timeout) const;
    // How many times it has looked whether it can take the screen.
    int attempts() const { return attempts_.load(); }
    // A window is being moved or resized with the pointer right now.
    bool isDragging() const { return dragging_.load(); }

    // Writes frames in one batch: every request goes out, then one round trip. Gives, per change,
    // whether the window took it (false for a window that is gone or a value out of range).
    std::vector<bool> setFrames(const std::vector<FrameChange>& changes, double timeout = 2.0);
    // Makes the window the focused one and raises it; false when it is gone, not on screen, or
    // takes no input.
    bool focus(xcb_window_t window, double timeout = 2.0);
    // Brings the window to the top of the stack; false when it is gone.
    bool raise(xcb_window_t window, double timeout = 2.0);
    // Into or out of the iconic state; false when it is gone.
    bool setIconic(xcb_window_t window, bool iconic, double timeout = 2.0);
    bool setFullScreen(xcb_window_t window, bool fullScreen, double timeout = 2.0);
    // Asks the window to close (WM_DELETE_WINDOW), else disconnects its client.
    bool close(xcb_window_t window, double timeout = 2.0);

    // While on, a new ordinary window (normal type, not transient, not modal) asks to be mapped and
    // is taken on, given WM_STATE and, when it takes focus, made the active window, but it is
    // mapped only once a position is written for it (its first frame) or `holdLimit` after its
    // request, whichever comes first: so it is first seen where it belongs, as window managers that
    // place a window before mapping it do. A size written meanwhile goes out with that position, in
    // one configure request. Other windows are mapped at once. Off by default.
    void holdNewWindows(bool on);
    // The first frame of a window held back from mapping, sent from the calling thread without
    // waiting, ahead of every command already waiting for the window-server thread (behind only
    // other such placements): the window is shown at its place as soon as can be, however many
    // other windows' writes queue up behind. False, with nothing sent, when the window is not
    // held, its placement was sent already, or the change carries no position.
    bool placeHeld(const FrameChange& change);
    // Where the records of the windows it holds back go (see FreshRecords); set before start().
    void shareFreshRecords(std::shared_ptr<FreshRecords> records) { fresh_ = std::move(records); }
    // Called on the window-server thread with each window it has just taken on and holds back
    // (its record kept, see shareFreshRecords). Once a new handler is set, the old one is not
    // running and is not called again.
    void setTakenOnHandler(std::function<void(xcb_window_t)> handler);
    // Some window is held back from mapping right now, waiting for its first frame.
    bool holdsAnyWindow() const;

    // Sync requests (see SyncPoint.h) sent to its check window, whether or not it holds the screen,
    // go to the handler, on the window-server thread, once every event that came before them has
    // been handled here. Requests that come while no handler is set wait for one (the most recent
    // maxWaitingSyncs of them) and go to it as it is set, on the thread setting it. Once a new
    // handler is set, the old one is not running and is not called again.
    void setSyncHandler(std::function<void(const SyncRequest&)> handler);
    static constexpr std::size_t maxWaitingSyncs = 256;
    // The window that takes sync requests; none before the thread has made it.
    xcb_window_t syncWindow() const;

    // The windows it manages, in the order they were first mapped (as _NET_CLIENT_LIST).
    std::vector<xcb_window_t> managedWindows() const;
    xcb_window_t activeWindow() const;

    // While it manages the screen: every window that may be an app window of process `pid` (its
    // managed windows naming that process, and those whose process it could not learn), so that
    // finding one app's windows reads those few rather than every window on the screen. A superset:
    // the caller still reads each one. Nothing while it does not manage the screen.
    std::optional<std::set<xcb_window_t>> windowsMaybeOf(std::int32_t pid) const;
    // Whose a window it manages is, as it noted it (0: not known); none for a window it does not
    // know or while it does not manage the screen.
    std::optional<std::int32_t> pidOf(xcb_window_t window) const;
    // Where a window it manages stands as far as it knows, from any thread: the frame it last
    // wrote for it or the server last reported, whichever came later. None for a window it does
    // not manage, and for one whose frame it passed on from the client's own request until the
    // server reports where it went.
    std::optional<Rect> knownFrame(xcb_window_t window) const;

  private:
    struct Client {
        xcb_window_t id = XCB_WINDOW_NONE;
        bool iconic = false;
        bool fullScreen = false;
        Rect restore;
        int expectedUnmaps = 0;
        bool acceptsInput = true;
        bool takesFocus = false;
        bool deletable = false;
        bool focusable = true; // not a dock, desktop or notification
        bool dock = false;     // kept above every other window
        bool desktop = false;  // kept below every other window
        SizeHints sizeHints;   // as WM_NORMAL_HINTS says now
        // Where the window stands as far as this connection knows (its own configures and the
        // server's notifications): a configure that would change nothing is not sent.
        std::optional<Rect> frame;
        // The sibling right below it as its last configure report named it.
        xcb_window_t below = XCB_WINDOW_NONE;
        // Held back from mapping until its first frame (see holdNewWindows): when it is mapped at
        // the latest. A size written meanwhile waits in heldSizes_, to go with the position.
        std::optional<double> heldUntil;
        // The window a transient one (a dialog) belongs to: it is shown centred over it.
        xcb_window_t transientFor = XCB_WINDOW_NONE;
        // Its parent was not shown yet when it asked to be mapped (the parent waits to be placed):
        // it is mapped over the parent once the parent is shown.
        bool waitsForParent = false;
        // Centred over its parent by us and not moved since: it follows the parent as the parent
        // is placed and moved.
        bool overParent = false;
    };
    struct Drag {
        xcb_window_t window = XCB_WINDOW_NONE;
        bool resize = false;
        int edgeX = 0, edgeY = 0; // -1 left/top edge, +1 right/bottom edge, 0 not moving that axis
        double startX = 0, startY = 0;
        Rect startFrame;
        bool activeGrab = false; // we grabbed the pointer ourselves (not a passive button grab)
    };

    void threadMain();
    bool runCommand(std::function<void()> work, double timeout);
    // As runCommand, for work that finishes later on this thread: it is handed the call that
    // ends the wait, and makes it once it is done.
    bool runDeferred(std::function<void(std::function<void()> finish)> work, double timeout);
    // Runs `finish` once the X server has processed every request sent so far: the thread goes on
    // with other work meanwhile rather than waiting for that round trip.
    void afterServer(std::function<void()> finish);
    // Finishes the work whose requests the server has processed; with `wait`, all of it.
    void finishChecks(bool wait);
    void runCommands();
    // Wakes the window-server thread to look at its commands.
    void wake();
    // A record of the window handed to other connections no longer holds.
    void forgetFresh(xcb_window_t window);
    // Sets where a client stands (Client::frame) and its copy for other threads.
    void noteFrame(xcb_window_t window, std::optional<Rect> frame);
    // The frames written, on this thread; with `results`, each change's answer is set once the
    // server has got through the requests and `finish` is called; without, nothing is checked.
    void sendFrames(const std::vector<FrameChange>& changes,
                    const std::shared_ptr<std::vector<bool>>& results, std::function<void()> finish);
    void drainEvents();
    void handleEvent(xcb_generic_event_t* event);
    // Whether the server reported the window destroyed before the replies just read: then what
    // was read may describe a new window that was given the same number. Takes the events xcb
    // has read in meanwhile into `backlog_`, handled next, in order.
    bool destroyQueued(xcb_window_t window);
    void syncRequested(const SyncRequest& request);
    // Names the check window on the root as the one taking sync requests.
    void publishSyncWindow();
    // Catches up with the events sent so far, for every catch-up asked for meanwhile.
    void runCatchUps();

    void tryTakeScreen();
    void releaseScreen(bool clearProperties);
    // No longer held: the size written while it was, if any.
    std::optional<Size> endHold(xcb_window_t window);
    void adoptExisting();
    void manage(xcb_window_t window, bool mapNow);
    // Maps a held window now: it takes the focus it was given when it asked to be mapped.
    void releaseHeld(xcb_window_t window);
    void releaseExpiredHolds();
    std::optional<double> nextHoldDeadline() const;
    void centreOverParent(xcb_window_t window, xcb_window_t parent, const Rect& frame);
    void centreOver(xcb_window_t window, const Rect& over, const Rect& frame);
    // The parent stands at `over` now: the dialogs centred over it and not moved since go along, so
    // a dialog shown with its window stays over it while the window slides into its place.
    void followParent(xcb_window_t parent, const Rect& over);
    // Not shown yet and waiting to be: held until placed, or a dialog waiting for such a parent.
    bool waitsToBeShown(xcb_window_t window) const;
    // The parent is shown now, where it belongs: its dialogs waiting for it are shown over it, and
    // those centred over where it stood before move along. Without `parentShown` (it has gone),
    // those waiting are shown where they stand.
    void showTransientsOf(xcb_window_t parent, bool parentShown = true);
    void keepLayers();
    void unmanage(xcb_window_t window, bool windowGone);
    void mapRequest(xcb_window_t window);
    void configureRequest(const xcb_configure_request_event_t* e);
    void clientMessage(const xcb_client_message_event_t* e);
    void buttonPress(const xcb_button_press_event_t* e);
    void motion(double rootX, double rootY);
    void endDrag();
    void beginDrag(xcb_window_t window, bool resize, int edgeX, int edgeY, double rootX, double rootY,
                   bool grab);

    bool focusClient(xcb_window_t window);
    void focusNone();
    // Marks the requests after it as a new focus change, for telling stale focus events.
    void noteFocusAsked();
    void focusTopmost(xcb_window_t except);
    void raiseClient(xcb_window_t window);
    void iconify(xcb_window_t window);
    void deiconify(xcb_window_t window);
    void fullScreen(xcb_window_t window, bool on);
    void closeClient(xcb_window_t window);
    void changeStates(xcb_window_t window, const std::vector<xcb_atom_t>& add,
                      const std::vector<xcb_atom_t>& remove);
    void setWmState(xcb_window_t window, std::uint32_t state);
    void setActive(xcb_window_t window);
    void grabButtons(xcb_window_t window);
    std::optional<Rect> frameOf(xcb_window_t window);
    Rect monitorFor(const Rect& frame);

    void notePid(xcb_window_t window, std::int32_t pid);
    void forgetPid(xcb_window_t window);
    void publishSupported();
    void publishDesktops();
    void publishClientList();
    void publishStacking();
    void publishWorkarea();
    void flushDirty();

    WindowServerOptions options_;
    std::shared_ptr<XConnection> x_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> granted_{false};
    std::atomic<int> attempts_{0};
    std::atomic<bool> dragging_{false};
    std::atomic<bool> holding_{false};
    int wakeFd_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::function<void()>> commands_;
    bool stopRequested_ = false;
    std::vector<xcb_window_t> clientOrderCopy_; // readable from other threads
    xcb_window_t activeCopy_ = XCB_WINDOW_NONE;
    // Whose each window that may be an app window is (0: not known), kept as windows are taken on,
    // withdrawn and destroyed, and as they name another process; complete only while pidsComplete_.
    std::map<xcb_window_t, std::int32_t> pidsCopy_;
    // Each client's Client::frame, readable from other threads (see knownFrame).
    std::map<xcb_window_t, Rect> framesCopy_;
    // The windows held back from mapping, each with the size written for it meanwhile: a size is
    // noted here by the writer's own thread, without waiting for this thread, and sent with the
    // position that places the window.
    std::map<xcb_window_t, std::optional<Size>> heldSizes_;
    // Held windows whose placement was sent ahead (see placeHeld), and how many such placements
    // wait at the front of commands_.
    std::set<xcb_window_t> placing_;
    std::size_t commandsAhead_ = 0;
    std::shared_ptr<FreshRecords> fresh_;
    std::mutex takenOnMutex_;
    std::function<void(xcb_window_t)> takenOn_;
    mutable std::mutex syncMutex_;
    std::function<void(const SyncRequest&)> syncHandler_;
    std::deque<SyncRequest> waitingSyncs_;
    xcb_window_t syncWindowCopy_ = XCB_WINDOW_NONE;
    // Catch-ups asked for by other threads (see EventReaders), under mutex_.
    std::vector<std::function<void()>> catchUps_;
    EventReaders::Registration reader_;
    bool pidsComplete_ = false;

    // Window-server thread only.
    // Events taken from xcb's queue ahead of their turn (see destroyQueued), oldest first.
    std::deque<xcb_generic_event_t*> backlog_;
    struct PendingCheck {
        xcb_get_input_focus_cookie_t sync;
        std::function<void()> finish;
    };
    // Work waiting for the server to get through its requests, oldest first: the frames of many
    // windows written one after another are checked with one round trip, not one each.
    std::deque<PendingCheck> pendingChecks_;
    xcb_window_t check_ = XCB_WINDOW_NONE;
    xcb_window_t watchedOwner_ = XCB_WINDOW_NONE;
    double nextTry_ = 0;
    std::map<xcb_window_t, Client> clients_;
    std::vector<xcb_window_t> clientOrder_;
    xcb_window_t active_ = XCB_WINDOW_NONE;
    // The sequence number of a request sent just before the last focus change this server asked
    // for (none yet: 0). A focus event the X server made before it is about a focus since replaced.
    std::uint32_t focusAsked_ = 0;
    std::optional<Drag> drag_;
    bool stackingDirty_ = false;
    bool clientListDirty_ = false;
    bool workareaDirty_ = false;
};

// Asks the window manager holding the screen of `displayName` to hand it over through the
// manager-selection handover: takes the window-manager selection with a fresh timestamp, which
// tells the holder to leave, and waits (up to `timeout` seconds) until its selection window is
// gone; then lets the selection go, with the connection it opened for this, so a window server
// finds the screen free on its next look. Blocks, so callers run it off the main thread. True when
// the holder left or nobody held the screen; false when the display cannot be reached or the holder
// stays.
bool requestScreenHandover(const std::string& displayName, double timeout);

} // namespace host
