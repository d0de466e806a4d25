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

const std::vector<std::string> windowAttributeNames = {
    attributes::role,    attributes::subrole,   attributes::title,      attributes::position,
    attributes::size,    attributes::minimized, attributes::fullScreen, attributes::main,
    attributes::focused, attributes::parent};
const std::vector<std::string> appAttributeNames = {
    attributes::role,       attributes::title,     attributes::windows, attributes::focusedWindow,
    attributes::mainWindow, attributes::frontmost, attributes::hidden};
const std::vector<std::string> systemAttributeNames = {attributes::role, attributes::focusedApplication};

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string subroleOf(const WindowRecord& r, const Atoms& a) {
    WindowType type = r.type(a);
    bool modal = r.hasState(a._NET_WM_STATE_MODAL);
    switch (type) {
    case WindowType::normal:
        return r.transientFor == XCB_WINDOW_NONE && !modal ? "AXStandardWindow" : "AXDialog";
    case WindowType::dialog:
        return "AXDialog";
    case WindowType::utility:
    case WindowType::toolbar:
    case WindowType::menu:
        return "AXFloatingWindow";
    case WindowType::dock:
    case WindowType::desktop:
    case WindowType::notification:
        return "AXSystemFloatingWindow";
    default:
        return "AXUnknown";
    }
}

bool processExists(std::int32_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// An app exists while its process runs or while a window names it (apps of other machines, or
// processes we may not see, still have windows).
bool appExists(Desktop& d, std::int32_t pid) {
    return processExists(pid) || d.hasWindowsOf(pid);
}

constexpr unsigned windowFields = readAttributes | readGeometry | readPid | readTitle | readWmState |
                                  readTypes | readStates | readTransient | readSizeHints;

std::int32_t pidOfWindow(const AXElement& e) {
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
    for (const WindowRecord& r : readWindows(d.x(), windows, readAttributes))
        if (r.viewable()) return r.id;
    return std::nullopt;
}

// One attribute of a window from what was read of it.
AXError windowAttributeOf(const AXElement& e, const WindowRecord& r, const std::string& name,
                          AXValue& value) {
    Desktop& d = *e.desktop();
    if (!contains(windowAttributeNames, name)) return AXError::attributeUnsupported;
    const Atoms& a = d.x().atoms();
    if (name == attributes::role)
        value = std::string(r.overrideRedirect ? "AXUnknown" : "AXWindow");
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
        std::int32_t pid = e.pidHint() > 0 ? e.pidHint() : r.pid.value_or(0);
        value = pid > 0 && appFocusedWindow(d, pid) == r.id;
    } else if (name == attributes::parent) {
        if (!r.pid) return AXError::noValue;
        value = AXElement::application(e.desktop(), *r.pid);
    }
    return AXError::success;
}

AXError readWindowAttribute(const AXElement& e, const std::string& name, AXValue& value) {
    if (!contains(windowAttributeNames, name)) return AXError::attributeUnsupported;
    WindowRecord r = readWindow(e.desktop()->x(), e.windowID(), windowFields);
    if (!r.exists) return AXError::invalidUIElement;
    return windowAttributeOf(e, r, name, value);
}

AXError readAppAttribute(const AXElement& e, const std::string& name, AXValue& value) {
    Desktop& d = *e.desktop();
    std::int32_t pid = e.pidHint();
    if (!contains(appAttributeNames, name)) return AXError::attributeUnsupported;
    if (name == attributes::windows) {
        // An app with windows exists: only one without asks further.
        std::vector<xcb_window_t> windows = d.windowsOf(pid);
        if (windows.empty() && !appExists(d, pid)) return AXError::invalidUIElement;
        std::vector<AXElement> list;
        for (xcb_window_t w : windows)
            list.push_back(AXElement::window(e.desktop(), w, pid));
        value = std::move(list);
        return AXError::success;
    }
    if (!appExists(d, pid)) return AXError::invalidUIElement;
    if (name == attributes::role) {
        value = std::string("AXApplication");
    } else if (name == attributes::title) {
        auto app = d.app(pid);
        if (!app) return AXError::noValue;
        value = app->name;
    } else if (name == attributes::focusedWindow || name == attributes::mainWindow) {
        auto w = appFocusedWindow(d, pid);
        if (!w) return AXError::noValue;
        value = AXElement::window(e.desktop(), *w, pid);
    } else if (name == attributes::frontmost) {
        value = d.frontmostApp() == pid;
    } else if (name == attributes::hidden) {
        auto app = d.app(pid);
        value = app && app->isHidden;
    }
    return AXError::success;
}

AXError readSystemAttribute(const AXElement& e, const std::string& name, AXValue& value) {
    if (name == attributes::role) {
        value = std::string("AXSystemWide");
        return AXError::success;
    }
    if (name == attributes::focusedApplication) {
        auto pid = e.desktop()->frontmostApp();
        if (!pid) return AXError::noValue;
        value = AXElement::application(e.desktop(), *pid);
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

// A write that did not take: tell a window that has gone from a value the window server refused.
AXError writeFailure(const AXElement& e) {
    return readWindow(e.desktop()->x(), e.windowID(), 0).exists ? AXError::cannotComplete
                                                                : AXError::invalidUIElement;
}

} // namespace

// ---- elements ---------------------------------------------------------------------------------

AXElement AXElement::systemWide(std::shared_ptr<Desktop> desktop) {
    AXElement e;
    e.desktop_ = std::move(desktop);
    e.kind_ = Kind::systemWide;
    return e;
}

AXElement AXElement::application(std::shared_ptr<Desktop> desktop, std::int32_t pid) {
    AXElement e;
    e.desktop_ = std::move(desktop);
    e.kind_ = Kind::application;
    e.pid_ = pid;
    return e;
}

AXElement AXElement::window(std::shared_ptr<Desktop> desktop, std::uint32_t window, std::int32_t pid) {
    AXElement e;
    e.desktop_ = std::move(desktop);
    e.kind_ = Kind::window;
    e.window_ = window;
    e.pid_ = pid;
    return e;
}

bool AXElement::operator==(const AXElement& o) const {
    if (desktop_ != o.desktop_ || kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::systemWide:
        return true;
    case Kind::application:
        return pid_ == o.pid_;
    case Kind::window:
        return window_ == o.window_;
    }
    return false;
}

std::size_t AXElement::hash() const {
    std::size_t h = std::hash<const void*>{}(desktop_.get());
    std::size_t v = kind_ == Kind::application ? std::hash<std::int32_t>{}(pid_)
                    : kind_ == Kind::window    ? std::hash<std::uint32_t>{}(window_)
                                               : 0;
    return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2) + static_cast<std::size_t>(kind_));
}

// ---- calls ------------------------------------------------------------------------------------

AXError copyAttributeValue(const AXElement& element, const std::string& attribute, AXValue& value) {
    if (element.isNull()) return AXError::illegalArgument;
    value = std::monostate{};
    switch (element.kind()) {
    case AXElement::Kind::window:
        return readWindowAttribute(element, attribute, value);
    case AXElement::Kind::application:
        return readAppAttribute(element, attribute, value);
    case AXElement::Kind::systemWide:
        return readSystemAttribute(element, attribute, value);
    }
    return AXError::failure;
}

AXError isAttributeSettable(const AXElement& element, const std::string& attribute, bool& settable) {
    if (element.isNull()) return AXError::illegalArgument;
    settable = false;
    Desktop& d = *element.desktop();
    if (element.kind() == AXElement::Kind::window) {
        if (!contains(windowAttributeNames, attribute)) return AXError::attributeUnsupported;
        WindowRecord r = readWindow(d.x(), element.windowID(), readAttributes | readSizeHints);
        if (!r.exists) return AXError::invalidUIElement;
        if (attribute == attributes::size)
            settable = !r.isFixedSize();
        else
            settable = attribute == attributes::position || attribute == attributes::minimized ||
                       attribute == attributes::fullScreen || attribute == attributes::main ||
                       attribute == attributes::focused;
        return AXError::success;
    }
    if (element.kind() == AXElement::Kind::application) {
        if (!contains(appAttributeNames, attribute)) return AXError::attributeUnsupported;
        if (!appExists(d, element.pidHint())) return AXError::invalidUIElement;
        settable = attribute == attributes::frontmost || attribute == attributes::hidden;
        return AXError::success;
    }
    if (!contains(systemAttributeNames, attribute)) return AXError::attributeUnsupported;
    return AXError::success;
}

AXError copyMultipleAttributeValues(const AXElement& element, const std::vector<std::string>& attributes,
                                    std::vector<std::optional<AXValue>>& values) {
    values.assign(attributes.size(), std::nullopt);
    if (element.isNull()) return AXError::illegalArgument;
    if (element.kind() == AXElement::Kind::window) {
        WindowRecord r = readWindow(element.desktop()->x(), element.windowID(), windowFields);
        if (!r.exists) return AXError::invalidUIElement;
        for (size_t i = 0; i < attributes.size(); ++i) {
            AXValue value;
            if (windowAttributeOf(element, r, attributes[i], value) == AXError::success)
                values[i] = std::move(value);
        }
        return AXError::success;
    }
    for (size_t i = 0; i < attributes.size(); ++i) {
        AXValue value;
        if (copyAttributeValue(element, attributes[i], value) == AXError::success)
            values[i] = std::move(value);
    }
    return AXError::success;
}

AXError setAttributeValue(const AXElement& element, const std::string& attribute, const AXValue& value) {
    if (element.isNull()) return AXError::illegalArgument;
    Desktop& d = *element.desktop();
    if (element.kind() == AXElement::Kind::window) {
        if (!contains(windowAttributeNames, attribute)) return AXError::attributeUnsupported;
        const xcb_window_t w = element.windowID();
        const double timeout = d.timeout(pidOfWindow(element));
        if (attribute == attributes::position) {
            const Point* p = std::get_if<Point>(&value);
            if (!p) return AXError::illegalArgument;
            if (!toXPosition(p->x) || !toXPosition(p->y)) return AXError::illegalArgument;
            return d.setFrames({{w, *p, std::nullopt}}, timeout).front() ? AXError::success
                                                                         : writeFailure(element);
        }
        if (attribute == attributes::size) {
            const Size* s = std::get_if<Size>(&value);
            if (!s || !toXSize(s->width) || !toXSize(s->height)) return AXError::illegalArgument;
            WindowRecord r = readWindow(d.x(), w, readAttributes | readSizeHints);
            if (!r.exists) return AXError::invalidUIElement;
            // The window keeps to the sizes it allows, as an app does with a size it cannot take.
            Size wanted = *s;
            if (r.sizeHints.minimum) {
                wanted.width = std::max(wanted.width, r.sizeHints.minimum->width);
                wanted.height = std::max(wanted.height, r.sizeHints.minimum->height);
            }
            if (r.sizeHints.maximum && r.sizeHints.maximum->width > 0 && r.sizeHints.maximum->height > 0) {
                wanted.width = std::min(wanted.width, r.sizeHints.maximum->width);
                wanted.height = std::min(wanted.height, r.sizeHints.maximum->height);
            }
            return d.setFrames({{w, std::nullopt, wanted}}, timeout).front() ? AXError::success
                                                                             : writeFailure(element);
        }
        const bool* flag = std::get_if<bool>(&value);
        if (!flag) return AXError::illegalArgument;
        if (!readWindow(d.x(), w, 0).exists) return AXError::invalidUIElement;
        if (attribute == attributes::minimized)
            return d.setMinimized(w, *flag, timeout) ? AXError::success : writeFailure(element);
        if (attribute == attributes::fullScreen)
            return d.setFullScreen(w, *flag, timeout) ? AXError::success : writeFailure(element);
        if (attribute == attributes::main) {
            if (!*flag) return AXError::success;
            return d.raise(w, timeout) ? AXError::success : writeFailure(element);
        }
        if (attribute == attributes::focused) {
            if (!*flag) return AXError::success;
            return d.focus(w, timeout) ? AXError::success : AXError::cannotComplete;
        }
        return AXError::illegalArgument; // read-only
    }
    if (element.kind() == AXElement::Kind::application) {
        if (!contains(appAttributeNames, attribute)) return AXError::attributeUnsupported;
        const bool* flag = std::get_if<bool>(&value);
        if (!flag) return AXError::illegalArgument;
        std::int32_t pid = element.pidHint();
        if (!appExists(d, pid)) return AXError::invalidUIElement;
        if (attribute == attributes::frontmost) {
            if (!*flag) return AXError::success;
            return d.activate(pid) ? AXError::success : AXError::cannotComplete;
        }
        if (attribute == attributes::hidden)
            return d.setHidden(pid, *flag) ? AXError::success : AXError::cannotComplete;
        return AXError::illegalArgument;
    }
    return contains(systemAttributeNames, attribute) ? AXError::illegalArgument
                                                     : AXError::attributeUnsupported;
}

AXError copyAttributeNames(const AXElement& element, std::vector<std::string>& names) {
    if (element.isNull()) return AXError::illegalArgument;
    switch (element.kind()) {
    case AXElement::Kind::window:
        names = windowAttributeNames;
        break;
    case AXElement::Kind::application:
        names = appAttributeNames;
        break;
    case AXElement::Kind::systemWide:
        names = systemAttributeNames;
        break;
    }
    return AXError::success;
}

AXError performAction(const AXElement& element, const std::string& action) {
    if (element.isNull()) return AXError::illegalArgument;
    if (element.kind() != AXElement::Kind::window || action != actions::raise)
        return AXError::actionUnsupported;
    Desktop& d = *element.desktop();
    if (!readWindow(d.x(), element.windowID(), 0).exists) return AXError::invalidUIElement;
    return d.raise(element.windowID(), d.timeout(pidOfWindow(element))) ? AXError::success
                                                                        : writeFailure(element);
}

AXError windowNumber(const AXElement& element, std::uint32_t& number) {
    number = 0;
    if (element.isNull() || element.kind() != AXElement::Kind::window) return AXError::illegalArgument;
    if (element.windowID() == 0) return AXError::failure;
    // A closed window has no number any more, as its element has gone with it.
    if (!readWindow(element.desktop()->x(), element.windowID(), 0).exists) return AXError::invalidUIElement;
    number = element.windowID();
    return AXError::success;
}

AXError processID(const AXElement& element, std::int32_t& pid) {
    pid = 0;
    if (element.isNull()) return AXError::illegalArgument;
    switch (element.kind()) {
    case AXElement::Kind::application:
        pid = element.pidHint();
        return AXError::success;
    case AXElement::Kind::window: {
        WindowRecord r = readWindow(element.desktop()->x(), element.windowID(), readPid);
        if (!r.exists) return AXError::invalidUIElement;
        pid = r.pid.value_or(0);
        return pid ? AXError::success : AXError::failure;
    }
    case AXElement::Kind::systemWide:
        return AXError::illegalArgument;
    }
    return AXError::failure;
}

AXError setMessagingTimeout(const AXElement& element, double seconds) {
    if (element.isNull() || !(seconds >= 0) || !std::isfinite(seconds)) return AXError::illegalArgument;
    Desktop& d = *element.desktop();
    switch (element.kind()) {
    case AXElement::Kind::systemWide:
        d.setTimeout(std::nullopt, seconds);
        break;
    case AXElement::Kind::application:
        d.setTimeout(element.pidHint(), seconds);
        break;
    case AXElement::Kind::window: {
        std::int32_t pid = pidOfWindow(element);
        if (!pid) return AXError::invalidUIElement;
        d.setTimeout(pid, seconds);
        break;
    }
    }
    return AXError::success;
}

// ---- observers --------------------------------------------------------------------------------

class AXObserver::Source : public RunLoopSource {
  public:
    explicit Source(std::weak_ptr<AXObserver> observer) : observer_(std::move(observer)) {}
    ~Source() override { stopListening(); }

    void attach(RunLoop& loop) override {
        auto observer = observer_.lock();
        if (!observer) return;
        std::lock_guard lock(mutex_);
        if (listener_) return;
        EventHub& hub = observer->desktop_->hub();
        hub_ = observer->desktop_;
        hub.attach(loop);
        std::weak_ptr<AXObserver> weak = observer_;
        listener_ = hub.addWindowListener(loop, [weak](const WindowNotification& n) {
            if (auto o = weak.lock()) o->deliver(n.name, n.pid, n.window);
        });
    }
    void detach(RunLoop&) override { stopListening(); }

    void stopListening() {
        std::lock_guard lock(mutex_);
        if (listener_ && hub_) hub_->hub().removeListener(*listener_);
        listener_.reset();
        hub_.reset();
    }

  private:
    std::weak_ptr<AXObserver> observer_;
    std::mutex mutex_;
    std::shared_ptr<Desktop> hub_;
    std::optional<EventHub::Id> listener_;
};

const std::vector<std::string>& AXObserver::knownNotifications() {
    static const std::vector<std::string> names = {
        notifications::windowCreated,      notifications::focusedWindowChanged,
        notifications::mainWindowChanged,  notifications::elementDestroyed,
        notifications::windowMoved,        notifications::windowResized,
        notifications::windowMiniaturized, notifications::windowDeminiaturized,
        notifications::titleChanged};
    return names;
}

AXError AXObserver::create(std::shared_ptr<Desktop> desktop, std::int32_t pid, Callback callback,
                           std::shared_ptr<AXObserver>& observer) {
    observer.reset();
    if (!desktop || pid <= 0 || !callback) return AXError::illegalArgument;
    std::shared_ptr<AXObserver> o(new AXObserver());
    o->desktop_ = std::move(desktop);
    o->pid_ = pid;
    o->callback_ = std::move(callback);
    o->source_ = std::make_shared<Source>(o);
    observer = std::move(o);
    return AXError::success;
}

AXObserver::~AXObserver() {
    if (source_) source_->stopListening();
}

std::shared_ptr<RunLoopSource> AXObserver::runLoopSource() {
    return source_;
}

AXError AXObserver::checkTarget(const AXElement& element) const {
    if (element.isNull() || element.desktop() != desktop_) return AXError::illegalArgument;
    if (element.kind() == AXElement::Kind::systemWide) return AXError::notificationUnsupported;
    if (element.kind() == AXElement::Kind::application)
        return element.pidHint() == pid_ ? AXError::success : AXError::illegalArgument;
    // A window element is a trip to the X server: it must still be there.
    if (!readWindow(desktop_->x(), element.windowID(), 0).exists) return AXError::invalidUIElement;
    return AXError::success;
}

std::set<std::string>& AXObserver::registered(const AXElement& element) {
    if (element.kind() == AXElement::Kind::application) return appNotifications_;
    return windowNotifications_[element.windowID()];
}

AXError AXObserver::addNotification(const AXElement& element, const std::string& notification) {
    if (element.isNull() || element.desktop() != desktop_) return AXError::illegalArgument;
    if (!contains(knownNotifications(), notification)) return AXError::notificationUnsupported;
    if (const AXError bad = checkTarget(element); bad != AXError::success) return bad;
    std::lock_guard lock(mutex_);
    return registered(element).insert(notification).second ? AXError::success
                                                           : AXError::notificationAlreadyRegistered;
}

AXError AXObserver::addNotifications(const AXElement& element, const std::vector<std::string>& notifications) {
    if (const AXError bad = checkTarget(element); bad != AXError::success) return bad;
    std::lock_guard lock(mutex_);
    std::set<std::string>& names = registered(element);
    for (const std::string& notification : notifications)
        if (contains(knownNotifications(), notification)) names.insert(notification);
    return AXError::success;
}

AXError AXObserver::removeNotification(const AXElement& element, const std::string& notification) {
    if (element.isNull() || element.desktop() != desktop_) return AXError::illegalArgument;
    std::lock_guard lock(mutex_);
    if (element.kind() == AXElement::Kind::application)
        return appNotifications_.erase(notification) ? AXError::success : AXError::notificationNotRegistered;
    auto it = windowNotifications_.find(element.windowID());
    if (it == windowNotifications_.end() || !it->second.erase(notification))
        return AXError::notificationNotRegistered;
    if (it->second.empty()) windowNotifications_.erase(it);
    return AXError::success;
}

void AXObserver::deliver(const std::string& name, std::int32_t pid, std::uint32_t window) {
    int calls = 0;
    {
        std::lock_guard lock(mutex_);
        if (pid == pid_ && appNotifications_.count(name)) ++calls;
        auto it = windowNotifications_.find(window);
        if (it != windowNotifications_.end()) {
            if (it->second.count(name)) ++calls;
            // A destroyed window's registrations end with it (its number may come back for another window).
            if (name == notifications::elementDestroyed) windowNotifications_.erase(it);
        }
    }
    if (!calls) return;
    AXElement element = AXElement::window(desktop_, window, pid);
    for (int i = 0; i < calls; ++i)
        callback_(*this, element, name);
}

} // namespace host
