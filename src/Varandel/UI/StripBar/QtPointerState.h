#pragma once

#include "Varandel/StripBar/StripBarPorts.h"

namespace varandel::stripbar::ui {

// The pointer and the chord's modifiers as the desktop reports them now: Qt asks the X server for
// the pointer's place and the modifier state, so the answer is right even while another app has
// the keyboard focus.
class QtPointerState final : public PointerState {
  public:
    std::optional<Point> location() const override;
    // Control or Alt, the two keys of the chord.
    bool chordModifiersHeld() const override;
};

} // namespace varandel::stripbar::ui
