/*
 * Gives the engine its view of the X desktop: apps, windows, displays and their events. Questions
 * to an app run on that app's queue in the frame writer and their answers return on the main
 * queue, so a slow app does not hold up the main thread. Events arrive through the hub's
 * listeners, one observer per connected app and a watch on each app's process, and all end in
 * deliver on the handler given to start. start comes before connect, which otherwise answers none,
 * and windows and focusedWindow need a connected app. GoneWindows ties the two flows together by
 * removing windows from late answers.
 */
#include "Varandel/X11/X11WindowSystem.h"

#include "Host/Desktop/Accessibility.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/X11/AppObserver.h"
#include "Varandel/X11/Desktops.h"
#include "Varandel/X11/Displays.h"
#include "Varandel/X11/Elements.h"
#include "VarandelCore/Parking.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace varandel {

namespace {

// The notification's event; a move only while the left button is down, so the manager's own
// frame writes never come back to it as the user moving a window.
std::optional<WindowEvent> eventFor(const std::string& name, const host::Desktop& desktop) {
    if (name == host::notifications::windowCreated) return WindowEvent::created;
    // A change of the focused window and of the main window mean the same to the engine, so both
    // become one event.
    if (name == host::notifications::focusedWindowChanged) return WindowEvent::focusChanged;
    if (name == host::notifications::mainWindowChanged) return WindowEvent::focusChanged;
    if (name == host::notifications::elementDestroyed) return WindowEvent::destroyed;
    if (name == host::notifications::windowMiniaturized) return WindowEvent::minimized;
    if (name == host::notifications::windowDeminiaturized) return WindowEvent::restored;
    if (name == host::notifications::windowMoved) {
        // Bit 0 is the left button. It is read when the notification is handled, not when the
        // window moved, so a move handled after the release is dropped.
        if (desktop.pressedButtons() & 1) return WindowEvent::moved;
        return std::nullopt;
    }
    // Unlike moves, resizes pass whether or not a button is down.
    if (name == host::notifications::windowResized) return WindowEvent::resized;
    if (name == host::notifications::titleChanged) return WindowEvent::titleChanged;
    return std::nullopt;
}

// A window whose facts cannot be read is left out, so the list can be shorter than the elements;
// the order is kept.
std::vector<WindowFacts> readAllFacts(const std::vector<host::Element>& elements) {
    std::vector<WindowFacts> list;
    for (const auto& e : elements)
        if (auto facts = readWindowFacts(e)) list.push_back(std::move(*facts));
    return list;
}

} // namespace

// An app's windows are read on its queue and the answers come back later; meanwhile a window may
// have gone and its number even been handed to a new window. The engine is told of the end as
// soon as it is known, so an answer that comes after it would bring back a window that no longer
// exists, or put another window's facts under the old one's name: answers about a window that
// went while the question was out are dropped.
struct X11WindowSystem::GoneWindows : std::enable_shared_from_this<GoneWindows> {
    // Held while one question is out.
    class Ticket {
      public:
        Ticket(std::shared_ptr<GoneWindows> table, std::uint64_t since)
            : table_(std::move(table)), since_(since) {}
        // Closes the question when the last holder lets go, including when the work is thrown away
        // without an answer. The ticket therefore has to be kept until the answer has been
        // filtered.
        ~Ticket() { table_->answered(since_); }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        // The window went after the question was asked.
        bool goneSince(WindowID window) const { return table_->goneAfter(window, since_); }

      private:
        std::shared_ptr<GoneWindows> table_;
        std::uint64_t since_;
    };

    // A ticket remembers the count of ends at the moment of asking. Asked at count 5, it holds 5;
    // window 9 then goes, the count becomes 6 and at[9] is 6. Since 6 > 5, facts about window 9
    // are dropped from that answer. A question asked afterwards holds 6, and 6 > 6 is false, so a
    // new window that was given the number 9 gets through.
    std::shared_ptr<const Ticket> ask() {
        std::lock_guard lock(mutex);
        out.insert(count);
        return std::make_shared<const Ticket>(shared_from_this(), count);
    }
    void gone(WindowID window) {
        std::lock_guard lock(mutex);
        // Counts even when no question is out, so a later ticket still sorts after this end.
        ++count;
        // With no question out there is nobody to tell.
        if (!out.empty()) at[window] = count;
    }
    bool goneAfter(WindowID window, std::uint64_t since) const {
        std::lock_guard lock(mutex);
        auto it = at.find(window);
        return it != at.end() && it->second > since;
    }
    void answered(std::uint64_t since) {
        std::lock_guard lock(mutex);
        // Two questions asked with no end between them hold the same number. Erasing by iterator
        // removes one of them; erasing by value would close both.
        if (auto it = out.find(since); it != out.end()) out.erase(it);
        // Only what went after the oldest question still out can still matter.
        if (out.empty()) {
            at.clear();
            return;
        }
        const std::uint64_t oldest = *out.begin();
        // With questions out at 5 and 8 and a window gone at 6, answering the first leaves 8 as
        // the oldest. The entry 6 can no longer exceed any ticket, now or later, and is removed,
        // so the table does not grow while questions overlap.
        std::erase_if(at, [&](const auto& entry) { return entry.second <= oldest; });
    }

    // Needed because the last copy of a ticket may be released on an app's queue while the main
    // thread asks or records an end.
    mutable std::mutex mutex;
    // Windows gone so far; it only grows and serves as the clock for at and out.
    std::uint64_t count = 0;
    std::map<WindowID, std::uint64_t> at; // when each window went, by `count`
    std::multiset<std::uint64_t> out;     // when each question still out was asked
};

std::shared_ptr<X11WindowSystem> X11WindowSystem::create(std::shared_ptr<FrameWriter> writer,
                                                         std::shared_ptr<host::Desktop> desktop) {
    // The constructor is private, so make_shared cannot be used; shared ownership is needed for
    // the weak pointers the callbacks take.
    return std::shared_ptr<X11WindowSystem>(new X11WindowSystem(std::move(writer), std::move(desktop)));
}

X11WindowSystem::X11WindowSystem(std::shared_ptr<FrameWriter> writer, std::shared_ptr<host::Desktop> desktop)
    : writer_(std::move(writer)), desktop_(std::move(desktop)), gone_(std::make_shared<GoneWindows>()) {}

X11WindowSystem::~X11WindowSystem() {
    for (auto id : tokens_)
        desktop_->hub().removeListener(id);
    // Done by hand rather than with unwatchQuit, which erases from quits_ and would break this
    // loop. After stop() both containers are empty and nothing is released twice.
    for (auto& [pid, quit] : quits_) {
        host::RunLoop::main().unwatchFd(quit.watch);
        close(quit.pidfd);
    }
}

// ---- Trust, motion, start and stop -------------------------------------------------------------

bool X11WindowSystem::isTrusted() const {
    return desktop_->isTrusted();
}

bool X11WindowSystem::reduceMotion() const {
    return reduceMotion_.load();
}

void X11WindowSystem::setReduceMotion(bool on) {
    // exchange returns the old value, so setting the same value again announces nothing.
    if (reduceMotion_.exchange(on) == on) return;
    deliver(SystemEvent::AccessibilityChanged{});
}

void X11WindowSystem::start(EventHandler handler) {
    // Set before the listeners below are added, so their first events already have a taker.
    events_ = std::move(handler);
    host::setMessagingTimeout(host::Element::systemWide(desktop_), messagingTimeout);
    desktop_->hub().attach(host::RunLoopThread::accessibility().runLoop());
    // New windows are placed before they are shown: the window server maps each once its first
    // frame is written (or after a tenth of a second).
    if (auto* server = desktop_->windowServer()) server->holdNewWindows(true);
    std::weak_ptr<X11WindowSystem> weak = weak_from_this();
    // Every window's end, whether or not it was watched yet: on the thread the apps' notifications
    // come on and through the same queue, so it reaches the engine in order with them.
    tokens_.push_back(desktop_->hub().addWindowListener(
        host::RunLoopThread::accessibility().runLoop(), [weak](const host::WindowNotification& n) {
            // Only ends are taken here; the other window events come from the observer of each
            // connected app.
            if (n.name != host::notifications::elementDestroyed) return;
            host::MainQueue::shared().async([weak, window = n.window, pid = n.pid] {
                if (auto self = weak.lock()) self->windowGone(window, pid);
            });
        }));
    // This listener runs on the main run loop already, so its events are delivered directly,
    // without a trip through the main queue.
    tokens_.push_back(desktop_->hub().addWorkspaceListener(
        host::RunLoop::main(), [weak](const host::WorkspaceNotification& n) {
            auto self = weak.lock();
            if (!self || !self->events_) return;
            switch (n.event) {
            case host::WorkspaceEvent::appLaunched:
                self->deliver(SystemEvent::AppLaunched{n.pid});
                break;
            case host::WorkspaceEvent::appTerminated:
                // The quit watch of a connected app can report the same end, so the engine has to
                // accept hearing of it twice.
                self->deliver(SystemEvent::AppTerminated{n.pid});
                break;
            case host::WorkspaceEvent::appActivated:
                self->deliver(SystemEvent::AppActivated{n.pid});
                break;
            case host::WorkspaceEvent::appHidden:
                self->deliver(SystemEvent::AppHidden{n.pid});
                break;
            case host::WorkspaceEvent::appShown:
                self->deliver(SystemEvent::AppShown{n.pid});
                break;
            case host::WorkspaceEvent::spaceChanged:
                self->deliver(SystemEvent::SpaceChanged{});
                break;
            case host::WorkspaceEvent::displaysChanged:
                self->deliver(SystemEvent::DisplaysChanged{});
                break;
            }
        }));
}

void X11WindowSystem::stop() {
    if (auto* server = desktop_->windowServer()) server->holdNewWindows(false);
    for (auto id : tokens_)
        desktop_->hub().removeListener(id);
    // Emptied so that the destructor, or a second stop(), does not remove the same listeners
    // again.
    tokens_.clear();
    observers_.clear();
    // The ids are copied first because unwatchQuit erases from quits_.
    std::vector<ProcessID> watched;
    for (const auto& [pid, quit] : quits_)
        watched.push_back(pid);
    for (ProcessID pid : watched)
        unwatchQuit(pid);
    // From here on deliver is silent, and a connect still under way completes with none instead of
    // adding an observer.
    events_ = nullptr;
}

void X11WindowSystem::deliver(const SystemEvent& event) {
    if (events_) events_(event);
}

void X11WindowSystem::windowGone(WindowID window, ProcessID pid) {
    // Recorded before the engine is told. A question the engine asks from within its handler then
    // counts as later than this end, and its answer about a new window with the same number is
    // kept. It is recorded without a handler too, since questions may still be out.
    gone_->gone(window);
    if (!events_) return;
    deliver(SystemEvent::Window{WindowEvent::destroyed,
                                handleFor(host::Element::window(desktop_, window, pid)), pid});
}

// ---- Connecting apps ---------------------------------------------------------------------------

bool X11WindowSystem::isConnected(ProcessID pid) {
    // Turns true only when the answer of connect has come back to the main queue, not while it is
    // under way.
    return observers_.count(pid) > 0;
}

void X11WindowSystem::connect(ProcessID pid, ConnectCompletion completion) {
    std::weak_ptr<X11WindowSystem> weak = weak_from_this();
    auto desktop = desktop_;
    // Taken before the work is handed over, so a window that goes at any point until the answer is
    // filtered is caught.
    auto ticket = gone_->ask();
    auto work = [weak, desktop, pid, ticket, completion = std::move(completion)]() mutable {
        // Runs on the accessibility thread: it only compares the name, asks the button and hands
        // the event to the main queue, where the window system is looked up.
        auto handler = [weak, desktop](const std::string& name, const host::Element& element,
                                       ProcessID from) {
            auto event = eventFor(name, *desktop);
            if (!event) return;
            host::MainQueue::shared().async([weak, event = *event, element, from] {
                auto self = weak.lock();
                if (self) self->deliver(SystemEvent::Window{event, handleFor(element), from});
            });
        };
        // The observer is made before the windows are listed, so a window that opens while the
        // list is being read is still announced. In the other order it could be missed by both.
        auto observation = AppObserver::create(desktop, pid, std::move(handler));
        std::optional<std::vector<WindowFacts>> list;
        if (observation)
            list = readAllFacts(readAttribute::elements(observation->app(), host::attributes::windows));
        host::MainQueue::shared().async([weak, pid, observation, ticket, list = std::move(list),
                                         completion = std::move(completion)]() mutable {
            auto self = weak.lock();
            // None tells the caller that there is no connection: the window system is gone or
            // stopped, or the app could not be observed.
            if (!self || !self->events_ || !observation || !list) {
                observation.reset();
                if (completion) completion(std::nullopt);
                return;
            }
            std::erase_if(*list, [&](const WindowFacts& facts) { return ticket->goneSince(facts.id); });
            self->observers_.emplace(pid, observation); // an observer already there stays
            // watchQuit overwrites the entry for the app, so a second call would lose the first
            // descriptor without closing it. Two overlapping connects to one app reach this point
            // twice.
            if (!self->quits_.count(pid)) self->watchQuit(pid);
            // Called after the observer is stored, so the completion can use windows or watch at
            // once.
            if (completion) completion(std::move(list));
        });
    };
    // The answer comes on the main queue, after this call, wherever the work ran.
    runForApp(pid, std::move(work));
}

// The direct path runs the work on the caller's thread before this returns, so work given here
// must not depend on a particular thread. Once an app has a queue its work goes there, behind what
// was queued before.
void X11WindowSystem::runForApp(ProcessID pid, std::function<void()> work) {
    // A new app whose one window our window server has just read asks nobody anything: that is
    // done here rather than a trip to the app's queue and back.
    if (!writer_->hasQueue(pid) && desktop_->knowsAppWithoutAsking(pid))
        work();
    else
        writer_->async(pid, std::move(work));
}

void X11WindowSystem::disconnect(ProcessID pid) {
    // Work that watch has already queued holds its own reference, so the observer may live until
    // that work has run.
    observers_.erase(pid);
    unwatchQuit(pid);
}

// An app's end shows as its process descriptor becoming readable.
void X11WindowSystem::watchQuit(ProcessID pid) {
    // Zero and negative numbers do not name a single process.
    if (pid <= 0) return;
    // The descriptor stays tied to this one process, even if its number is later given to another.
    // When it cannot be opened, the app's end is known only from the workspace event.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return; // no such process here
    std::weak_ptr<X11WindowSystem> weak = weak_from_this();
    QuitWatch quit;
    quit.pidfd = fd;
    quit.watch = host::RunLoop::main().watchFd(fd, [weak, pid] {
        auto self = weak.lock();
        // Covers a callback that was already due when the watch was removed.
        if (!self || !self->quits_.count(pid)) return;
        // The descriptor stays readable once the process has ended, so without this the callback
        // would run again and again. It comes before the event so that a handler calling
        // disconnect finds nothing left to close.
        self->unwatchQuit(pid);
        self->deliver(SystemEvent::AppTerminated{pid});
    });
    quits_[pid] = quit;
}

void X11WindowSystem::unwatchQuit(ProcessID pid) {
    auto it = quits_.find(pid);
    if (it == quits_.end()) return;
    // The watch goes before the descriptor is closed: the system may give a closed number to the
    // next file opened, and the run loop would then be watching that one.
    host::RunLoop::main().unwatchFd(it->second.watch);
    close(it->second.pidfd);
    quits_.erase(it);
}

void X11WindowSystem::watch(const WindowHandle& window, ProcessID pid) {
    auto it = observers_.find(pid);
    if (it == observers_.end()) return;
    // The work shares the observer, so a disconnect before it runs does not leave it with a
    // dangling pointer.
    runForApp(pid, [observation = it->second, element = elementOf(window)] {
        if (!element.isNull()) observation->watch(element);
    });
}

// ---- Apps --------------------------------------------------------------------------------------

namespace {
AppInfo infoOf(const host::RunningApp& app) {
    return AppInfo{app.pid, app.bundleID, app.name, app.isRegular, app.isHidden};
}
} // namespace

std::vector<AppInfo> X11WindowSystem::runningApps() {
    std::vector<AppInfo> apps;
    for (const auto& app : desktop_->runningApps())
        apps.push_back(infoOf(app));
    return apps;
}

std::optional<AppInfo> X11WindowSystem::app(ProcessID pid) {
    auto app = desktop_->app(pid);
    if (!app) return std::nullopt;
    return infoOf(*app);
}

std::optional<ProcessID> X11WindowSystem::frontmostApp() const {
    return desktop_->frontmostApp();
}

void X11WindowSystem::activate(ProcessID pid) {
    desktop_->activate(pid);
}

void X11WindowSystem::setHidden(ProcessID pid, bool hidden) {
    desktop_->setHidden(pid, hidden);
}

void X11WindowSystem::launch(const std::string& bundleID) {
    desktop_->launch(bundleID);
}

// ---- Displays and Spaces -----------------------------------------------------------------------

std::vector<Display> X11WindowSystem::displays() {
    return Displays::all(*desktop_);
}

bool X11WindowSystem::supportsSpaces() const {
    return Desktops::isAvailable();
}

SpaceID X11WindowSystem::currentSpace(const std::string& displayUUID) {
    return Desktops::currentSpace(displayUUID);
}

std::vector<SpaceID> X11WindowSystem::spaces(WindowID window) {
    return Desktops::spaces(window);
}

// ---- The window list ---------------------------------------------------------------------------

std::optional<WindowID> X11WindowSystem::frontWindow(ProcessID pid) {
    // Asked whenever an app comes forward: only that app's windows are read, however many are open.
    return desktop_->frontWindowOf(pid);
}

std::optional<WindowID> X11WindowSystem::topWindow(Point at) {
    const ProcessID self = getpid();
    // The first match in the list's order wins. This process's own windows are skipped, so the
    // answer is the window behind them.
    for (const auto& w : desktop_->windowList(host::WindowListOption::onScreenOnly))
        if (w.layer == host::layers::normal && w.ownerPid != self && w.bounds.contains(at)) return w.number;
    return std::nullopt;
}

std::vector<WindowID> X11WindowSystem::stackingOrder() {
    std::vector<WindowID> order;
    // Takes windows that are not on the screen too, unlike topWindow and onScreenFrames, and
    // includes this process's own.
    for (const auto& w : desktop_->windowList(host::WindowListOption::all))
        if (w.layer == host::layers::normal) order.push_back(w.number);
    return order;
}

std::vector<WindowFrame> X11WindowSystem::onScreenFrames() {
    std::vector<WindowFrame> frames;
    for (const auto& w : desktop_->windowList(host::WindowListOption::onScreenOnly))
        if (w.layer == host::layers::normal) frames.push_back({w.number, w.bounds});
    return frames;
}

bool X11WindowSystem::focus(WindowID window, ProcessID pid) {
    return Desktops::focus(pid, window);
}

// ---- Questions to one app, answered on the main queue ------------------------------------------

template <class Answer>
void X11WindowSystem::ask(ProcessID pid, std::function<Answer()> work,
                          std::function<void(Answer)> completion) {
    // Runs the question on the app's queue and moves the answer back to the main queue. Nothing
    // here checks that the window system still exists or is started: the completion runs
    // regardless, so whatever it captures has to cope with that.
    writer_->async(pid, [work = std::move(work), completion = std::move(completion)]() mutable {
        Answer answer = work();
        host::MainQueue::shared().async(
            [answer = std::move(answer), completion = std::move(completion)]() mutable {
                if (completion) completion(std::move(answer));
            });
    });
}

void X11WindowSystem::windows(ProcessID pid, WindowsCompletion completion) {
    auto it = observers_.find(pid);
    if (it == observers_.end()) {
        // Answered on the spot, before this call returns, while a connected app's answer comes
        // later. An empty list therefore means either no connection or no readable windows.
        if (completion) completion({});
        return;
    }
    // The ticket in the completion's capture is taken while the arguments are built, before the
    // work is queued, so it is never younger than the reading it guards.
    ask<std::vector<WindowFacts>>(
        pid,
        [app = it->second->app()] {
            return readAllFacts(readAttribute::elements(app, host::attributes::windows));
        },
        [ticket = gone_->ask(), completion = std::move(completion)](std::vector<WindowFacts> list) {
            std::erase_if(list, [&](const WindowFacts& facts) { return ticket->goneSince(facts.id); });
            if (completion) completion(std::move(list));
        });
}

void X11WindowSystem::facts(const WindowHandle& window, ProcessID pid, FactsCompletion completion) {
    ask<std::optional<WindowFacts>>(
        pid, [e = elementOf(window)] { return e.isNull() ? std::nullopt : readWindowFacts(e); },
        [ticket = gone_->ask(), completion = std::move(completion)](std::optional<WindowFacts> facts) {
            // Checked by the number read with the facts, so an answer about a window that has
            // since gone becomes none.
            if (facts && ticket->goneSince(facts->id)) facts.reset();
            if (completion) completion(std::move(facts));
        });
}

void X11WindowSystem::frame(const WindowHandle& window, ProcessID pid, FrameCompletion completion) {
    // The answer is none unless both position and size can be read. It carries no window number,
    // so it is not checked against the windows that went meanwhile.
    ask<std::optional<Rect>>(
        pid,
        [e = elementOf(window)]() -> std::optional<Rect> {
            auto origin = readAttribute::position(e);
            if (!origin) return std::nullopt; // the size is not asked when the position cannot be read
            auto size = readAttribute::size(e);
            if (!size) return std::nullopt;
            return Rect(*origin, *size);
        },
        std::move(completion));
}

std::optional<Rect> X11WindowSystem::recordedFrame(const WindowHandle& window) const {
    // Answers at once from the window server's own record instead of asking the app, so it needs
    // neither a queue nor a completion. There is no answer without a window server, for an empty
    // handle or for an element with the window number 0.
    auto* server = desktop_->windowServer();
    if (!server) return std::nullopt;
    const host::Element e = elementOf(window);
    if (e.isNull() || e.windowID() == 0) return std::nullopt;
    auto frame = server->knownFrame(e.windowID());
    if (!frame) return std::nullopt;
    return Rect(frame->x(), frame->y(), frame->width(), frame->height());
}

void X11WindowSystem::title(const WindowHandle& window, ProcessID pid, TitleCompletion completion) {
    ask<std::optional<std::string>>(
        pid, [e = elementOf(window)] { return readAttribute::string(e, host::attributes::title); },
        std::move(completion));
}

void X11WindowSystem::isFullScreen(const WindowHandle& window, ProcessID pid, FlagCompletion completion) {
    ask<bool>(
        pid,
        [e = elementOf(window)] {
            // A window that cannot be read counts as not full screen.
            return readAttribute::boolean(e, host::attributes::fullScreen).value_or(false);
        },
        std::move(completion));
}

void X11WindowSystem::focusedWindow(ProcessID pid, FocusedCompletion completion) {
    auto it = observers_.find(pid);
    if (it == observers_.end()) {
        if (completion) completion(std::nullopt, std::nullopt);
        return;
    }
    using Answer = std::pair<std::optional<WindowHandle>, std::optional<WindowID>>;
    ask<Answer>(
        pid,
        [app = it->second->app()]() -> Answer {
            // The handle and its number are read separately: a focused window whose number cannot
            // be read still comes back with its handle, and then passes the check for gone windows
            // below.
            auto focused = readAttribute::element(app, host::attributes::focusedWindow);
            if (!focused) return {std::nullopt, std::nullopt};
            return {handleFor(*focused), readAttribute::windowNumber(*focused)};
        },
        [ticket = gone_->ask(), completion = std::move(completion)](Answer answer) {
            // Handle and number are cleared together, so the caller does not get a handle to a
            // window known to be gone.
            if (answer.second && ticket->goneSince(*answer.second)) answer = {std::nullopt, std::nullopt};
            if (completion) completion(std::move(answer.first), answer.second);
        });
}

// ---- Actions -----------------------------------------------------------------------------------

void X11WindowSystem::raise(const WindowHandle& window, ProcessID pid) {
    // The work sits in the writer's own queue, so it holds the writer weakly; otherwise queued
    // work could keep it alive and end up destroying it from that queue.
    std::weak_ptr<FrameWriter> weakWriter = writer_;
    writer_->async(pid, [weakWriter, e = elementOf(window), pid] {
        auto writer = weakWriter.lock();
        if (!writer) return;
        // The time covers both calls together: two calls that each take 0.6 of the limit add up to
        // 1.2 and mark the app as sluggish, though neither would alone.
        const double start = writer->now();
        // A failure is noted against the app, but the raise below is still tried.
        if (host::setAttributeValue(e, host::attributes::main, true) != host::ElementError::success)
            writer->noteUnanswered(pid);
        host::performAction(e, host::actions::raise);
        if (writer->now() - start > writer->timing().sluggishAfter) writer->noteSluggish(pid);
    });
}

void X11WindowSystem::setFrame(const WindowHandle& window, ProcessID pid, Rect frame) {
    // Returns at once and reports no outcome; a caller that needs the resulting frame has to ask
    // for it with frame.
    writer_->async(pid, [calls = writer_->calls(), element = window.object, frame] {
        if (!element) return;
        calls->setSize(element, frame.size);
        calls->setPosition(element, frame.origin);
    });
}

// Blocks the caller until each window has been fitted into its area or the time is up. The work is
// spread over the apps' queues, so one slow app does not keep the others from being handled.
void X11WindowSystem::releaseAll(const std::vector<WindowRelease>& windows, double timeout) {
    if (windows.empty()) return;
    struct Group {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t left = 0;
    };
    // Shared with the queued work, which may finish after the wait below has timed out and this
    // function has returned.
    auto group = std::make_shared<Group>();
    // Set in full before anything is queued. Counting up inside the loop would let a quick first
    // window bring it back to zero while others were still to come.
    group->left = windows.size();
    for (const auto& w : windows) {
        writer_->queue(w.pid)->async(
            [group, calls = writer_->calls(), element = w.window.object, area = w.area] {
                if (element) {
                    auto origin = calls->position(element);
                    // The size is not asked once the position has failed, which saves a second
                    // wait on an app that does not answer.
                    auto size = origin ? calls->size(element) : std::nullopt;
                    if (origin && size) {
                        const Rect frame(*origin, *size);
                        const Rect fitted = Parking::fit(frame, area);
                        // A window that already fits is not written to, so it gets no needless
                        // resize or move.
                        if (!(fitted == frame)) {
                            calls->setSize(element, fitted.size);
                            calls->setPosition(element, fitted.origin);
                        }
                    }
                }
                // Counted down whether or not the window could be read or moved; a skipped count
                // would make the caller wait out the whole timeout.
                std::lock_guard guard(group->mutex);
                if (--group->left == 0) group->done.notify_all();
            });
    }
    std::unique_lock wait(group->mutex);
    // A negative, NaN or infinite timeout becomes 0, which means one look at the count and no
    // waiting. Work left over when the time is up is not cancelled and still runs on its queue.
    const double limit = std::isfinite(timeout) && timeout > 0 ? timeout : 0;
    group->done.wait_for(wait, std::chrono::duration<double>(limit), [&] { return group->left == 0; });
}

} // namespace varandel
