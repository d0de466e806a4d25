#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>
#include <optional>
#include <string_view>

namespace varandel {

// The Accessibility-style calls the frame writer makes on an app's elements, one call per member,
// each waiting at most the messaging time-out. Elements are the objects inside window handles, and
// the application elements `application` makes. The desktop build answers through the X server;
// tests put a scripted app in its place to reach failures and delays a real app rarely shows.
class AXCalls {
  public:
    using Element = std::shared_ptr<const WindowElement>;

    virtual ~AXCalls() = default;

    // The application element of a process.
    virtual Element application(ProcessID pid) = 0;
    // "AXPosition" and "AXSize" written; false when the call failed or the value could not be made.
    virtual bool setPosition(const Element& element, Point origin) = 0;
    virtual bool setSize(const Element& element, Size size) = 0;
    // "AXPosition" and "AXSize" read; none when unreadable.
    virtual std::optional<Point> position(const Element& element) = 0;
    virtual std::optional<Size> size(const Element& element) = 0;
    // A boolean attribute read and written by name.
    virtual std::optional<bool> boolAttribute(const Element& element, std::string_view name) = 0;
    virtual bool setBoolAttribute(const Element& element, std::string_view name, bool value) = 0;
};

} // namespace varandel
