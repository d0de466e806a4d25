/*
 * Adapts the edge tab and jump label views to the surface and panel interfaces their logic works
 * with. Each adapter gets a carrier from the maker, creates its view and hands it over; the
 * carrier then owns the view, and view_ is a borrowed pointer. If the maker returns none, orphan_
 * owns the view instead, so calls on the view still work while those meant for the carrier do
 * nothing. The functions edgeTabSurfaces() and jumpLabelPanels() return closures that build these
 * adapters on demand.
 */
#include "Varandel/UI/Overlays/EdgeTabSurfaces.h"

namespace varandel::ui {

// ---- Edge tabs -------------------------------------------------------------------------------

EdgeTabQtSurface::EdgeTabQtSurface(EdgeTabSide side, bool inCaptures, const OverlayCarrierMaker& makeCarrier,
                                   AppIconLookup icons, EdgeTabLook look, EdgeTabView::Surface surface)
    : inCaptures_(inCaptures), icons_(std::move(icons)) {
    OverlayCarrier::Options options;
    options.clickThrough = false;
    options.level = OverlayCarrier::Level::floating;
    options.inCaptures = inCaptures;
    options.allSpaces = false;
    options.takesKeys = false;
    carrier_ = makeCarrier(options);
    view_ = new EdgeTabView(side, look, std::move(surface));
    if (carrier_)
        carrier_->setContent(view_);
    else
        orphan_.reset(view_);
}

void EdgeTabQtSurface::setHandlers(std::function<void(bool)> hover, std::function<void()> click) {
    view_->onHover = std::move(hover);
    view_->onClick = std::move(click);
}

// The icon is looked up again at each call; without a lookup the view gets a null image.
void EdgeTabQtSurface::setContent(const std::string& title, const std::string& detail, ProcessID pid) {
    view_->setContent(QString::fromStdString(title), QString::fromStdString(detail),
                      icons_ ? icons_(pid) : QImage());
}

void EdgeTabQtSurface::setMode(EdgeTabMode mode) {
    view_->setMode(mode);
}

double EdgeTabQtSurface::textWidth() const {
    return view_->textWidth();
}

void EdgeTabQtSurface::setFrame(const Rect& frame) {
    // A frame that is not a number places nothing rather than turning into undefined sizes.
    if (!frame.isFinite()) return;
    if (carrier_) carrier_->place(frame);
    // The view is resized here as well, because without a carrier nothing else in this class would
    // do it. The cast drops the fraction, so a width of 120.9 gives 120.
    view_->resize(static_cast<int>(frame.width()), static_cast<int>(frame.height()));
    view_->layoutNow();
}

void EdgeTabQtSurface::setAlpha(double alpha) {
    if (carrier_) carrier_->setAlpha(alpha);
}

void EdgeTabQtSurface::fade(double alpha, double seconds) {
    if (carrier_) carrier_->animateAlpha(alpha, seconds);
}

void EdgeTabQtSurface::orderFront() {
    if (carrier_) carrier_->orderFront();
}

void EdgeTabQtSurface::orderOut() {
    if (carrier_) carrier_->orderOut();
}

EdgeTabSurfaceMaker edgeTabSurfaces(OverlayCarrierMaker makeCarrier, AppIconLookup icons,
                                    std::function<EdgeTabLook()> look) {
    return [makeCarrier = std::move(makeCarrier), icons = std::move(icons),
            look = std::move(look)](EdgeTabSide side, bool inCaptures) -> std::unique_ptr<EdgeTabSurface> {
        // Checked at each call, since calling an empty std::function throws; the caller gets no
        // surface instead.
        if (!makeCarrier) return nullptr;
        return std::make_unique<EdgeTabQtSurface>(side, inCaptures, makeCarrier, icons,
                                                  look ? look() : EdgeTabLook::dark);
    };
}

// ---- Jump labels -----------------------------------------------------------------------------

JumpLabelQtPanel::JumpLabelQtPanel(const OverlayCarrierMaker& makeCarrier) {
    OverlayCarrier::Options options;
    options.clickThrough = false;
    options.level = OverlayCarrier::Level::aboveDock;
    // Screenshots and recordings see the labels whatever the setting for decorations says.
    options.inCaptures = true;
    options.allSpaces = true;
    // Unlike an edge tab, this panel is made to take the keyboard, which takeKeys() later gives to
    // the view.
    options.takesKeys = true;
    options.kind = OverlayKind::jumpLabels;
    carrier_ = makeCarrier(options);
    view_ = new JumpLabelsView;
    if (carrier_)
        carrier_->setContent(view_);
    else
        orphan_.reset(view_);
}

void JumpLabelQtPanel::setHandlers(std::function<void(const std::string&)> key, std::function<void()> close) {
    view_->onKey = std::move(key);
    view_->onClose = std::move(close);
}

void JumpLabelQtPanel::setChips(const std::vector<JumpChip>& chips) {
    view_->setChips(chips);
}

void JumpLabelQtPanel::place(const Rect& frame) {
    if (!frame.isFinite()) return;
    if (carrier_) carrier_->place(frame);
    view_->resize(static_cast<int>(frame.width()), static_cast<int>(frame.height()));
}

void JumpLabelQtPanel::orderFront() {
    if (!carrier_) return;
    // Set before the panel is shown, so that it does not appear at another alpha first.
    carrier_->setAlpha(1);
    carrier_->orderFront();
}

void JumpLabelQtPanel::takeKeys() {
    if (!carrier_) return;
    // The panel is brought to the front before its view gets the keyboard, and the carrier's
    // contract ends that hold when the panel is ordered out.
    carrier_->orderFront();
    carrier_->takeKeys(view_);
}

void JumpLabelQtPanel::orderOut() {
    if (carrier_) carrier_->orderOut();
}

JumpLabelPanelMaker jumpLabelPanels(OverlayCarrierMaker makeCarrier) {
    // The panel is built the same way whatever string is passed.
    return [makeCarrier = std::move(makeCarrier)](const std::string&) -> std::unique_ptr<JumpLabelPanel> {
        if (!makeCarrier) return nullptr;
        return std::make_unique<JumpLabelQtPanel>(makeCarrier);
    };
}

} // namespace varandel::ui
