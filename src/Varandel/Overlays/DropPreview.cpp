#include "Varandel/Overlays/DropPreview.h"

#include "Varandel/Overlays/Overlays.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

RGBA dropTint(const RGBA& accent) {
    return {accent.r, accent.g, accent.b, 0.25};
}
RGBA dropRim(const RGBA& accent) {
    return {accent.r, accent.g, accent.b, 0.85};
}

DropPreview::DropPreview(Overlays& host) : host_(host) {}
DropPreview::~DropPreview() = default;

DropPanel& DropPreview::madePanel() {
    if (!panel_) panel_ = host_.toolkit().makeDropPanel(PanelSettings::dropPreview());
    return *panel_;
}

void DropPreview::hide() {
    madePanel().orderOut();
}

void DropPreview::show(const std::optional<Rect>& frame, std::optional<WindowID> below) {
    DropPanel& panel = madePanel();
    if (!frame || !frame->isFinite()) {
        panel.orderOut();
        return;
    }
    // Re-read on every show, so a changed accent colour is picked up.
    panel.setRimColor(dropRim(host_.environment().accentColor()));
    auto m = host_.manager.lock();
    bool reduceMotion = host_.environment().reduceMotion() || (m && !m->animates());
    if (!panel.isVisible() || reduceMotion) {
        // The first show lands at once rather than sliding from where the panel was made.
        panel.setFrame(*frame);
    } else if (panel.frame() != *frame) {
        panel.animateFrame(*frame, m ? m->config.animationDuration : 0.22);
    }
    if (below)
        panel.orderBelow(*below);
    else
        panel.orderFront();
}

} // namespace varandel
