#pragma once

#include "VarandelEngine/Platform/Events.h"

#include <optional>

namespace varandel {

class WindowManager;

// Follows the Control+Option chord: while both are held, key presses are reported and the strip
// bar's timeline may peek; a quick release that did nothing pins it.
class ChordController {
  public:
    explicit ChordController(WindowManager& manager) : manager(manager) {}
    ChordController(const ChordController&) = delete;
    ChordController& operator=(const ChordController&) = delete;

    std::optional<double> start; // scheduler time the chord began; none while not held
    bool used = false;           // something was done during the chord

    void modifiersChanged(Modifiers modifiers);

    // A release this soon after the chord began, with nothing done, pins the timeline.
    static constexpr double quickRelease = 0.8;

  private:
    WindowManager& manager;
};

} // namespace varandel
