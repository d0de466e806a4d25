#pragma once

#include "Host/Desktop/Desktop.h"
#include "Varandel/X11/ElementCalls.h"

#include <memory>

namespace varandel {

// The frame writer's calls answered by the desktop's accessibility-style elements. Sizes keep to
// what the window allows, as an app refuses a size it cannot take: the desktop holds a size within
// the window's minimum and maximum, and here it is also rounded down to the window's resize steps
// (a terminal's character cells), so the size read back, not the size asked, is what the engine
// learns.
class DesktopElementCalls final : public ElementCalls {
  public:
    explicit DesktopElementCalls(std::shared_ptr<host::Desktop> desktop);

    Element application(ProcessID pid) override;
    bool setPosition(const Element& element, Point origin) override;
    bool setSize(const Element& element, Size size) override;
    std::optional<Point> position(const Element& element) override;
    std::optional<Size> size(const Element& element) override;
    // One write through the window server carrying the size and the position together, so a
    // window goes to its place in one configure and one trip to the window-server thread; the X
    // server applies it as sent, so the size kept is the one sent, within the window's hints.
    FrameResult writeFrame(const Element& element, Rect frame, bool writeSize) override;
    // A window our window server holds back until placed goes to its place ahead of other writes.
    bool placeAhead(const Element& element, Rect frame, bool writeSize) override;
    std::optional<bool> boolAttribute(const Element& element, std::string_view name) override;
    bool setBoolAttribute(const Element& element, std::string_view name, bool value) override;

    // The size a window with these WM_NORMAL_HINTS words takes of the size asked: rounded down to
    // whole resize steps from the base size, never below the base (or minimum) size.
    static Size steppedSize(Size asked, const std::vector<std::uint32_t>& normalHints);

  private:
    std::shared_ptr<host::Desktop> desktop_;
};

} // namespace varandel
