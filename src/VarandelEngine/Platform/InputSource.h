#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/Platform/Events.h"

#include <functional>

namespace varandel {

// Input events and the pointer. Called on the main thread only; events arrive there too.
class InputSource {
  public:
    using Handler = std::function<void(const InputEvent&)>;

    virtual ~InputSource() = default;

    // From now on deliver mouse-down, mouse-up and modifier changes; other events as the options
    // and key watching allow. A new start after stop() must work.
    virtual void start(Handler handler) = 0;
    // No more events; key watching, swipes, pointer moves and chord scrolling off; handler released.
    virtual void stop() = 0;
    virtual void configure(const InputOptions& options) = 0;
    virtual void watchKeys(bool on) = 0;

    // Top-left coordinates.
    virtual Point pointer() const = 0;
    // Bit 0 is the left button.
    virtual int pressedButtons() const = 0;
    // The left button is held and something other than a window is being dragged.
    virtual bool isDraggingContent() const = 0;
    // Without producing a mouse event.
    virtual void warpPointer(Point to) = 0;
};

} // namespace varandel
