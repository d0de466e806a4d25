/*
 * Connects the engine to the desktop: it lists apps, displays and windows, reads facts about
 * windows, acts on them and reports events. After start has stored the event handler, connect
 * builds an app's observer on that app's writer queue and installs it from the main queue. Later
 * questions take the same route through ask, with the work on the app's queue and the answer on
 * the main queue. No lock guards observers_, quits_ or events_; the callbacks here touch them from
 * the main queue only, and new code has to keep to that.
 */
#include "Varandel/Mac/MacWindowSystem.h"

#include "Host/Desktop/Accessibility.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/Mac/AXHandle.h"
#include "VarandelCore/Parking.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace varandel {

namespace {

// ---- Attribute readers: one call each, the empty value for any failure -------------------------

std::optional<std::string> readString(const host::AXElement& e, const char* name) {
    host::AXValue v;
    if (host::copyAttributeValue(e, name, v) != host::AXError::success) return std::nullopt;
    // A call that succeeds with a value of another type is treated like a failure; the readers
    // below follow the same rule.
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
}

std::optional<bool> readBool(const host::AXElement& e, const char* name) {
    host::AXValue v;
    if (host::copyAttributeValue(e, name, v) != host::AXError::success) return std::nullopt;
    if (auto b = std::get_if<bool>(&v)) return *b;
    return std::nullopt;
}

std::optional<host::AXElement> readElement(const host::AXElement& e, const char* name) {
    host::AXValue v;
    if (host::copyAttributeValue(e, name, v) != host::AXError::success) return std::nullopt;
    if (auto el = std::get_if<host::AXElement>(&v)) return *el;
    return std::nullopt;
}

std::vector<host::AXElement> readElements(const host::AXElement& e, const char* name) {
    host::AXValue v;
    if (host::copyAttributeValue(e, name, v) != host::AXError::success) return {};
    if (auto list = std::get_if<std::vector<host::AXElement>>(&v)) return *list;
    return {};
}

std::optional<Point> readPosition(const host::AXElement& e) {
    host::AXValue v;
    if (host::copyAttributeValue(e, host::attributes::position, v) != host::AXError::success) return std::nullopt;
    if (auto p = std::get_if<host::Point>(&v)) return Point{p->x, p->y};
    return std::nullopt;
}

std::optional<Size> readSize(const host::AXElement& e) {
    host::AXValue v;
    if (host::copyAttributeValue(e, host::attributes::size, v) != host::AXError::success) return std::nullopt;
    if (auto s = std::get_if<host::Size>(&v)) return Size{s->width, s->height};
    return std::nullopt;
}

std::optional<Rect> readFrame(const host::AXElement& e) {
    auto origin = readPosition(e);
    if (!origin) return std::nullopt; // the size is not asked when the position cannot be read
    auto size = readSize(e);
    if (!size) return std::nullopt;
    return Rect(*origin, *size);
}

std::optional<WindowID> numberOf(const host::AXElement& e) {
    std::uint32_t number = 0;
    // Zero is never a valid number here, so a successful call that leaves it at zero still counts
    // as having none.
    if (host::windowNumber(e, number) != host::AXError::success || number == 0) return std::nullopt;
    return number;
}

// ---- Spaces: the desktops a window manager publishes; 0 stays "unknown" -----------------------

std::vector<SpaceID> spacesOf(const host::Desktop& desktop, WindowID window) {
    // An empty list means the desktops are unknown, not that the window is on none of them.
    if (!desktop.publishesDesktops()) return {};
    auto on = desktop.desktopOf(window);
    if (!on) return {};
    if (*on == 0xFFFFFFFFu) { // on every desktop
        auto count = host::propertyWord(desktop.x(), desktop.x().root(), desktop.x().atoms()._NET_NUMBER_OF_DESKTOPS,
                                        XCB_ATOM_CARDINAL);
        std::vector<SpaceID> all;
        // Spaces are numbered from 1 because 0 means unknown: with a count of 4 the list is 1, 2,
        // 3, 4. The limit of 64 bounds the loop if the property holds a huge number, and an
        // unreadable count gives an empty list.
        for (std::uint32_t i = 0; count && i < *count && i < 64; ++i) all.push_back(SpaceID(i) + 1);
        return all;
    }
    return {SpaceID(*on) + 1};
}

// ---- Window facts ------------------------------------------------------------------------------

bool isFixedSize(const host::AXElement& e) {
    bool settable = false;
    // When the question fails the window counts as fixed in size, the same answer as for one whose
    // size cannot be set.
    return host::isAttributeSettable(e, host::attributes::size, settable) != host::AXError::success || !settable;
}

bool isOnTop(const host::Desktop& desktop, WindowID window) {
    auto info = desktop.windowInfo(window);
    return info && info->layer > host::layers::normal;
}

std::optional<WindowFacts> readFacts(const host::AXElement& e) {
    auto id = numberOf(e);
    if (!id) return std::nullopt;
    // A window that has gone has no number any more: its element answers that it is invalid.
    host::AXValue role;
    // Only this error drops the window. After any other failure the role holds no text, and the
    // window is returned as a reduced record with isWindow false.
    if (host::copyAttributeValue(e, host::attributes::role, role) == host::AXError::invalidUIElement)
        return std::nullopt;
    WindowFacts facts;
    facts.handle = wrapElement(e);
    facts.id = *id;
    auto roleText = std::get_if<std::string>(&role);
    facts.isWindow = roleText && *roleText == "AXWindow";
    // From here on each early return leaves the remaining fields at their defaults, which spares
    // the app further calls; handle and id are already filled.
    if (!facts.isWindow) return facts;
    // An unreadable subrole compares unequal to the text, so such a window is not standard.
    facts.standard = readString(e, host::attributes::subrole) == "AXStandardWindow";
    if (!facts.standard) return facts;
    facts.title = readString(e, host::attributes::title).value_or("");
    facts.minimized = readBool(e, host::attributes::minimized).value_or(false);
    facts.fullScreen = readBool(e, host::attributes::fullScreen).value_or(false);
    facts.fixedSize = isFixedSize(e);
    facts.frame = readFrame(e);
    facts.spaces = spacesOf(*e.desktop(), *id);
    facts.onTop = isOnTop(*e.desktop(), *id);
    return facts;
}

// Elements without facts are left out, so the result can be shorter than the input and positions
// in the two lists do not correspond.
std::vector<WindowFacts> readAllFacts(const std::vector<host::AXElement>& elements) {
    std::vector<WindowFacts> list;
    for (const auto& e : elements)
        if (auto facts = readFacts(e)) list.push_back(std::move(*facts));
    return list;
}

// These are registered once on the application element, while the set below is registered on each
// window passed to watch.
const std::vector<std::string> kAppNotifications = {host::notifications::windowCreated,
                                                    host::notifications::focusedWindowChanged,
                                                    host::notifications::mainWindowChanged};
const std::vector<std::string> kWindowNotifications = {
    host::notifications::elementDestroyed, host::notifications::windowMiniaturized,
    host::notifications::windowDeminiaturized, host::notifications::windowMoved,
    host::notifications::windowResized, host::notifications::titleChanged};

// The notification's event; a move only while the left button is down, so the manager's own
// frame writes never come back to it as the user moving a window.
std::optional<WindowEvent> eventFor(const std::string& name, const host::Desktop& desktop) {
    if (name == host::notifications::windowCreated) return WindowEvent::created;
    // A change of the focused window and one of the main window give the same event, so one switch
    // by the user can be reported twice.
    if (name == host::notifications::focusedWindowChanged) return WindowEvent::focusChanged;
    if (name == host::notifications::mainWindowChanged) return WindowEvent::focusChanged;
    if (name == host::notifications::elementDestroyed) return WindowEvent::destroyed;
    if (name == host::notifications::windowMiniaturized) return WindowEvent::minimized;
    if (name == host::notifications::windowDeminiaturized) return WindowEvent::restored;
    if (name == host::notifications::windowMoved) {
        // Bit 0 is the left button. It is asked when the notification is handled, not when the
        // window moved, so a move handled after the release is dropped.
        if (desktop.pressedButtons() & 1) return WindowEvent::moved;
        return std::nullopt;
    }
    // Unlike moves, resizes pass whatever the buttons are doing, including those that follow a
    // frame write from this program.
    if (name == host::notifications::windowResized) return WindowEvent::resized;
    if (name == host::notifications::titleChanged) return WindowEvent::titleChanged;
    return std::nullopt;
}

} // namespace

// One connected app: its observer, whose notifications arrive on the accessibility thread, and
// its application element. Released, it takes its source off that thread's run loop; the removal
// waits for a callback in progress, so none reaches a released observation.
class AppObservation {
  public:
    using Handler = std::function<void(const std::string&, const host::AXElement&, ProcessID)>;

    static std::shared_ptr<AppObservation> make(const std::shared_ptr<host::Desktop>& desktop, ProcessID pid,
                                                Handler handler) {
        // The constructor is private, which rules out make_shared.
        auto observation = std::shared_ptr<AppObservation>(new AppObservation());
        observation->pid = pid;
        observation->app = host::AXElement::application(desktop, pid);
        // Set before the first call to the app, so that one that does not respond holds up its
        // queue for a limited time only.
        host::setMessagingTimeout(observation->app, MacWindowSystem::messagingTimeout);
        auto callback = [handler = std::move(handler)](host::AXObserver& o, const host::AXElement& element,
                                                       const std::string& name) { handler(name, element, o.pid()); };
        if (host::AXObserver::create(desktop, pid, std::move(callback), observation->observer) !=
                host::AXError::success ||
            !observation->observer)
            return nullptr;
        // One working notification is enough to keep the observer; an app that refuses all three
        // is treated as not connectable.
        int registered = 0;
        for (const auto& name : kAppNotifications) {
            const auto error = observation->observer->addNotification(observation->app, name);
            if (error == host::AXError::success || error == host::AXError::notificationAlreadyRegistered) ++registered;
        }
        // Like the return above, this leaves source empty, so the destructor does not touch the
        // run loop for an observation that was never attached.
        if (registered == 0) return nullptr;
        // The source is attached last, once registration is complete, and kept in the object
        // because the destructor needs the same one to remove it.
        observation->source = observation->observer->runLoopSource();
        host::RunLoopThread::accessibility().runLoop().addSource(observation->source);
        return observation;
    }

    ~AppObservation() {
        if (source) host::RunLoopThread::accessibility().runLoop().removeSource(source);
    }

    void watch(const host::AXElement& window) {
        // Errors, an already registered notification among them, change nothing.
        for (const auto& name : kWindowNotifications) observer->addNotification(window, name);
    }

    ProcessID pid = 0;
    host::AXElement app;
    std::shared_ptr<host::AXObserver> observer;
    std::shared_ptr<host::RunLoopSource> source;

  private:
    AppObservation() = default;
};

std::shared_ptr<MacWindowSystem> MacWindowSystem::create(std::shared_ptr<FrameWriter> writer,
                                                         std::shared_ptr<host::Desktop> desktop) {
    // The object must be owned by a shared_ptr, because start, connect and watchQuit call
    // weak_from_this, which gives an empty pointer otherwise and would silence their callbacks.
    return std::shared_ptr<MacWindowSystem>(new MacWindowSystem(std::move(writer), std::move(desktop)));
}

MacWindowSystem::MacWindowSystem(std::shared_ptr<FrameWriter> writer, std::shared_ptr<host::Desktop> desktop)
    : writer_(std::move(writer)), desktop_(std::move(desktop)) {}

// Repeats the part of stop that releases outside resources, for an object destroyed while still
// running. After stop both containers are empty and the loops do nothing.
MacWindowSystem::~MacWindowSystem() {
    for (auto id : tokens_) desktop_->hub().removeListener(id);
    for (auto& [pid, quit] : quits_) {
        host::RunLoop::main().unwatchFd(quit.watch);
        close(quit.pidfd);
    }
}

// ---- Trust, motion, start and stop -------------------------------------------------------------

bool MacWindowSystem::isTrusted() const { return desktop_->isTrusted(); }

// The X desktop has no system-wide setting to reduce motion.
bool MacWindowSystem::reduceMotion() const { return false; }

void MacWindowSystem::start(EventHandler handler) {
    // Stored before any listener exists, since deliver drops events while there is no handler.
    events_ = std::move(handler);
    host::setMessagingTimeout(host::AXElement::systemWide(desktop_), messagingTimeout);
    desktop_->hub().attach(host::RunLoopThread::accessibility().runLoop());
    // The callbacks hold only a weak reference: a strong one would keep the window system alive
    // for as long as its own listener is registered, and its destructor would never run.
    std::weak_ptr<MacWindowSystem> weak = weak_from_this();
    tokens_.push_back(desktop_->hub().addWorkspaceListener(
        host::RunLoop::main(), [weak](const host::WorkspaceNotification& n) {
            auto self = weak.lock();
            if (!self || !self->events_) return;
            switch (n.event) {
            case host::WorkspaceEvent::appLaunched: self->deliver(SystemEvent::AppLaunched{n.pid}); break;
            case host::WorkspaceEvent::appTerminated: self->deliver(SystemEvent::AppTerminated{n.pid}); break;
            case host::WorkspaceEvent::appActivated: self->deliver(SystemEvent::AppActivated{n.pid}); break;
            case host::WorkspaceEvent::appHidden: self->deliver(SystemEvent::AppHidden{n.pid}); break;
            case host::WorkspaceEvent::appShown: self->deliver(SystemEvent::AppShown{n.pid}); break;
            case host::WorkspaceEvent::spaceChanged: self->deliver(SystemEvent::SpaceChanged{}); break;
            case host::WorkspaceEvent::displaysChanged: self->deliver(SystemEvent::DisplaysChanged{}); break;
            }
        }));
}

void MacWindowSystem::stop() {
    for (auto id : tokens_) desktop_->hub().removeListener(id);
    tokens_.clear();
    observers_.clear();
    // The process ids are copied first because unwatchQuit erases from quits_, which would
    // invalidate the iterator of a loop running over it.
    std::vector<ProcessID> watched;
    for (const auto& [pid, quit] : quits_) watched.push_back(pid);
    for (ProcessID pid : watched) unwatchQuit(pid);
    // Work already queued checks this: a connect still under way then finishes with no list and
    // installs no observer.
    events_ = nullptr;
}

void MacWindowSystem::deliver(const SystemEvent& event) {
    if (events_) events_(event);
}

// ---- Connecting apps ---------------------------------------------------------------------------

bool MacWindowSystem::isConnected(ProcessID pid) { return observers_.count(pid) > 0; }

void MacWindowSystem::connect(ProcessID pid, ConnectCompletion completion) {
    std::weak_ptr<MacWindowSystem> weak = weak_from_this();
    // A copy of its own lets the queued work and the observer's callback use the desktop without
    // reaching through a window system that may be gone.
    auto desktop = desktop_;
    writer_->async(pid, [weak, desktop, pid, completion = std::move(completion)]() mutable {
        // Runs on the accessibility thread: it only compares the name, asks the button and hands
        // the event to the main queue, where the window system is looked up.
        auto handler = [weak, desktop](const std::string& name, const host::AXElement& element, ProcessID from) {
            auto event = eventFor(name, *desktop);
            if (!event) return;
            host::MainQueue::shared().async([weak, event = *event, element, from] {
                auto self = weak.lock();
                if (self) self->deliver(SystemEvent::Window{event, wrapElement(element), from});
            });
        };
        auto observation = AppObservation::make(desktop, pid, std::move(handler));
        std::optional<std::vector<WindowFacts>> list;
        // The windows are read after the notifications are registered, so one opened in between is
        // announced as created instead of being missed. It may also be in the list, so the
        // receiver has to cope with both.
        if (observation) list = readAllFacts(readElements(observation->app, host::attributes::windows));
        host::MainQueue::shared().async(
            [weak, pid, observation, list = std::move(list), completion = std::move(completion)]() mutable {
                auto self = weak.lock();
                // Reached when the window system is gone or stopped, the app could not be
                // observed, or nothing was read. The caller is still answered, so it never waits
                // for a completion that does not come.
                if (!self || !self->events_ || !observation || !list) {
                    observation.reset();
                    if (completion) completion(std::nullopt);
                    return;
                }
                // Two connects for one app may overlap. The second finds the entry taken and its
                // observation is released, yet its completion still gets the list it read.
                self->observers_.emplace(pid, observation); // an observer already there stays
                // A second watch would overwrite the stored record and leave the first descriptor
                // open with nobody to close it.
                if (!self->quits_.count(pid)) self->watchQuit(pid);
                if (completion) completion(std::move(list));
            });
    });
}

void MacWindowSystem::disconnect(ProcessID pid) {
    observers_.erase(pid);
    unwatchQuit(pid);
}

// An app's end shows as its process descriptor becoming readable.
void MacWindowSystem::watchQuit(ProcessID pid) {
    if (pid <= 0) return;
    // The descriptor stands for this very process, so its end is noticed even if the number is
    // soon given to another one.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return; // no such process here
    std::weak_ptr<MacWindowSystem> weak = weak_from_this();
    QuitWatch quit;
    quit.pidfd = fd;
    quit.watch = host::RunLoop::main().watchFd(fd, [weak, pid] {
        auto self = weak.lock();
        // Ignores a callback that was already on its way when the watch was removed.
        if (!self || !self->quits_.count(pid)) return;
        // Removed before the event goes out: the descriptor stays readable once the process has
        // ended and would fire again, and the handler may itself disconnect this app, which then
        // finds nothing left to undo.
        self->unwatchQuit(pid);
        self->deliver(SystemEvent::AppTerminated{pid});
    });
    quits_[pid] = quit;
}

void MacWindowSystem::unwatchQuit(ProcessID pid) {
    auto it = quits_.find(pid);
    if (it == quits_.end()) return;
    // The watch goes before the descriptor is closed; in the other order the system could reuse
    // the number for a new file while the run loop still watches it.
    host::RunLoop::main().unwatchFd(it->second.watch);
    close(it->second.pidfd);
    quits_.erase(it);
}

void MacWindowSystem::watch(const WindowHandle& window, ProcessID pid) {
    auto it = observers_.find(pid);
    if (it == observers_.end()) return;
    // The job holds its own reference to the observation, so a disconnect before it runs does not
    // leave it with a dangling pointer.
    writer_->async(pid, [observation = it->second, element = unwrapElement(window)] {
        if (!element.isNull()) observation->watch(element);
    });
}

// ---- Apps --------------------------------------------------------------------------------------

namespace {
AppInfo infoOf(const host::RunningApp& app) {
    return AppInfo{app.pid, app.bundleID, app.name, app.isRegular, app.isHidden};
}
} // namespace

std::vector<AppInfo> MacWindowSystem::runningApps() {
    std::vector<AppInfo> apps;
    for (const auto& app : desktop_->runningApps()) apps.push_back(infoOf(app));
    return apps;
}

std::optional<AppInfo> MacWindowSystem::app(ProcessID pid) {
    auto app = desktop_->app(pid);
    if (!app) return std::nullopt;
    return infoOf(*app);
}

std::optional<ProcessID> MacWindowSystem::frontmostApp() const { return desktop_->frontmostApp(); }

void MacWindowSystem::activate(ProcessID pid) { desktop_->activate(pid); }

void MacWindowSystem::setHidden(ProcessID pid, bool hidden) { desktop_->setHidden(pid, hidden); }

void MacWindowSystem::launch(const std::string& bundleID) { desktop_->launch(bundleID); }

// ---- Displays and Spaces -----------------------------------------------------------------------

std::vector<Display> MacWindowSystem::displays() {
    std::vector<Display> list;
    for (const auto& d : desktop_->displays()) {
        list.push_back(Display{d.number, d.identifier, d.name, Rect(d.frame.x(), d.frame.y(), d.frame.width(), d.frame.height()),
                               Rect(d.visible.x(), d.visible.y(), d.visible.width(), d.visible.height())});
    }
    return list;
}

bool MacWindowSystem::supportsSpaces() const { return desktop_->publishesDesktops(); }

// The display argument is ignored: one current desktop is reported for all displays. The shift by
// one must match spacesOf, so desktop 0 is space 1 in both, and 0 is left for unknown.
SpaceID MacWindowSystem::currentSpace(const std::string&) {
    if (!desktop_->publishesDesktops()) return 0;
    auto current = desktop_->currentDesktop();
    return current ? SpaceID(*current) + 1 : 0;
}

std::vector<SpaceID> MacWindowSystem::spaces(WindowID window) { return spacesOf(*desktop_, window); }

// ---- The window list ---------------------------------------------------------------------------

std::optional<WindowID> MacWindowSystem::frontWindow(ProcessID pid) {
    // The first match is returned, so the answer relies on the list running from front to back.
    for (const auto& w : desktop_->windowList(host::WindowListOption::onScreenOnly))
        if (w.layer == host::layers::normal && w.ownerPid == pid) return w.number;
    return std::nullopt;
}

std::optional<WindowID> MacWindowSystem::topWindow(Point at) {
    // Windows of this process are passed over, so one of its own lying under the point does not
    // hide the app window beneath it.
    const ProcessID self = getpid();
    for (const auto& w : desktop_->windowList(host::WindowListOption::onScreenOnly))
        if (w.layer == host::layers::normal && w.ownerPid != self && w.bounds.contains({at.x, at.y})) return w.number;
    return std::nullopt;
}

std::vector<WindowID> MacWindowSystem::stackingOrder() {
    std::vector<WindowID> order;
    // Takes the full list, so windows that are not on screen are included, unlike in the queries
    // around it.
    for (const auto& w : desktop_->windowList(host::WindowListOption::all))
        if (w.layer == host::layers::normal) order.push_back(w.number);
    return order;
}

std::vector<WindowFrame> MacWindowSystem::onScreenFrames() {
    std::vector<WindowFrame> frames;
    for (const auto& w : desktop_->windowList(host::WindowListOption::onScreenOnly))
        if (w.layer == host::layers::normal)
            frames.push_back({w.number, Rect(w.bounds.x(), w.bounds.y(), w.bounds.width(), w.bounds.height())});
    return frames;
}

bool MacWindowSystem::focus(WindowID window, ProcessID) { return desktop_->focus(window); }

// ---- Questions to one app, answered on the main queue ------------------------------------------

template <class Answer>
void MacWindowSystem::ask(ProcessID pid, std::function<Answer()> work, std::function<void(Answer)> completion) {
    // Neither step refers to the window system, so an answer still arrives if that is destroyed
    // meanwhile. The work must capture all it needs by value, because it runs later on another
    // thread.
    writer_->async(pid, [work = std::move(work), completion = std::move(completion)]() mutable {
        Answer answer = work();
        host::MainQueue::shared().async([answer = std::move(answer), completion = std::move(completion)]() mutable {
            if (completion) completion(std::move(answer));
        });
    });
}

void MacWindowSystem::windows(ProcessID pid, WindowsCompletion completion) {
    auto it = observers_.find(pid);
    if (it == observers_.end()) {
        // An app that is not connected is answered at once, inside this call, while other answers
        // come later from the main queue. Callers must be ready for both.
        if (completion) completion({});
        return;
    }
    ask<std::vector<WindowFacts>>(
        pid, [app = it->second->app] { return readAllFacts(readElements(app, host::attributes::windows)); },
        std::move(completion));
}

void MacWindowSystem::facts(const WindowHandle& window, ProcessID pid, FactsCompletion completion) {
    // An empty handle, or one of another kind, unwraps to a null element and is answered with no
    // facts without asking the app.
    ask<std::optional<WindowFacts>>(
        pid, [e = unwrapElement(window)] { return e.isNull() ? std::nullopt : readFacts(e); }, std::move(completion));
}

void MacWindowSystem::frame(const WindowHandle& window, ProcessID pid, FrameCompletion completion) {
    ask<std::optional<Rect>>(pid, [e = unwrapElement(window)] { return readFrame(e); }, std::move(completion));
}

void MacWindowSystem::title(const WindowHandle& window, ProcessID pid, TitleCompletion completion) {
    ask<std::optional<std::string>>(
        pid, [e = unwrapElement(window)] { return readString(e, host::attributes::title); }, std::move(completion));
}

void MacWindowSystem::isFullScreen(const WindowHandle& window, ProcessID pid, FlagCompletion completion) {
    // An attribute that cannot be read counts as not full screen, so the caller cannot tell the
    // two apart.
    ask<bool>(
        pid, [e = unwrapElement(window)] { return readBool(e, host::attributes::fullScreen).value_or(false); },
        std::move(completion));
}

void MacWindowSystem::focusedWindow(ProcessID pid, FocusedCompletion completion) {
    auto it = observers_.find(pid);
    if (it == observers_.end()) {
        if (completion) completion(std::nullopt, std::nullopt);
        return;
    }
    using Answer = std::pair<std::optional<WindowHandle>, std::optional<WindowID>>;
    ask<Answer>(
        pid,
        [app = it->second->app]() -> Answer {
            auto focused = readElement(app, host::attributes::focusedWindow);
            if (!focused) return {std::nullopt, std::nullopt};
            // The two halves are independent: a focused window without a number still comes back
            // with its handle.
            return {wrapElement(*focused), numberOf(*focused)};
        },
        [completion = std::move(completion)](Answer answer) {
            if (completion) completion(std::move(answer.first), answer.second);
        });
}

// ---- Actions -----------------------------------------------------------------------------------

void MacWindowSystem::raise(const WindowHandle& window, ProcessID pid) {
    // Weak, so a raise still waiting in the queue does not keep the writer alive; if the writer
    // has gone, the raise is dropped.
    std::weak_ptr<FrameWriter> weakWriter = writer_;
    writer_->async(pid, [weakWriter, e = unwrapElement(window), pid] {
        auto writer = weakWriter.lock();
        if (!writer) return;
        const double start = writer->now();
        // A failure here is noted against the app but does not stop the raise that follows.
        if (host::setAttributeValue(e, host::attributes::main, true) != host::AXError::success)
            writer->noteUnanswered(pid);
        host::performAction(e, host::actions::raise);
        // The time covers both calls together, so two moderately slow answers can add up to a
        // sluggish one.
        if (writer->now() - start > writer->timing().sluggishAfter) writer->noteSluggish(pid);
    });
}

void MacWindowSystem::setFrame(const WindowHandle& window, ProcessID pid, Rect frame) {
    writer_->async(pid, [ax = writer_->ax(), element = window.object, frame] {
        if (!element) return;
        // The two writes are independent: the results are ignored, and the position is set even
        // when the size was refused.
        ax->setSize(element, frame.size);
        ax->setPosition(element, frame.origin);
    });
}

// Brings each window back within its area and blocks the caller until all are done or the time is
// up. The jobs run on the queues of their apps, so the calling thread must not be one that such a
// queue is waiting for.
void MacWindowSystem::releaseAll(const std::vector<WindowRelease>& windows, double timeout) {
    if (windows.empty()) return;
    struct Group {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t left = 0;
    };
    // Shared with the jobs because this function can return on time-out while some still run; a
    // group on the stack would be gone by the time they count down.
    auto group = std::make_shared<Group>();
    // The full count is set before the first job is queued, so an early finisher cannot bring it
    // to zero while others are still to come.
    group->left = windows.size();
    for (const auto& w : windows) {
        writer_->queue(w.pid)->async([group, ax = writer_->ax(), element = w.window.object, area = w.area] {
            // A window without an element skips the work but not the countdown below; otherwise
            // the wait would always run to its limit.
            if (element) {
                auto origin = ax->position(element);
                auto size = origin ? ax->size(element) : std::nullopt;
                if (origin && size) {
                    const Rect frame(*origin, *size);
                    const Rect fitted = Parking::fit(frame, area);
                    // A window that already fits gets no writes, which spares its app two calls.
                    if (!(fitted == frame)) {
                        ax->setSize(element, fitted.size);
                        ax->setPosition(element, fitted.origin);
                    }
                }
            }
            std::lock_guard guard(group->mutex);
            // The count changes under the lock, so the last job cannot signal between the waiter's
            // test and its sleep and leave it waiting.
            if (--group->left == 0) group->done.notify_all();
        });
    }
    std::unique_lock wait(group->mutex);
    // A timeout of 1.5 waits at most 1.5 seconds; negative, infinite and NaN values become 0,
    // which checks once and returns.
    const double limit = std::isfinite(timeout) && timeout > 0 ? timeout : 0;
    // The condition covers spurious wake-ups and jobs that finished before the wait began. After a
    // time-out the remaining jobs are not cancelled and may still move their windows.
    group->done.wait_for(wait, std::chrono::duration<double>(limit), [&] { return group->left == 0; });
}

} // namespace varandel
