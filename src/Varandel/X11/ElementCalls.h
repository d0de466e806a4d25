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
class ElementCalls {
  public:
    using Element = std::shared_ptr<const WindowElement>;

    virtual ~ElementCalls() = default;

    // The application element of a process.
    virtual Element application(ProcessID pid) = 0;
    // "position" and "size" written; false when the call failed or the value could not be made.
    virtual bool setPosition(const Element& element, Point origin) = 0;
    virtual bool setSize(const Element& element, Size size) = 0;
    // "position" and "size" read; none when unreadable.
    virtual std::optional<Point> position(const Element& element) = 0;
    virtual std::optional<Size> size(const Element& element) = 0;
    // A whole frame, as the frame writer writes it: the size (when asked) before the position, the
    // size once more after the move (some apps clamp a size to the display the window was on
    // before), then the size kept read back. `placed` is whether the position was taken; `kept`
    // is the size read back after a size was written; `gone`, for a write that failed, that the
    // window no longer exists: no later try can succeed, and its app did nothing wrong.
    struct FrameResult {
        bool placed = false;
        std::optional<Size> kept;
        bool gone = false;
    };
    virtual FrameResult writeFrame(const Element& element, Rect frame, bool writeSize) {
        if (writeSize) setSize(element, frame.size);
        if (!setPosition(element, frame.origin)) return {};
        FrameResult result{true, std::nullopt};
        if (writeSize) {
            setSize(element, frame.size);
            result.kept = size(element);
        }
        return result;
    }
    // A window not yet shown, waiting to be placed before it is: its first frame sent at once from
    // the calling thread, ahead of writes still on their way, so it is shown at its place as soon
    // as can be. Nothing waits for it or reports on it: the frame is written again in turn, as
    // every frame is, and that write gives the result. False when the platform has no such
    // window or way (the write in turn then does it all).
    virtual bool placeAhead(const Element& element, Rect frame, bool writeSize) {
        (void)element;
        (void)frame;
        (void)writeSize;
        return false;
    }
    // A boolean attribute read and written by name.
    virtual std::optional<bool> boolAttribute(const Element& element, std::string_view name) = 0;
    virtual bool setBoolAttribute(const Element& element, std::string_view name, bool value) = 0;
};

} // namespace varandel
