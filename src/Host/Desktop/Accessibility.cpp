/*
 * Answers accessibility-style calls about windows, apps and the whole desktop, reading X window
 * properties and the shared Desktop, and passing writes to Desktop with the time-out of the
 * window's app. An Element only names its target, so reads and writes look the target up afresh
 * and report invalidUIElement once it has gone. Notifications take another path: an
 * ElementObserver's source, once attached to a run loop, registers a listener with the Desktop's
 * EventHub, and each event goes to deliver. There it is matched against the registered names under
 * the observer's mutex, and the callback runs after the mutex is released.
 */
#include "Host/Desktop/Accessibility.h"

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/EventHub.h"
#include "Host/Desktop/WindowRecord.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>

namespace host {

namespace {

// A name added here also needs a branch in windowAttributeOf: without one, reading it reports
// success with an empty value. The app list and readAppAttribute are tied in the same way.
const std::vector<std::string> windowAttributeNames = {
    attributes::role,    attributes::subrole,   attributes::title,      attributes::position,
    attributes::size,    attributes::minimized, attributes::fullScreen, attributes::main,
    attributes::focused, attributes::parent};
const std::vector<std::string> appAttributeNames = {
    attributes::role,       attributes::title,     attributes::windows, attributes::focusedWindow,
    attributes::mainWindow, attributes::frontmost, attributes::hidden};
// readSystemAttribute compares the names itself and doesn't consult this list, so a new name has
// to go in both places.
const std::vector<std::string> systemAttributeNames = {attributes::role, attributes::focusedApplication};

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string subroleOf(const WindowRecord& r, const Atoms& a) {
    WindowType type = r.type(a);
    // A window of normal type still counts as a dialog when it is modal or transient for another
    // window; only one that is neither is a standardWindow.
    bool modal = r.hasState(a._NET_WM_STATE_MODAL);
    switch (type) {
    case WindowType::normal:
        return r.transientFor == XCB_WINDOW_NONE && !modal ? "standardWindow" : "dialog";
    case WindowType::dialog:
        return "dialog";
    case WindowType::utility:
    case WindowType::toolbar:
    case WindowType::menu:
        return "floatingWindow";
    case WindowType::dock:
    case WindowType::desktop:
    case WindowType::notification:
        return "systemFloatingWindow";
    default:
        return "unknown";
    }
}

bool processExists(std::int32_t pid) {
    // Signal 0 delivers nothing and only tests whether the process could be signalled; EPERM means
    // that it exists but belongs to someone else. Zero and negative numbers are kept out because
    // kill takes them as process groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// An app exists while its process runs or while a window names it (apps of other machines, or
// processes we may not see, still have windows).
bool appExists(Desktop& d, std::int32_t pid) {
    return processExists(pid) || d.hasWindowsOf(pid);
}

// Has to cover whatever windowAttributeOf looks at, since the single and the multiple read both
// hand it one record read with this mask.
constexpr unsigned windowFields = readAttributes | readGeometry | readPid | readTitle | readWmState |
                                  readTypes | readStates | readTransient | readSizeHints;

std::int32_t pidOfWindow(const Element& e) {
    // The hint saves a trip to the X server; without one the window is asked, and 0 means that no
    // pid was found.
    if (e.pidHint() > 0) return e.pidHint();
    return readWindow(e.desktop()->x(), e.windowID(), readPid).pid.value_or(0);
}

// The app's focused window: the active one when it is the app's, else its front window on screen.
std::optional<xcb_window_t> appFocusedWindow(Desktop& d, std::int32_t pid) {
    std::vector<xcb_window_t> windows = d.windowsOf(pid);
    if (windows.empty()) return std::nullopt;
    if (auto active = d.activeWindow();
        active && std::find(windows.begin(), windows.end(), *active) != windows.end())
        return *active;
    // The first viewable record wins, so the answer rests on windowsOf listing the windows front
    // to back and readWindows keeping that order.
    for (const WindowRecord& r : readWindows(d.x(), windows, readAttributes))
        if (r.viewable()) return r.id;
    return std::nullopt;
}

// One attribute of a window from what was read of it.
ElementError windowAttributeOf(const Element& e, const WindowRecord& r, const std::string& name,
                               ElementValue& value) {
    Desktop& d = *e.desktop();
    // Checked again here although readWindowAttribute has done so, because
    // copyMultipleAttributeValues calls this directly with whatever names it was given.
    if (!contains(windowAttributeNames, name)) return ElementError::attributeUnsupported;
    const Atoms& a = d.x().atoms();
    // Override-redirect windows, such as pop-up menus and tooltips, bypass the window manager, so
    // they aren't reported as ordinary windows.
    if (name == attributes::role)
        value = std::string(r.overrideRedirect ? "unknown" : "window");
    else if (name == attributes::subrole)
        value = subroleOf(r, a);
    else if (name == attributes::title)
        value = r.title;
    else if (name == attributes::position)
        value = r.frame.origin;
    else if (name == attributes::size)
        value = r.frame.size;
    else if (name == attributes::minimized)
        value = r.wmState == WmState::iconic;
    else if (name == attributes::fullScreen)
        value = r.hasState(a._NET_WM_STATE_FULLSCREEN);
    else if (name == attributes::focused)
        value = d.activeWindow() == r.id;
    else if (name == attributes::main) {
        // Unlike focused, which compares with the desktop's active window, main is judged per app:
        // while another app's window is active, this app's first viewable window is still its main
        // one.
        std::int32_t pid = e.pidHint() > 0 ? e.pidHint() : r.pid.value_or(0);
        value = pid > 0 && appFocusedWindow(d, pid) == r.id;
    } else if (name == attributes::parent) {
        // Only the pid read from the window counts here. The hint given to the element doesn't
        // stand in for it, so a window without a pid has no parent even when a hint is known.
        if (!r.pid) return ElementError::noValue;
        value = Element::application(e.desktop(), *r.pid);
    }
    return ElementError::success;
}

ElementError readWindowAttribute(const Element& e, const std::string& name, ElementValue& value) {
    // Refusing an unknown name first saves the read, and it means that attributeUnsupported wins
    // over invalidUIElement for a window that has closed.
    if (!contains(windowAttributeNames, name)) return ElementError::attributeUnsupported;
    WindowRecord r = readWindow(e.desktop()->x(), e.windowID(), windowFields);
    if (!r.exists) return ElementError::invalidUIElement;
    return windowAttributeOf(e, r, name, value);
}

ElementError readAppAttribute(const Element& e, const std::string& name, ElementValue& value) {
    Desktop& d = *e.desktop();
    std::int32_t pid = e.pidHint();
    if (!contains(appAttributeNames, name)) return ElementError::attributeUnsupported;
    if (name == attributes::windows) {
        // An app with windows exists: only one without asks further.
        std::vector<xcb_window_t> windows = d.windowsOf(pid);
        if (windows.empty() && !appExists(d, pid)) return ElementError::invalidUIElement;
        // A running app without windows gets success and an empty list, not noValue.
        std::vector<Element> list;
        for (xcb_window_t w : windows)
            list.push_back(Element::window(e.desktop(), w, pid));
        value = std::move(list);
        return ElementError::success;
    }
    if (!appExists(d, pid)) return ElementError::invalidUIElement;
    if (name == attributes::role) {
        value = std::string("application");
    } else if (name == attributes::title) {
        auto app = d.app(pid);
        if (!app) return ElementError::noValue;
        value = app->name;
    } else if (name == attributes::focusedWindow || name == attributes::mainWindow) {
        // Both names give the same window, and an app with nothing on screen has noValue for
        // either.
        auto w = appFocusedWindow(d, pid);
        if (!w) return ElementError::noValue;
        value = Element::window(e.desktop(), *w, pid);
    } else if (name == attributes::frontmost) {
        value = d.frontmostApp() == pid;
    } else if (name == attributes::hidden) {
        // An app that Desktop has no entry for counts as not hidden, whereas its title above is
        // noValue.
        auto app = d.app(pid);
        value = app && app->isHidden;
    }
    return ElementError::success;
}

ElementError readSystemAttribute(const Element& e, const std::string& name, ElementValue& value) {
    if (name == attributes::role) {
        value = std::string("systemWide");
        return ElementError::success;
    }
    if (name == attributes::focusedApplication) {
        auto pid = e.desktop()->frontmostApp();
        if (!pid) return ElementError::noValue;
        value = Element::application(e.desktop(), *pid);
        return ElementError::success;
    }
    return ElementError::attributeUnsupported;
}

// A write that did not take: tell a window that has gone from a value the window server refused.
ElementError writeFailure(const Element& e) {
    // A mask of 0 asks for no properties, just whether the window is there. The check comes after
    // the failed write, so a window that closed during the wait is reported as gone.
    return readWindow(e.desktop()->x(), e.windowID(), 0).exists ? ElementError::cannotComplete
                                                                : ElementError::invalidUIElement;
}

} // namespace

// ---- elements ---------------------------------------------------------------------------------

Element Element::systemWide(std::shared_ptr<Desktop> desktop) {
    Element e;
    e.desktop_ = std::move(desktop);
    e.kind_ = Kind::systemWide;
    return e;
}

Element Element::application(std::shared_ptr<Desktop> desktop, std::int32_t pid) {
    // The pid isn't checked here: an element can be made for a process that has ended, and reading
    // or writing its attributes then finds that out.
    Element e;
    e.desktop_ = std::move(desktop);
    e.kind_ = Kind::application;
    e.pid_ = pid;
    return e;
}

Element Element::window(std::shared_ptr<Desktop> desktop, std::uint32_t window, std::int32_t pid) {
    Element e;
    e.desktop_ = std::move(desktop);
    e.kind_ = Kind::window;
    e.window_ = window;
    // Only a hint: it spares lookups but takes no part in equality or the hash.
    e.pid_ = pid;
    return e;
}

bool Element::operator==(const Element& o) const {
    // Desktops are compared by pointer, so elements made from two Desktop objects differ even for
    // the same window number.
    if (desktop_ != o.desktop_ || kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::systemWide:
        return true;
    case Kind::application:
        return pid_ == o.pid_;
    case Kind::window:
        // The pid is left out: window 9 made with pid 40 equals window 9 made with no pid, so an
        // element from a notification matches one the caller made without a hint.
        return window_ == o.window_;
    }
    return false;
}

std::size_t Element::hash() const {
    std::size_t h = std::hash<const void*>{}(desktop_.get());
    // Uses just the fields that operator== compares. Adding a window's pid would give equal
    // elements different hashes and break lookups in unordered containers.
    std::size_t v = kind_ == Kind::application ? std::hash<std::int32_t>{}(pid_)
                    : kind_ == Kind::window    ? std::hash<std::uint32_t>{}(window_)
                                               : 0;
    // The kind is mixed in because app 42 and window 42 may have the same hash from their numbers
    // alone.
    return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2) + static_cast<std::size_t>(kind_));
}

// ---- calls ------------------------------------------------------------------------------------

ElementError copyAttributeValue(const Element& element, const std::string& attribute, ElementValue& value) {
    if (element.isNull()) return ElementError::illegalArgument;
    // Cleared before the read so that an error leaves an empty value and not the caller's previous
    // one. A null element returns earlier and leaves the value as it was.
    value = std::monostate{};
    switch (element.kind()) {
    case Element::Kind::window:
        return readWindowAttribute(element, attribute, value);
    case Element::Kind::application:
        return readAppAttribute(element, attribute, value);
    case Element::Kind::systemWide:
        return readSystemAttribute(element, attribute, value);
    }
    return ElementError::failure;
}

ElementError isAttributeSettable(const Element& element, const std::string& attribute, bool& settable) {
    if (element.isNull()) return ElementError::illegalArgument;
    settable = false;
    Desktop& d = *element.desktop();
    if (element.kind() == Element::Kind::window) {
        if (!contains(windowAttributeNames, attribute)) return ElementError::attributeUnsupported;
        WindowRecord r = readWindow(d.x(), element.windowID(), readAttributes | readSizeHints);
        if (!r.exists) return ElementError::invalidUIElement;
        // Size depends on the window's own hints: one of fixed size can be moved but not resized.
        // Role, subrole, title and parent come out as not settable.
        if (attribute == attributes::size)
            settable = !r.isFixedSize();
        else
            settable = attribute == attributes::position || attribute == attributes::minimized ||
                       attribute == attributes::fullScreen || attribute == attributes::main ||
                       attribute == attributes::focused;
        return ElementError::success;
    }
    if (element.kind() == Element::Kind::application) {
        if (!contains(appAttributeNames, attribute)) return ElementError::attributeUnsupported;
        if (!appExists(d, element.pidHint())) return ElementError::invalidUIElement;
        settable = attribute == attributes::frontmost || attribute == attributes::hidden;
        return ElementError::success;
    }
    // The system-wide attributes can be read but not set, so a known name succeeds with settable
    // still false.
    if (!contains(systemAttributeNames, attribute)) return ElementError::attributeUnsupported;
    return ElementError::success;
}

ElementError copyMultipleAttributeValues(const Element& element, const std::vector<std::string>& attributes,
                                         std::vector<std::optional<ElementValue>>& values) {
    // Sized before any check, so the caller can index values by attribute even after an error.
    values.assign(attributes.size(), std::nullopt);
    if (element.isNull()) return ElementError::illegalArgument;
    if (element.kind() == Element::Kind::window) {
        WindowRecord r = readWindow(element.desktop()->x(), element.windowID(), windowFields);
        if (!r.exists) return ElementError::invalidUIElement;
        for (size_t i = 0; i < attributes.size(); ++i) {
            ElementValue value;
            // An attribute that fails, such as parent on a window without a pid, leaves its own
            // slot empty and doesn't stop the rest.
            if (windowAttributeOf(element, r, attributes[i], value) == ElementError::success)
                values[i] = std::move(value);
        }
        return ElementError::success;
    }
    for (size_t i = 0; i < attributes.size(); ++i) {
        ElementValue value;
        if (copyAttributeValue(element, attributes[i], value) == ElementError::success)
            values[i] = std::move(value);
    }
    return ElementError::success;
}

ElementError setAttributeValue(const Element& element, const std::string& attribute,
                               const ElementValue& value) {
    if (element.isNull()) return ElementError::illegalArgument;
    Desktop& d = *element.desktop();
    if (element.kind() == Element::Kind::window) {
        if (!contains(windowAttributeNames, attribute)) return ElementError::attributeUnsupported;
        const xcb_window_t w = element.windowID();
        // Time-outs are kept per app, so the window's pid is needed first; an element made without
        // a hint costs an extra read here.
        const double timeout = d.timeout(pidOfWindow(element));
        if (attribute == attributes::position) {
            const Point* p = std::get_if<Point>(&value);
            if (!p) return ElementError::illegalArgument;
            // A coordinate that has no X equivalent is refused before anything is sent to the
            // window.
            if (!toXPosition(p->x) || !toXPosition(p->y)) return ElementError::illegalArgument;
            // setFrames takes a batch and answers for each entry. This batch has one entry, with a
            // position and no size, so front() is its result.
            return d.setFrames({{w, *p, std::nullopt}}, timeout).front() ? ElementError::success
                                                                         : writeFailure(element);
        }
        if (attribute == attributes::size) {
            const Size* s = std::get_if<Size>(&value);
            if (!s || !toXSize(s->width) || !toXSize(s->height)) return ElementError::illegalArgument;
            WindowRecord r = readWindow(d.x(), w, readAttributes | readSizeHints);
            if (!r.exists) return ElementError::invalidUIElement;
            // The window keeps to the sizes it allows, as an app does with a size it cannot take.
            Size wanted = *s;
            // The minimum is applied before the maximum, so the maximum wins if the two conflict.
            // With a minimum of 200 by 100 and a maximum of 800 by 600, a request for 1000 by 50
            // becomes 1000 by 100 here and 800 by 100 below.
            if (r.sizeHints.minimum) {
                wanted.width = std::max(wanted.width, r.sizeHints.minimum->width);
                wanted.height = std::max(wanted.height, r.sizeHints.minimum->height);
            }
            // A maximum with a zero or negative side is ignored as a whole, since clamping to it
            // would leave the window without a usable size.
            if (r.sizeHints.maximum && r.sizeHints.maximum->width > 0 && r.sizeHints.maximum->height > 0) {
                wanted.width = std::min(wanted.width, r.sizeHints.maximum->width);
                wanted.height = std::min(wanted.height, r.sizeHints.maximum->height);
            }
            return d.setFrames({{w, std::nullopt, wanted}}, timeout).front() ? ElementError::success
                                                                             : writeFailure(element);
        }
        // Position and size have returned by now and the other writable attributes are flags. Text
        // written to title therefore ends here with illegalArgument.
        const bool* flag = std::get_if<bool>(&value);
        if (!flag) return ElementError::illegalArgument;
        // Checked up front because turning main or focused off returns success below without
        // touching the window, which would hide that it has closed.
        if (!readWindow(d.x(), w, 0).exists) return ElementError::invalidUIElement;
        if (attribute == attributes::minimized)
            return d.setMinimized(w, *flag, timeout) ? ElementError::success : writeFailure(element);
        if (attribute == attributes::fullScreen)
            return d.setFullScreen(w, *flag, timeout) ? ElementError::success : writeFailure(element);
        if (attribute == attributes::main) {
            // A window stops being main when another takes its place, so there is nothing to do
            // for false; it is accepted and ignored, as it is for focused and for an app's
            // frontmost.
            if (!*flag) return ElementError::success;
            return d.raise(w, timeout) ? ElementError::success : writeFailure(element);
        }
        if (attribute == attributes::focused) {
            if (!*flag) return ElementError::success;
            return d.focus(w, timeout) ? ElementError::success : ElementError::cannotComplete;
        }
        return ElementError::illegalArgument; // read-only
    }
    if (element.kind() == Element::Kind::application) {
        if (!contains(appAttributeNames, attribute)) return ElementError::attributeUnsupported;
        const bool* flag = std::get_if<bool>(&value);
        // The writable app attributes are both flags, so another type of value is refused before
        // the app is looked up.
        if (!flag) return ElementError::illegalArgument;
        std::int32_t pid = element.pidHint();
        if (!appExists(d, pid)) return ElementError::invalidUIElement;
        if (attribute == attributes::frontmost) {
            if (!*flag) return ElementError::success;
            return d.activate(pid) ? ElementError::success : ElementError::cannotComplete;
        }
        if (attribute == attributes::hidden)
            return d.setHidden(pid, *flag) ? ElementError::success : ElementError::cannotComplete;
        return ElementError::illegalArgument;
    }
    // A known system-wide name is read-only and gives illegalArgument whatever the value; an
    // unknown one is unsupported.
    return contains(systemAttributeNames, attribute) ? ElementError::illegalArgument
                                                     : ElementError::attributeUnsupported;
}

ElementError copyAttributeNames(const Element& element, std::vector<std::string>& names) {
    if (element.isNull()) return ElementError::illegalArgument;
    // Replaces the caller's list by kind alone. The target isn't looked up, so this succeeds for a
    // closed window too.
    switch (element.kind()) {
    case Element::Kind::window:
        names = windowAttributeNames;
        break;
    case Element::Kind::application:
        names = appAttributeNames;
        break;
    case Element::Kind::systemWide:
        names = systemAttributeNames;
        break;
    }
    return ElementError::success;
}

ElementError performAction(const Element& element, const std::string& action) {
    if (element.isNull()) return ElementError::illegalArgument;
    // Raising a window is the one action there is; an app element gets actionUnsupported even for
    // raise.
    if (element.kind() != Element::Kind::window || action != actions::raise)
        return ElementError::actionUnsupported;
    Desktop& d = *element.desktop();
    if (!readWindow(d.x(), element.windowID(), 0).exists) return ElementError::invalidUIElement;
    return d.raise(element.windowID(), d.timeout(pidOfWindow(element))) ? ElementError::success
                                                                        : writeFailure(element);
}

ElementError windowNumber(const Element& element, std::uint32_t& number) {
    number = 0;
    if (element.isNull() || element.kind() != Element::Kind::window) return ElementError::illegalArgument;
    // Zero is X's number for no window, so there is nothing to look up.
    if (element.windowID() == 0) return ElementError::failure;
    // A closed window has no number any more, as its element has gone with it.
    if (!readWindow(element.desktop()->x(), element.windowID(), 0).exists)
        return ElementError::invalidUIElement;
    number = element.windowID();
    return ElementError::success;
}

ElementError processID(const Element& element, std::int32_t& pid) {
    pid = 0;
    if (element.isNull()) return ElementError::illegalArgument;
    switch (element.kind()) {
    case Element::Kind::application:
        // Returned as given, without checking that the process still runs.
        pid = element.pidHint();
        return ElementError::success;
    case Element::Kind::window: {
        // Reads the window's own pid and ignores the hint, which may be absent and was never
        // checked against the window.
        WindowRecord r = readWindow(element.desktop()->x(), element.windowID(), readPid);
        if (!r.exists) return ElementError::invalidUIElement;
        pid = r.pid.value_or(0);
        // An existing window that names no process gives failure with pid 0, which tells it apart
        // from a closed one.
        return pid ? ElementError::success : ElementError::failure;
    }
    case Element::Kind::systemWide:
        return ElementError::illegalArgument;
    }
    return ElementError::failure;
}

ElementError setMessagingTimeout(const Element& element, double seconds) {
    // The negated comparison also refuses NaN, for which every ordering test is false. Zero
    // passes, as it restores the default.
    if (element.isNull() || !(seconds >= 0) || !std::isfinite(seconds)) return ElementError::illegalArgument;
    Desktop& d = *element.desktop();
    switch (element.kind()) {
    case Element::Kind::systemWide:
        // No pid means the default for every app, not the time-out of one.
        d.setTimeout(std::nullopt, seconds);
        break;
    case Element::Kind::application:
        d.setTimeout(element.pidHint(), seconds);
        break;
    case Element::Kind::window: {
        // The time-out is stored for the app, so setting it through one window changes the wait
        // for that app's other windows as well. Without a pid there is nothing to store it under.
        std::int32_t pid = pidOfWindow(element);
        if (!pid) return ElementError::invalidUIElement;
        d.setTimeout(pid, seconds);
        break;
    }
    }
    return ElementError::success;
}

// ---- observers --------------------------------------------------------------------------------

class ElementObserver::Source : public RunLoopSource {
  public:
    // The observer owns this source through source_, so a strong pointer back would keep both
    // alive for good.
    explicit Source(std::weak_ptr<ElementObserver> observer) : observer_(std::move(observer)) {}
    ~Source() override { stopListening(); }

    void attach(RunLoop& loop) override {
        auto observer = observer_.lock();
        if (!observer) return;
        std::lock_guard lock(mutex_);
        // One listener at a time: attaching again while listening, even to another run loop,
        // changes nothing. Otherwise the first listener's id would be lost and it could not be
        // removed.
        if (listener_) return;
        EventHub& hub = observer->desktop_->hub();
        // Keeps the Desktop, and with it the hub, alive until the listener has been removed, even
        // if the observer goes first.
        hub_ = observer->desktop_;
        hub.attach(loop);
        std::weak_ptr<ElementObserver> weak = observer_;
        // The listener holds the observer weakly, so an event that arrives after the observer has
        // gone is dropped. While deliver runs, the locked pointer keeps the observer alive.
        listener_ = hub.addWindowListener(loop, [weak](const WindowNotification& n) {
            if (auto o = weak.lock()) o->deliver(n.name, n.pid, n.window);
        });
    }
    void detach(RunLoop&) override { stopListening(); }

    // Called from detach, from this destructor and from the observer's destructor, so it has to
    // bear repeating: after the first call both members are empty and the next does nothing.
    void stopListening() {
        std::lock_guard lock(mutex_);
        if (listener_ && hub_) hub_->hub().removeListener(*listener_);
        listener_.reset();
        hub_.reset();
    }

  private:
    std::weak_ptr<ElementObserver> observer_;
    std::mutex mutex_;
    // Holds the Desktop, not the hub itself; set and cleared together with listener_.
    std::shared_ptr<Desktop> hub_;
    // Set while attached, and so also the flag that attach tests.
    std::optional<EventHub::Id> listener_;
};

const std::vector<std::string>& ElementObserver::knownNotifications() {
    static const std::vector<std::string> names = {
        notifications::windowCreated,      notifications::focusedWindowChanged,
        notifications::mainWindowChanged,  notifications::elementDestroyed,
        notifications::windowMoved,        notifications::windowResized,
        notifications::windowMiniaturized, notifications::windowDeminiaturized,
        notifications::titleChanged};
    return names;
}

ElementError ElementObserver::create(std::shared_ptr<Desktop> desktop, std::int32_t pid, Callback callback,
                                     std::shared_ptr<ElementObserver>& observer) {
    // Cleared first, so the caller holds no stale observer after an error.
    observer.reset();
    if (!desktop || pid <= 0 || !callback) return ElementError::illegalArgument;
    // The constructor is private, which puts it out of reach of make_shared.
    std::shared_ptr<ElementObserver> o(new ElementObserver());
    o->desktop_ = std::move(desktop);
    o->pid_ = pid;
    o->callback_ = std::move(callback);
    // Made here and not in the constructor, because the source needs a weak pointer to an observer
    // that a shared_ptr already owns.
    o->source_ = std::make_shared<Source>(o);
    observer = std::move(o);
    return ElementError::success;
}

ElementObserver::~ElementObserver() {
    // A run loop may still hold the source after the observer has gone, so the listener is removed
    // now and not when the source is finally released.
    if (source_) source_->stopListening();
}

std::shared_ptr<RunLoopSource> ElementObserver::runLoopSource() {
    return source_;
}

ElementError ElementObserver::checkTarget(const Element& element) const {
    if (element.isNull() || element.desktop() != desktop_) return ElementError::illegalArgument;
    if (element.kind() == Element::Kind::systemWide) return ElementError::notificationUnsupported;
    // An app element must carry this observer's pid. For a window only its existence is checked
    // below, not which app it belongs to.
    if (element.kind() == Element::Kind::application)
        return element.pidHint() == pid_ ? ElementError::success : ElementError::illegalArgument;
    // A window element is a trip to the X server: it must still be there.
    if (!readWindow(desktop_->x(), element.windowID(), 0).exists) return ElementError::invalidUIElement;
    return ElementError::success;
}

std::set<std::string>& ElementObserver::registered(const Element& element) {
    if (element.kind() == Element::Kind::application) return appNotifications_;
    // Makes an empty set on a window's first registration. removeNotification and deliver use find
    // instead and so add no entries.
    return windowNotifications_[element.windowID()];
}

ElementError ElementObserver::addNotification(const Element& element, const std::string& notification) {
    if (element.isNull() || element.desktop() != desktop_) return ElementError::illegalArgument;
    if (!contains(knownNotifications(), notification)) return ElementError::notificationUnsupported;
    // Done before the lock is taken, so that deliver isn't held up on the mutex during a trip to
    // the X server.
    if (const ElementError bad = checkTarget(element); bad != ElementError::success) return bad;
    std::lock_guard lock(mutex_);
    return registered(element).insert(notification).second ? ElementError::success
                                                           : ElementError::notificationAlreadyRegistered;
}

ElementError ElementObserver::addNotifications(const Element& element,
                                               const std::vector<std::string>& notifications) {
    if (const ElementError bad = checkTarget(element); bad != ElementError::success) return bad;
    // Held over the whole loop, so an event sees either none of the new names or all of them.
    std::lock_guard lock(mutex_);
    std::set<std::string>& names = registered(element);
    for (const std::string& notification : notifications)
        if (contains(knownNotifications(), notification)) names.insert(notification);
    return ElementError::success;
}

ElementError ElementObserver::removeNotification(const Element& element, const std::string& notification) {
    if (element.isNull() || element.desktop() != desktop_) return ElementError::illegalArgument;
    std::lock_guard lock(mutex_);
    // The window isn't looked up on removal, so names can still be taken off one that has closed.
    if (element.kind() == Element::Kind::application)
        return appNotifications_.erase(notification) ? ElementError::success
                                                     : ElementError::notificationNotRegistered;
    auto it = windowNotifications_.find(element.windowID());
    if (it == windowNotifications_.end() || !it->second.erase(notification))
        return ElementError::notificationNotRegistered;
    // Dropping the emptied set stops the map from keeping an entry for a window nobody watches any
    // more.
    if (it->second.empty()) windowNotifications_.erase(it);
    return ElementError::success;
}

void ElementObserver::deliver(const std::string& name, std::int32_t pid, std::uint32_t window) {
    // Registrations on the app and on the window count separately: with windowMoved registered on
    // both app 40 and its window 9, one move of that window runs the callback twice.
    int calls = 0;
    {
        // The lock ends with this block, before the callback runs. The mutex isn't recursive, so a
        // callback that adds or removes a notification would otherwise deadlock.
        std::lock_guard lock(mutex_);
        if (pid == pid_ && appNotifications_.count(name)) ++calls;
        auto it = windowNotifications_.find(window);
        if (it != windowNotifications_.end()) {
            // Counted before the erase below, so the window's own elementDestroyed still reaches
            // the callback.
            if (it->second.count(name)) ++calls;
            // A destroyed window's registrations end with it (its number may come back for another window).
            if (name == notifications::elementDestroyed) windowNotifications_.erase(it);
        }
    }
    if (!calls) return;
    // For a destroyed window this element still equals the one the caller registered, so it can
    // serve as a key for clean-up, though reading its attributes gives invalidUIElement.
    Element element = Element::window(desktop_, window, pid);
    for (int i = 0; i < calls; ++i)
        callback_(*this, element, name);
}

} // namespace host
