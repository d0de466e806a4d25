// The window server owning the screen: its thread and connection, taking the screen and giving it
// back, and the commands the app sends it from other threads.

#include "Host/Desktop/WindowServer.h"

#include "Host/Desktop/Stacking.h"

#include "Host/Desktop/Monitors.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/WindowServerInternal.h"

#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace host {

using namespace windowserver;

// A size that is not finite comes back untouched. Steps are applied first, then the minimum, then
// the maximum, so the maximum wins when the two conflict, and a clamped size may lie off the step
// grid. With a base of 20 and an increment of 7, a width of 500 gives floor(480 / 7) = 68 steps,
// so 20 + 476 = 496.
Size fitToHints(Size asked, const SizeHints& hints) {
    if (!std::isfinite(asked.width) || !std::isfinite(asked.height)) return asked;
    Size size = asked;
    if (hints.increment) {
        // Steps count from the base size; without one the minimum stands in.
        const std::optional<Size> from = hints.base ? hints.base : hints.minimum;
        const double baseW = from ? from->width : 0, baseH = from ? from->height : 0;
        auto step = [](double want, double base, double inc) {
            // Written as negations so that a NaN increment or base also lands here and leaves the
            // value as it is. An increment of 1 or less has nothing to snap to, and a size at or
            // below the base has no whole step to count.
            if (!(inc > 1) || !(base >= 0) || want <= base) return want;
            return base + std::floor((want - base) / inc) * inc;
        };
        // Rounding happens only when there is an increment: without it, 499.6 would lose a step
        // that 500 reaches.
        size = {step(std::round(asked.width), baseW, hints.increment->width),
                step(std::round(asked.height), baseH, hints.increment->height)};
    }
    if (hints.minimum) {
        size.width = std::max(size.width, hints.minimum->width);
        size.height = std::max(size.height, hints.minimum->height);
    }
    // A maximum counts only when both of its sides are positive; one with a zero side, such as 0
    // by 500, is ignored as a whole.
    if (hints.maximum && hints.maximum->width > 0 && hints.maximum->height > 0) {
        size.width = std::min(size.width, hints.maximum->width);
        size.height = std::min(size.height, hints.maximum->height);
    }
    return size;
}

WindowServer::WindowServer(WindowServerOptions options) : options_(std::move(options)) {}

WindowServer::~WindowServer() {
    stop();
}

// Opens the connection on the caller's thread, so a failure can be returned with its error text
// before any thread exists. Calling it while already running changes nothing and returns true.
bool WindowServer::start(std::string* error) {
    if (running_) return true;
    x_ = XConnection::open(options_.displayName, error);
    if (!x_) return false;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    // Set before the thread starts, because the thread clears it when it ends; setting it
    // afterwards could overwrite that and leave callers waiting on a loop that has gone.
    running_ = true;
    thread_ = std::thread([this] { threadMain(); });
    // The choice between queueing and calling `done` here is made under mutex_, the same lock
    // under which the ending thread clears running_ and takes the rest of catchUps_. So a `done`
    // is either picked up by the thread or called at once, and in both cases it runs outside the
    // lock.
    reader_ = EventReaders::add([this](std::function<void()> done) {
        {
            std::lock_guard lock(mutex_);
            if (running_) {
                catchUps_.push_back(std::move(done));
                done = nullptr;
            }
        }
        if (done)
            done(); // nothing is read here any more
        else
            wake();
    });
    return true;
}

// The thread may sleep in poll with no timeout, so the flag alone would not reach it: it is set
// under the lock and then wake() is called. The join comes before x_ is reset because the thread
// still uses the connection for its clean-up. A second call returns at the joinable check.
void WindowServer::stop() {
    reader_.end();
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
    thread_.join();
    close(wakeFd_);
    wakeFd_ = -1;
    // These events were taken out of xcb's queue but not handled yet. xcb allocates events with
    // malloc, and whoever takes one has to free it.
    for (xcb_generic_event_t* event : backlog_)
        std::free(event);
    backlog_.clear();
    x_.reset();
}

// Returns true at once when granted_ already has the asked value, and false when the timeout
// passes first. The sleeping thread looks again whenever changed_ is notified, which also happens
// for attempts that fail and for finished commands.
bool WindowServer::waitUntilGranted(bool granted, double timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(timeout),
                             [&] { return granted_.load() == granted; });
}

// Requests that came in before there was a handler are delivered here, oldest first. The handler
// runs with syncMutex_ held, so a request arriving meanwhile waits its turn and cannot overtake
// them. Setting an empty handler leaves the queue as it is.
void WindowServer::setSyncHandler(std::function<void(const SyncRequest&)> handler) {
    std::lock_guard lock(syncMutex_);
    syncHandler_ = std::move(handler);
    if (!syncHandler_) return;
    while (!waitingSyncs_.empty()) {
        syncHandler_(waitingSyncs_.front());
        waitingSyncs_.pop_front();
    }
}

bool WindowServer::holdsAnyWindow() const {
    std::lock_guard lock(mutex_);
    return !heldSizes_.empty();
}

xcb_window_t WindowServer::syncWindow() const {
    std::lock_guard lock(syncMutex_);
    return syncWindowCopy_;
}

// The handler is called with syncMutex_ held, so it cannot be swapped out in the middle of a call.
// When the queue is full the oldest request gives way to the new one.
void WindowServer::syncRequested(const SyncRequest& request) {
    std::lock_guard lock(syncMutex_);
    if (syncHandler_) {
        syncHandler_(request);
        return;
    }
    // Nobody answers yet: kept for whoever will, but a flood of them cannot grow without end.
    if (waitingSyncs_.size() >= maxWaitingSyncs) waitingSyncs_.pop_front();
    waitingSyncs_.push_back(request);
}

// Names check_ on the root window for other clients and keeps a locked copy for syncWindow(),
// since check_ itself belongs to the window server's thread. It has to run again whenever check_
// is replaced.
void WindowServer::publishSyncWindow() {
    xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, x_->root(), x_->atoms()._VARANDEL_SYNC,
                        XCB_ATOM_WINDOW, 32, 1, &check_);
    std::lock_guard lock(syncMutex_);
    syncWindowCopy_ = check_;
}

// The whole batch is swapped out first, so mutex_ is free during the round trip and while the
// callbacks run. One queued in the meantime waits for the next turn of the loop, because this
// round trip may not cover it.
void WindowServer::runCatchUps() {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(catchUps_);
    }
    if (waiting.empty()) return;
    // One round trip for all of them: every event sent before it is then in hand, and handled.
    x_->sync();
    drainEvents();
    for (auto& done : waiting)
        done();
}

std::vector<xcb_window_t> WindowServer::managedWindows() const {
    std::lock_guard lock(mutex_);
    return clientOrderCopy_;
}

// No value means the owners are not known yet, which differs from an empty set. An owner of 0
// stands for a window whose process is unknown, so it is counted for whichever pid is asked: with
// A owned by 40, B by 0 and C by 7, asking for 40 gives A and B.
std::optional<std::set<xcb_window_t>> WindowServer::windowsMaybeOf(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    if (!pidsComplete_) return std::nullopt;
    std::set<xcb_window_t> windows;
    for (const auto& [window, owner] : pidsCopy_)
        if (owner == pid || owner == 0) windows.insert(window);
    return windows;
}

// No value covers both an incomplete table and a window that is not in it. A stored 0 is passed on
// as it is, so callers must be ready for it as an unknown owner.
std::optional<std::int32_t> WindowServer::pidOf(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    if (!pidsComplete_) return std::nullopt;
    auto it = pidsCopy_.find(window);
    if (it == pidsCopy_.end()) return std::nullopt;
    return it->second;
}

std::optional<Rect> WindowServer::knownFrame(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    auto it = framesCopy_.find(window);
    if (it == framesCopy_.end()) return std::nullopt;
    return it->second;
}

// Writes the frame twice: into clients_, which is used without a lock and so must be touched on
// the window server's thread alone, and into the locked copy behind knownFrame(). A window not in
// clients_ is ignored, and passing no frame erases the copy.
void WindowServer::noteFrame(xcb_window_t window, std::optional<Rect> frame) {
    auto it = clients_.find(window);
    if (it == clients_.end()) return;
    it->second.frame = frame;
    std::lock_guard lock(mutex_);
    if (frame)
        framesCopy_[window] = *frame;
    else
        framesCopy_.erase(window);
}

void WindowServer::notePid(xcb_window_t window, std::int32_t pid) {
    std::lock_guard lock(mutex_);
    pidsCopy_[window] = pid;
}

void WindowServer::forgetPid(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    pidsCopy_.erase(window);
}

xcb_window_t WindowServer::activeWindow() const {
    std::lock_guard lock(mutex_);
    return activeCopy_;
}

// ---- commands -------------------------------------------------------------------------------

bool WindowServer::runCommand(std::function<void()> work, double timeout) {
    if (!running_) return false;
    // Queueing from the window server's own thread and then waiting would block the very thread
    // that empties the queue, so the work runs in place.
    if (std::this_thread::get_id() == thread_.get_id()) {
        work();
        return true;
    }
    // `finish` follows directly on the work, so true means that the work ran to its end, not that
    // it achieved anything. Callers that need the outcome carry it in a shared result of their
    // own.
    return runDeferred(
        [work = std::move(work)](std::function<void()> finish) {
            work();
            finish();
        },
        timeout);
}

// The eventfd adds up what is written, so several wakes before the next poll end in a single one.
// A write refused because the counter is full does no harm, as the descriptor is readable then
// anyway.
void WindowServer::wake() {
    std::uint64_t one = 1;
    ssize_t n = write(wakeFd_, &one, sizeof one);
    (void)n;
}

// Hands `work` a callback that it may call long after it has returned, for example from
// finishChecks(), and blocks the caller until then. False after a timeout does not cancel
// anything: the command stays queued and may still take effect.
bool WindowServer::runDeferred(std::function<void(std::function<void()> finish)> work, double timeout) {
    if (!running_) return false;
    struct State {
        bool done = false;
    };
    auto state = std::make_shared<State>();
    // Holds `state` by shared pointer, so a finish that comes after the caller has given up still
    // writes to live memory.
    auto finish = [this, state] {
        std::lock_guard inner(mutex_);
        state->done = true;
        changed_.notify_all();
    };
    // There is no loop to come back to while this thread is in here, so the answers are waited for
    // on the spot. This also settles checks that earlier commands left pending, and runs their
    // callbacks.
    if (std::this_thread::get_id() == thread_.get_id()) {
        work(finish);
        finishChecks(true);
        return state->done;
    }
    {
        std::lock_guard lock(mutex_);
        commands_.push_back([work = std::move(work), finish] { work(finish); });
    }
    wake();
    std::unique_lock lock(mutex_);
    // The work owns nothing of the caller's stack, so a caller that gives up leaves it harmless.
    return changed_.wait_for(lock, std::chrono::duration<double>(timeout), [&] {
        return state->done || !running_.load();
    }) && state->done;
}

// The reply to the focus request is not looked at. An X server handles one client's requests in
// order, so the arrival of this reply shows that it has got through everything sent before it.
void WindowServer::afterServer(std::function<void()> finish) {
    pendingChecks_.push_back({xcb_get_input_focus(x_->raw()), std::move(finish)});
}

// Settles the checks in the order they were sent. With `wait` it blocks until the list is empty;
// without it, it stops at the first one still unanswered. A missing reply, as on a broken
// connection, also counts as an answer, so callers are released and not left to their timeouts.
void WindowServer::finishChecks(bool wait) {
    xcb_connection_t* c = x_->raw();
    while (!pendingChecks_.empty()) {
        PendingCheck& next = pendingChecks_.front();
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (wait) {
            reply = xcb_get_input_focus_reply(c, next.sync, &error);
        } else if (!xcb_poll_for_reply(c, next.sync.sequence, &reply, &error)) {
            return; // not processed yet; later ones are not either
        }
        std::free(reply);
        std::free(error);
        // `next` refers into the queue, so the callback is moved out before the entry is popped.
        // Popping before the call lets the callback add or settle checks itself.
        std::function<void()> finish = std::move(next.finish);
        pendingChecks_.pop_front();
        finish();
    }
}

// Takes commands one at a time and runs them without the lock, so a command can use mutex_ and
// other threads can go on queueing. Commands added during the run are handled in the same call.
void WindowServer::runCommands() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (commands_.empty()) return;
            work = std::move(commands_.front());
            commands_.pop_front();
            // Placements sent ahead sit at the front of the queue, so while the count is above
            // zero the command just taken was one of them.
            if (commandsAhead_ > 0) --commandsAhead_;
        }
        work();
    }
}

// Drops the records that mark a window as held and returns the size noted for it meanwhile, if
// there is one. Clearing placing_ here lets placeHeld() accept the window again should it be held
// another time. The client's own heldUntil is left alone.
std::optional<Size> WindowServer::endHold(xcb_window_t window) {
    forgetFresh(window);
    std::lock_guard lock(mutex_);
    placing_.erase(window);
    auto it = heldSizes_.find(window);
    if (it == heldSizes_.end()) return std::nullopt;
    std::optional<Size> size = it->second;
    heldSizes_.erase(it);
    return size;
}

// Returns one flag for each change, in the same order. When the command does not finish in time
// all flags are false, even though the frames may still be sent later.
std::vector<bool> WindowServer::setFrames(const std::vector<FrameChange>& changes, double timeout) {
    {
        // Sizes alone for windows still held are only noted: they go out with the position that
        // places each window, so nothing needs this thread to wait for the window server's.
        std::lock_guard lock(mutex_);
        // The shortcut is all or nothing: one change with a position, an unusable size or a window
        // that is not held sends the whole batch through the thread. That keeps the results in
        // step with the changes.
        const bool onlyHeldSizes =
            !changes.empty() && std::all_of(changes.begin(), changes.end(), [&](const FrameChange& c) {
                return !c.position && c.size && toXSize(c.size->width) && toXSize(c.size->height) &&
                       heldSizes_.count(c.window);
            });
        if (onlyHeldSizes) {
            for (const FrameChange& c : changes)
                heldSizes_[c.window] = *c.size;
            return std::vector<bool>(changes.size(), true);
        }
    }
    auto results = std::make_shared<std::vector<bool>>(changes.size(), false);
    bool ran =
        runDeferred([this, changes, results](
                        std::function<void()> finish) { sendFrames(changes, results, std::move(finish)); },
                    timeout);
    // After a timeout the thread may still be writing to the shared results, so they are not read;
    // a fresh list is returned instead.
    if (!ran) return std::vector<bool>(changes.size(), false);
    return *results;
}

// Runs on the window server's thread. One pass over the changes sends the requests, then the held
// windows that got a place are released, and the answers are gathered later through afterServer().
// Without `results` it returns after flushing and `finish` is not called, so both may be null
// then.
void WindowServer::sendFrames(const std::vector<FrameChange>& changes,
                              const std::shared_ptr<std::vector<bool>>& results,
                              std::function<void()> finish) {
    xcb_connection_t* c = x_->raw();
    // What the server already told us about these windows counts before deciding what changes.
    drainEvents();
    // Skipped changes leave gaps, so each cookie travels with the index of its change and the
    // answer finds its way back to the right slot.
    std::vector<std::pair<size_t, xcb_void_cookie_t>> sent;
    std::vector<std::pair<size_t, xcb_get_window_attributes_cookie_t>> probes;
    std::vector<xcb_window_t> placed; // held windows whose first frame this is
    // Without `results` nobody waits for answers: the requests go unchecked, so no reply is left
    // waiting to be taken.
    const bool answered = results != nullptr;
    auto answer = [&](size_t i, bool took) {
        if (answered) (*results)[i] = took;
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        FrameChange change = changes[i];
        if (change.fitHints && change.size)
            if (auto it = clients_.find(change.window); it != clients_.end())
                change.size = fitToHints(*change.size, it->second.sizeHints);
        // Plain values and flags: what is asked, made to fit X's coordinates.
        bool move = false, resize = false;
        std::int32_t px = 0, py = 0;
        std::uint32_t w = 0, h = 0;
        if (change.position) {
            auto x = toXPosition(change.position->x), y = toXPosition(change.position->y);
            // A coordinate that does not fit X's range drops the whole change, its size included.
            // Its result keeps the false it began with.
            if (!x || !y) continue;
            move = true;
            px = *x;
            py = *y;
        }
        if (change.size) {
            auto sw = toXSize(change.size->width), sh = toXSize(change.size->height);
            if (!sw || !sh) continue;
            resize = true;
            w = *sw;
            h = *sh;
        }
        if (change.window == XCB_WINDOW_NONE) continue;
        Client* client = nullptr;
        // Without the screen the client stays null. The change is then sent in full, with no
        // comparison to a known frame and no regard to holds.
        if (auto it = clients_.find(change.window); granted_ && it != clients_.end()) client = &it->second;
        if (client && client->heldUntil) {
            if (!move) {
                // Sent with the position that follows, in one configure.
                if (resize) {
                    std::lock_guard lock(mutex_);
                    heldSizes_[change.window] = Size{double(w), double(h)};
                }
                answer(i, true);
                continue;
            }
            // A size given along with the position wins over the one noted during the hold. If 800
            // by 600 was noted and a bare position of 10, 20 arrives, a single configure carries
            // 10, 20, 800, 600.
            const std::optional<Size> heldSize = endHold(change.window);
            if (!resize && heldSize) {
                auto sw = toXSize(heldSize->width), sh = toXSize(heldSize->height);
                if (sw && sh) {
                    resize = true;
                    w = *sw;
                    h = *sh;
                }
            }
            placed.push_back(change.window);
        }
        // Only what differs from where the window stands goes out.
        const std::optional<Rect> now = client ? client->frame : std::nullopt;
        // A window known at 10, 20 with 800 by 600 that is asked for 10, 20 with 640 by 600 loses
        // the move but keeps the resize, so the request carries just 640 and 600.
        if (now && move && px == now->x() && py == now->y()) move = false;
        if (now && resize && w == now->width() && h == now->height()) resize = false;
        std::uint16_t mask = 0;
        // X reads the values in ascending order of the mask bits: x, y, width, height. The order
        // of the two blocks below must therefore stay as it is. A negative position keeps its bit
        // pattern through the cast, which is what the protocol expects.
        std::uint32_t values[4];
        int n = 0;
        if (move) {
            mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
            values[n++] = static_cast<std::uint32_t>(px);
            values[n++] = static_cast<std::uint32_t>(py);
        }
        if (resize) {
            mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
            values[n++] = w;
            values[n++] = h;
        }
        if (now) {
            if (mask == 0) {
                answer(i, true); // it stands there already
                continue;
            }
            if (move) client->overParent = false; // placed by whoever writes its frames now
            Rect next = *now;
            if (move) next.origin = Point{double(px), double(py)};
            if (resize) next.size = Size{double(w), double(h)};
            // Noted before the server confirms it, so a later change to the same window, even in
            // this batch, is compared with the frame just asked for.
            noteFrame(change.window, next);
        }
        if (!answered) {
            if (mask) xcb_configure_window(c, change.window, mask, values);
        } else if (mask == 0) {
            probes.emplace_back(i, xcb_get_window_attributes(c, change.window)); // only: does it exist?
        } else {
            sent.emplace_back(i, xcb_configure_window_checked(c, change.window, mask, values));
        }
    }
    // Mapped after their frame, in the same flush: the first picture is at the place.
    for (xcb_window_t window : placed)
        releaseHeld(window);
    flushDirty();
    if (!answered) return;
    // The answers are taken once the server has got through these requests: meanwhile
    // this thread sends the frames other apps' writers hand it, so the frames of a layout
    // go out back to back and are checked with one round trip.
    afterServer([c, sent = std::move(sent), probes = std::move(probes), results, finish] {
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
        finish();
    });
}

void WindowServer::setTakenOnHandler(std::function<void(xcb_window_t)> handler) {
    std::lock_guard lock(takenOnMutex_);
    takenOn_ = std::move(handler);
}

void WindowServer::forgetFresh(xcb_window_t window) {
    if (fresh_) fresh_->forget(window);
}

// True means that the placement is queued, not that it has been done. Only one can be under way
// for a window: placing_ turns further ones away until endHold() clears the entry. On false
// nothing was queued and the caller has to place the window another way.
bool WindowServer::placeHeld(const FrameChange& change) {
    if (!running_ || !granted_ || !change.position || change.window == XCB_WINDOW_NONE) return false;
    {
        std::lock_guard lock(mutex_);
        if (!heldSizes_.count(change.window) || placing_.count(change.window)) return false;
        placing_.insert(change.window);
        // Ahead of every command already waiting, behind the placements sent ahead before it.
        commands_.insert(commands_.begin() + static_cast<std::ptrdiff_t>(commandsAhead_++),
                         [this, change] { sendFrames({change}, nullptr, nullptr); });
    }
    wake();
    return true;
}

void WindowServer::holdNewWindows(bool on) {
    holding_ = on;
    if (on) return;
    // Nothing stays held once no one will place it.
    runCommand(
        [this] {
            // The ids are gathered first, so the walk over clients_ is over before releaseHeld()
            // touches any of them.
            std::vector<xcb_window_t> held;
            for (const auto& [id, client] : clients_)
                if (client.heldUntil) held.push_back(id);
            for (xcb_window_t id : held)
                releaseHeld(id);
            flushDirty();
        },
        2.0);
}

bool WindowServer::focus(xcb_window_t window, double timeout) {
    // Shared with the lambda because the command can outlive this call: after a timeout it still
    // runs and writes its result. The commands below do the same.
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
                // Sent to the root with the substructure masks, the message reaches the client
                // that holds the redirection, which is the window manager in charge. True then
                // means that it was asked, not that it agreed.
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
            // Straight below the windows kept in front (docks, overlay panels) when there are any.
            const auto kept = stacking::keptBackToFront();
            const bool below = !kept.empty() && std::find(kept.begin(), kept.end(), window) == kept.end();
            // Sibling comes before stack mode, following the mask bits. The 0 is a filler that is
            // not sent: when no window is kept in front, or the window is itself one of them, the
            // plain request for the top is used.
            const std::uint32_t belowKept[] = {below ? kept.front() : 0u, std::uint32_t(XCB_STACK_MODE_BELOW)};
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_generic_error_t* e = xcb_request_check(
                x_->raw(), below ? xcb_configure_window_checked(x_->raw(), window,
                                                                XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                                                belowKept)
                                 : xcb_configure_window_checked(x_->raw(), window, XCB_CONFIG_WINDOW_STACK_MODE,
                                                                &above));
            *result = e == nullptr;
            std::free(e);
            if (*result) {
                stackingDirty_ = true;
                keepLayers();
            }
            flushDirty();
        },
        timeout);
    return ran && *result;
}

// With the screen in hand a client is changed directly. Otherwise the window manager in charge is
// asked, by message to iconify and by a map request to bring back. True says that the window
// qualified and the request went out.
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

// Acts itself on its own clients and asks through _NET_WM_STATE for other windows. True does not
// promise that another window manager followed the request.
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

// Takes the same path whether or not the screen is held. True means the window existed and
// closeClient() was called for it, not that it has gone.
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
    // This window plays several parts: owner of the window manager selection, target of
    // _NET_SUPPORTING_WM_CHECK and receiver of sync requests. Being input-only it shows nothing,
    // and override-redirect keeps window managers from managing it.
    check_ = xcb_generate_id(c);
    const std::uint32_t checkValues[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check_, x_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, checkValues);
    publishSyncWindow();
    tryTakeScreen();

    // Events are drained before commands, so commands decide on current knowledge, and again
    // afterwards for what came in while they waited on replies. The flush comes before the sleep,
    // since requests left in xcb's buffer would not reach the server while the thread waits.
    for (;;) {
        drainEvents();
        runCommands();
        flushDirty();
        drainEvents();
        runCatchUps();
        xcb_flush(c);
        finishChecks(false);
        if (xcb_connection_has_error(c)) break;
        {
            // A stop requested just after this look is not lost: stop() also writes to the wake
            // descriptor, so the poll below returns at once and the next turn sees the flag.
            std::lock_guard lock(mutex_);
            if (stopRequested_) break;
        }
        // -1 sleeps until something arrives. Without the screen the wait lasts until the next
        // attempt plus a millisecond, so 0.25 s ahead gives 251 ms. A hold deadline is rounded up,
        // 12.3 ms becoming 13. Both keep the poll from returning a moment too early and spinning.
        int timeoutMs = -1;
        if (!granted_)
            timeoutMs = std::max(0, static_cast<int>((nextTry_ - monotonicSeconds()) * 1000.0) + 1);
        else if (auto held = nextHoldDeadline())
            timeoutMs = std::max(0, static_cast<int>(std::ceil((*held - monotonicSeconds()) * 1000.0)));
        // An answer xcb has already read in (while sending, say) leaves nothing on the socket to
        // wake for: while writes wait for theirs, look again after at most a millisecond.
        if (!pendingChecks_.empty()) timeoutMs = timeoutMs < 0 ? 1 : std::min(timeoutMs, 1);
        // So do events that came in with such an answer, or while the last requests went out,
        // after the events were last drained: xcb holds them now, and waiting on the socket would
        // leave them there until some later event came, however late.
        if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(c)) {
            // Looking takes the event out of xcb's queue, so it has to be kept. With a timeout of
            // 0 the poll just looks, and the loop comes round to drainEvents() again.
            backlog_.push_back(queued);
            timeoutMs = 0;
        }
        pollfd fds[2] = {{x_->fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int ready = poll(fds, 2, timeoutMs);
        // A signal is no reason to leave. The revents fields start at 0, so after an interrupted
        // poll the checks below see nothing ready.
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t value;
            // The first read resets the eventfd to zero and the next one fails because the
            // descriptor does not block, which ends the loop.
            while (read(wakeFd_, &value, sizeof value) > 0) {
            }
        }
        if (!granted_ && monotonicSeconds() >= nextTry_) tryTakeScreen();
        if (granted_) releaseExpiredHolds();
    }

    x_->checkLost(); // a server that went away ends the process's desktop: reported, not hidden
    // Callers may still be waiting for commands queued before the loop ended, so these run once
    // more, their answers are taken, and the catch-ups are settled, even when the connection is
    // already broken.
    runCommands();
    finishChecks(true);
    runCatchUps();
    if (!xcb_connection_has_error(c)) {
        if (granted_) releaseScreen(true);
        // The window that took sync requests goes: nothing names it any more.
        if (propertyWord(*x_, x_->root(), x_->atoms()._VARANDEL_SYNC, XCB_ATOM_WINDOW) == check_)
            xcb_delete_property(c, x_->root(), x_->atoms()._VARANDEL_SYNC);
        xcb_destroy_window(c, check_);
        x_->sync();
    }
    std::vector<std::function<void()>> lateCatchUps;
    {
        std::lock_guard lock(mutex_);
        // Clearing running_ and taking the remaining catch-ups under one lock leaves no gap for
        // the reader callback. The notification frees callers in runDeferred() whose command came
        // too late to run; they get false.
        running_ = false;
        lateCatchUps.swap(catchUps_);
        changed_.notify_all();
    }
    {
        std::lock_guard lock(syncMutex_);
        syncWindowCopy_ = XCB_WINDOW_NONE;
    }
    // Asked for after the last look: nothing more will be read, so they are caught up.
    for (auto& done : lateCatchUps)
        done();
    granted_ = false;
}

void WindowServer::tryTakeScreen() {
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    // Set before anything can fail, so each early return below leaves a full interval before the
    // next attempt.
    nextTry_ = monotonicSeconds() + options_.retryInterval;
    struct Count {
        WindowServer* self;
        // Runs on every way out, so failed attempts are counted and announced as well as the
        // successful one.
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
            // Remembered so that the event mask is selected once for an owner and not at every
            // retry. Structure events on its window include the one for its destruction.
            watchedOwner_ = owner->owner;
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, watchedOwner_, XCB_CW_EVENT_MASK, &mask);
        }
        return;
    }
    // Claiming a selection has no reply, and another client may claim it in between, so the owner
    // is asked for again before going on.
    xcb_set_selection_owner(c, check_, a.wmSelection, XCB_CURRENT_TIME);
    owner = XReply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a.wmSelection), nullptr));
    if (!owner || owner->owner != check_) return;

    // X lets just one client at a time select substructure redirection on a window. The checked
    // request is thus the real test of whether the screen is free, and everything after it relies
    // on having passed.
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
    // Announced only now that the redirection is held, so clients watching the root for a new
    // manager do not hear of one that then fails.
    sendClientMessage(c, x_->root(), x_->root(), a.MANAGER, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                      {XCB_CURRENT_TIME, a.wmSelection, check_, 0, 0});

    // The root names check_, and check_ names itself. Clients compare the two to tell a running
    // window manager from a property that an earlier one left behind.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 32,
                        1, &check_);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check_, a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 32, 1,
                        &check_);
    publishSupported();

    // A button grab matches the exact modifier state, so a lock key that is on would defeat a
    // single grab. Each lock variant gets its own for buttons 1 and 3.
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

    {
        // Comes after adoptExisting(), so the owner table is not offered while windows are still
        // missing from it, and before granted_, so a thread woken by waitUntilGranted(true) can
        // rely on pidOf() at once.
        std::lock_guard lock(mutex_);
        pidsComplete_ = true;
    }
    granted_ = true;
    // Taking the lock before notifying closes the gap in which a waiter has tested granted_ but is
    // not yet asleep, and would miss the wake-up.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

// With `clearProperties` this is a departure with no successor: iconic windows are brought back,
// the root properties go and the selection is given up. Without it another window manager takes
// over, so those are left to it and the selection window is destroyed instead.
void WindowServer::releaseScreen(bool clearProperties) {
    xcb_connection_t* c = x_->raw();
    const Atoms& a = x_->atoms();
    endDrag();
    xcb_ungrab_button(c, XCB_BUTTON_INDEX_ANY, x_->root(), XCB_MOD_MASK_ANY);
    for (auto& [id, client] : clients_) {
        xcb_ungrab_button(c, XCB_BUTTON_INDEX_ANY, id, XCB_MOD_MASK_ANY);
        const std::uint32_t none = 0;
        xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &none);
        if (client.heldUntil || client.waitsForParent) xcb_map_window(c, id); // no one is left to place it
        if (clearProperties && client.iconic) {
            // Leaving: nothing stays hidden with no one to bring it back.
            changeStates(id, {}, {a._NET_WM_STATE_HIDDEN});
            setWmState(id, wmStateNormal);
            xcb_map_window(c, id);
        }
    }
    // An empty mask on the root gives up the redirection, which lets another client select it.
    const std::uint32_t rootMask = 0;
    xcb_change_window_attributes(c, x_->root(), XCB_CW_EVENT_MASK, &rootMask);
    if (clearProperties) {
        for (xcb_atom_t p :
             {a._NET_SUPPORTING_WM_CHECK, a._NET_SUPPORTED, a._NET_CLIENT_LIST, a._NET_CLIENT_LIST_STACKING,
              a._NET_ACTIVE_WINDOW, a._NET_WORKAREA, a._NET_NUMBER_OF_DESKTOPS, a._NET_CURRENT_DESKTOP,
              a._NET_DESKTOP_NAMES, a._NET_DESKTOP_GEOMETRY, a._NET_DESKTOP_VIEWPORT, a._NET_WM_NAME})
            xcb_delete_property(c, x_->root(), p);
    }
    clients_.clear();
    clientOrder_.clear();
    active_ = XCB_WINDOW_NONE;
    {
        // The copies read by other threads are emptied in one step. With pidsComplete_ false,
        // pidOf() and windowsMaybeOf() report that they do not know, rather than that there are no
        // windows.
        std::lock_guard lock(mutex_);
        clientOrderCopy_.clear();
        activeCopy_ = XCB_WINDOW_NONE;
        heldSizes_.clear();
        pidsCopy_.clear();
        framesCopy_.clear();
        pidsComplete_ = false;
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
        // The root property and the copy behind syncWindow() still name the window just destroyed,
        // so both must be pointed at the new one.
        publishSyncWindow();
    }
    x_->sync();
    granted_ = false;
    nextTry_ = monotonicSeconds() + options_.retryInterval;
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

// Viewable windows and iconic ones become clients; others that carry a state are entered only in
// the owner table. An unmapped window with no state, or a withdrawn one, is passed over and left
// until it asks to be mapped.
void WindowServer::adoptExisting() {
    for (const WindowRecord& r : readWindows(*x_, rootChildren(*x_), readAttributes | readWmState)) {
        if (!r.exists || r.overrideRedirect || r.id == check_) continue;
        if (r.viewable())
            manage(r.id, false);
        else if (r.wmState == WmState::iconic) {
            manage(r.id, false);
            // An iconic window is not mapped, so the flag has to come from its recorded state.
            // focus() and releaseScreen() depend on it: the first refuses such a window, the
            // second maps it again on leaving.
            clients_[r.id].iconic = true;
        } else if (r.wmState && *r.wmState != WmState::withdrawn) {
            // Left with a state by a window manager before us: it still counts as an app's window,
            // whosever it turns out to be.
            notePid(r.id, 0);
        }
    }
}

} // namespace host
