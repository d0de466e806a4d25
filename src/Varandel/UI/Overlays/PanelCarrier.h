#pragma once

// Before any Qt header: the engine's headers name functions emit(), which Qt defines away.
#include "Varandel/Overlays/JumpLabels.h"

#include "Varandel/UI/Overlays/EdgeTabCarrier.h"
#include "Varandel/UI/Overlays/JumpLabelKeyboard.h"
#include "Varandel/UI/Overlays/PanelWindow.h"

#include <memory>

class QPropertyAnimation;

namespace varandel::ui {

// The settings of the controller's panel that carries a view with these options.
PanelSettings panelSettings(const OverlayCarrier::Options& options);

// A tab view or labels view carried in the controller's own panel: an override-redirect window
// stacked by level, cut to what its view draws where no compositor blends it. A panel that takes
// keys grabs the keyboard while shown and lets go when ordered out.
class PanelCarrier final : public OverlayCarrier {
  public:
    explicit PanelCarrier(const Options& options);
    ~PanelCarrier() override;

    void setContent(QWidget* view) override;
    void place(const Rect& topLeft) override;
    void setAlpha(double alpha) override;
    void animateAlpha(double alpha, double seconds) override;
    void orderFront() override;
    void orderOut() override;
    void takeKeys(QWidget* view) override;

    PanelWindow& window() const { return *window_; }
    // The server granted the keyboard grab.
    bool holdsKeys() const { return keyboard_ && keyboard_->held(); }

  private:
    std::unique_ptr<PanelWindow> window_;
    std::unique_ptr<JumpLabelKeyboard> keyboard_;
    QPropertyAnimation* fade_ = nullptr; // owned by the window
};

OverlayCarrierMaker panelCarriers();

} // namespace varandel::ui
