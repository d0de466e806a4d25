#pragma once

#include "Varandel/Overlays/OverlayPanel.h"
#include "VarandelCore/Geometry.h"

#include <functional>
#include <memory>

class QWidget;

namespace varandel::ui {

// The overlay panel a tab view or a labels view is carried in, as those views need it: the
// controller's shared panel type provides it. Placed in top-left coordinates; never activates the
// app; takes the keyboard only when asked.
class OverlayCarrier {
  public:
    enum class Level { floating, aboveDock };
    struct Options {
        bool clickThrough = false;
        Level level = Level::floating;
        bool inCaptures = true;
        bool allSpaces = false;
        bool takesKeys = false;
        OverlayKind kind = OverlayKind::edgeTab;
    };

    virtual ~OverlayCarrier() = default;
    // The view fills the panel; the panel owns it from now on.
    virtual void setContent(QWidget* view) = 0;
    // Set only when it differs from the current frame.
    virtual void place(const Rect& topLeft) = 0;
    virtual void setAlpha(double alpha) = 0;
    // Animates the alpha to the value over that many seconds.
    virtual void animateAlpha(double alpha, double seconds) = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // The keyboard goes to this view until the panel is ordered out.
    virtual void takeKeys(QWidget* view) = 0;
};

using OverlayCarrierMaker = std::function<std::unique_ptr<OverlayCarrier>(const OverlayCarrier::Options&)>;

} // namespace varandel::ui
