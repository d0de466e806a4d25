#pragma once

#include "Host/Desktop/Geometry.h"
#include "Host/Desktop/RunLoop.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace host {

class Desktop;

// Results of the accessibility-style calls. The numbers are those the app's code compares with.
enum class ElementError : int {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202, // the element has gone (its window closed, its app quit)
    invalidUIElementObserver = -25203,
    cannotComplete = -25204, // no answer within the messaging time-out
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
};

// Attribute and action names the elements understand.
namespace attributes {
inline constexpr const char* role = "role";
inline constexpr const char* subrole = "subrole";
inline constexpr const char* title = "title";
inline constexpr const char* position = "position";
inline constexpr const char* size = "size";
inline constexpr const char* minimized = "minimized";
inline constexpr const char* fullScreen = "fullScreen";
inline constexpr const char* main = "main";
inline constexpr const char* focused = "focused";
inline constexpr const char* parent = "parent";
inline constexpr const char* windows = "windows";
inline constexpr const char* focusedWindow = "focusedWindow";
inline constexpr const char* mainWindow = "mainWindow";
inline constexpr const char* frontmost = "frontmost";
inline constexpr const char* hidden = "hidden";
inline constexpr const char* focusedApplication = "focusedApplication";
} // namespace attributes
namespace actions {
inline constexpr const char* raise = "raise";
}

// An element of the desktop: the system as a whole, one app (by process id) or one window (by
// its X window). Elements are values: two made separately for the same thing are equal and hash
// alike.
class Element {
  public:
    enum class Kind { systemWide, application, window };

    Element() = default;
    static Element systemWide(std::shared_ptr<Desktop> desktop);
    static Element application(std::shared_ptr<Desktop> desktop, std::int32_t pid);
    // The pid, when known, saves looking it up for messaging time-outs.
    static Element window(std::shared_ptr<Desktop> desktop, std::uint32_t window, std::int32_t pid = 0);

    bool isNull() const { return !desktop_; }
    Kind kind() const { return kind_; }
    std::uint32_t windowID() const { return window_; }
    // The app's process id for an app element; for a window element the one given when it was
    // made (0 when none was), see processID() for the window's own.
    std::int32_t pidHint() const { return pid_; }
    const std::shared_ptr<Desktop>& desktop() const { return desktop_; }

    bool operator==(const Element& other) const;
    std::size_t hash() const;

  private:
    std::shared_ptr<Desktop> desktop_;
    Kind kind_ = Kind::systemWide;
    std::int32_t pid_ = 0;
    std::uint32_t window_ = 0;
};

// An attribute's value: none, a truth value, a number, text, a point, a size, an element or a
// list of elements.
using ElementValue =
    std::variant<std::monostate, bool, std::int64_t, std::string, Point, Size, Element, std::vector<Element>>;

// The calls. Each reads or writes the X server now, on the caller's thread; writes wait until
// they are applied (at most the messaging time-out of the element's app).
ElementError copyAttributeValue(const Element& element, const std::string& attribute, ElementValue& value);
// Several attributes of one element at once: for a window, one read of its properties serves
// them all. Each value is none where that attribute could not be read; the call fails only when
// the element itself is bad or gone.
ElementError copyMultipleAttributeValues(const Element& element, const std::vector<std::string>& attributes,
                                         std::vector<std::optional<ElementValue>>& values);
ElementError setAttributeValue(const Element& element, const std::string& attribute,
                               const ElementValue& value);
ElementError isAttributeSettable(const Element& element, const std::string& attribute, bool& settable);
ElementError copyAttributeNames(const Element& element, std::vector<std::string>& names);
ElementError performAction(const Element& element, const std::string& action);
// The window number of a window element (its X window); an error for any other element and for
// a window that has closed.
ElementError windowNumber(const Element& element, std::uint32_t& number);
ElementError processID(const Element& element, std::int32_t& pid);
// How long writes to this element's app may wait; on the system-wide element, the default for
// every app. Zero restores the default.
ElementError setMessagingTimeout(const Element& element, double seconds);

// An observer of one app's notifications. Its callback runs on the run loop its source is added
// to, never after the source was removed from it (removal waits for a callback in progress).
class ElementObserver : public std::enable_shared_from_this<ElementObserver> {
  public:
    using Callback = std::function<void(ElementObserver& observer, const Element& element,
                                        const std::string& notification)>;

    static ElementError create(std::shared_ptr<Desktop> desktop, std::int32_t pid, Callback callback,
                               std::shared_ptr<ElementObserver>& observer);
    ~ElementObserver();

    std::int32_t pid() const { return pid_; }
    // On the app element: notifications about any of the app's windows. On a window element:
    // notifications about that window; they end when it is destroyed.
    ElementError addNotification(const Element& element, const std::string& notification);
    // Several at once: the element is looked up once for them all, not once per name (a window
    // element is a trip to the X server). Fails only when the element is bad or gone; each name
    // already registered or not known is passed over.
    ElementError addNotifications(const Element& element, const std::vector<std::string>& notifications);
    ElementError removeNotification(const Element& element, const std::string& notification);
    std::shared_ptr<RunLoopSource> runLoopSource();

    // Every notification name an observer takes.
    static const std::vector<std::string>& knownNotifications();

  private:
    class Source;
    ElementObserver() = default;
    void deliver(const std::string& name, std::int32_t pid, std::uint32_t window);
    // Whether notifications can be registered on the element: one of this observer's app's, or a
    // window that is still there.
    ElementError checkTarget(const Element& element) const;
    // The names registered on the element; under mutex_.
    std::set<std::string>& registered(const Element& element);

    std::shared_ptr<Desktop> desktop_;
    std::int32_t pid_ = 0;
    Callback callback_;
    std::mutex mutex_;
    std::set<std::string> appNotifications_;
    std::map<std::uint32_t, std::set<std::string>> windowNotifications_;
    std::shared_ptr<Source> source_;
};

} // namespace host

template <> struct std::hash<host::Element> {
    std::size_t operator()(const host::Element& element) const noexcept { return element.hash(); }
};
