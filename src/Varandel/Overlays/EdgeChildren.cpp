#include "Varandel/Overlays/EdgeChildren.h"

namespace varandel {

namespace {
// A maker that makes nothing still leaves a working child: the tabs or labels without a way to
// draw, which track and report but show nothing.
template <typename Made, typename Host, typename Maker, typename Fallback>
std::shared_ptr<Made> madeBy(const Maker& make, Host& host, Fallback fallback) {
    std::shared_ptr<Made> made = make ? make(host) : nullptr;
    return made ? made : fallback(host);
}
} // namespace

OverlayEdgeTabs::OverlayEdgeTabs(Overlays& overlays, const Maker& make)
    : overlays_(overlays), tabs_(madeBy<EdgeTabs>(make, static_cast<EdgeTabsHost&>(*this),
                                                  [](EdgeTabsHost& h) { return EdgeTabs::create(h, {}); })) {}

OverlayJumpLabels::OverlayJumpLabels(Overlays& overlays, const Maker& make)
    : overlays_(overlays),
      labels_(madeBy<JumpLabels>(make, static_cast<JumpLabelsHost&>(*this),
                                 [](JumpLabelsHost& h) { return JumpLabels::create(h, {}); })) {}

void useEdgeChildren(Overlays& overlays, OverlayEdgeTabs::Maker tabs, OverlayJumpLabels::Maker labels) {
    overlays.factories.edges = [tabs = std::move(tabs)](Overlays& o) -> std::unique_ptr<EdgeTabsChild> {
        return std::make_unique<OverlayEdgeTabs>(o, tabs);
    };
    overlays.factories.jump = [labels = std::move(labels)](Overlays& o) -> std::unique_ptr<JumpLabelsChild> {
        return std::make_unique<OverlayJumpLabels>(o, labels);
    };
}

} // namespace varandel
