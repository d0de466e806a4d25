#pragma once

#include "VarandelEngine/Platform/Scheduler.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <memory>
#include <optional>

namespace varandel {

class WindowManager;

// Moves one strip sideways under a continuous gesture (a swipe, or scrolling with the chord
// held), settles it on a column when the gesture ends, and steps the focus one column per wheel
// notch. Made by the manager on first use; holds it without owning it.
class ScrollController {
  public:
    struct Stepping {
        StripKey key;
        std::shared_ptr<ScheduledTask> land;
    };

    explicit ScrollController(WindowManager& manager) : manager(manager) {}
    ScrollController(const ScrollController&) = delete;
    ScrollController& operator=(const ScrollController&) = delete;

    std::optional<StripKey> key; // the strip a gesture is moving
    std::optional<Stepping> stepping;

    void reset();
    void began();
    // Positive moves the content to the right.
    void moved(double points);
    void settle(double velocity, double maxFling);
    void stepped(int columns);

    static constexpr double flingTime = 0.12;
    static constexpr double landingDelay = 0.3;
    static constexpr double settleDuration = 0.3;

  private:
    std::optional<StripKey> stripUnderPointer() const;
    void land();

    WindowManager& manager;
};

} // namespace varandel
