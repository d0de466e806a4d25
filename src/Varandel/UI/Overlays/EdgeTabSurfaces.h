#pragma once

#include "Varandel/Overlays/EdgeTabs.h"
#include "Varandel/Overlays/JumpLabels.h"
#include "Varandel/UI/Overlays/EdgeTabCarrier.h"
#include "Varandel/UI/Overlays/EdgeTabView.h"
#include "Varandel/UI/Overlays/JumpLabelsView.h"

#include <QImage>

#include <functional>
#include <memory>

namespace varandel::ui {

// An app's icon by process id; a null image when there is none.
using AppIconLookup = std::function<QImage(ProcessID pid)>;

// One edge tab on screen: an interactive, floating panel, not on every workspace, carrying an
// EdgeTabView.
class EdgeTabQtSurface final : public EdgeTabSurface {
  public:
    EdgeTabQtSurface(EdgeTabSide side, bool inCaptures, const OverlayCarrierMaker& makeCarrier,
                     AppIconLookup icons, EdgeTabLook look = EdgeTabLook::dark,
                     EdgeTabView::Surface surface = {});

    bool inCaptures() const override { return inCaptures_; }
    void setHandlers(std::function<void(bool)> hover, std::function<void()> click) override;
    void setContent(const std::string& title, const std::string& detail, ProcessID pid) override;
    void setMode(EdgeTabMode mode) override;
    double textWidth() const override;
    void setFrame(const Rect& frame) override;
    void setAlpha(double alpha) override;
    void fade(double alpha, double seconds) override;
    void orderFront() override;
    void orderOut() override;

    EdgeTabView* view() const { return view_; }

  private:
    bool inCaptures_;
    std::unique_ptr<OverlayCarrier> carrier_;
    EdgeTabView* view_;               // owned by the carrier
    std::unique_ptr<QWidget> orphan_; // the view, when there is no carrier to own it
    AppIconLookup icons_;
};

// What makes every tab's surface: the panels come from the carrier maker.
EdgeTabSurfaceMaker edgeTabSurfaces(OverlayCarrierMaker makeCarrier, AppIconLookup icons,
                                    std::function<EdgeTabLook()> look = {});

// One display's jump labels on screen: a panel over the whole display, above docks, on every
// workspace, seen by captures, receiving clicks and able to take the keyboard, carrying a
// JumpLabelsView.
class JumpLabelQtPanel final : public JumpLabelPanel {
  public:
    explicit JumpLabelQtPanel(const OverlayCarrierMaker& makeCarrier);

    void setHandlers(std::function<void(const std::string&)> key, std::function<void()> close) override;
    void setChips(const std::vector<JumpChip>& chips) override;
    void place(const Rect& frame) override;
    void orderFront() override;
    void takeKeys() override;
    void orderOut() override;

    JumpLabelsView* view() const { return view_; }
    // None when there was no carrier to make.
    OverlayCarrier* carrier() const { return carrier_.get(); }

  private:
    std::unique_ptr<OverlayCarrier> carrier_;
    JumpLabelsView* view_;            // owned by the carrier
    std::unique_ptr<QWidget> orphan_; // the view, when there is no carrier to own it
};

JumpLabelPanelMaker jumpLabelPanels(OverlayCarrierMaker makeCarrier);

} // namespace varandel::ui
