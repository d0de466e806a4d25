/*
 * Joins the strip bar's classes to the overlays' controller. useStripBarChildren installs
 * factories that wrap each strip-bar object in a thin child forwarding the controller's calls; the
 * lambdas keep one host and one set of parts alive for all three. Key claims pass through a weakly
 * held stack, and app icons are converted to the bar's picture type and cached by process.
 */
#include "Varandel/Overlays/StripBarChildren.h"

#include "Varandel/StripBar/StripBarModel.h"
#include "VarandelEngine/ScrollController.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

void StackedClaims::claim(const brevant::KeyCombo& combo, std::function<void()> action) {
    // When the stack is already gone, nothing is claimed and the action is dropped without
    // running.
    if (auto stack = stack_.lock()) stack->claim(combo, claimant_, std::move(action));
}

void StackedClaims::release(const brevant::KeyCombo& combo) {
    if (auto stack = stack_.lock()) stack->release(combo, claimant_);
}

StripOverlay::Timeline StripIndicatorChild::timeline() const {
    switch (overlay_->timeline()) {
    case stripbar::StripOverlay::TimelineMode::peek:
        return Timeline::peeking;
    case stripbar::StripOverlay::TimelineMode::pinned:
        return Timeline::pinned;
    case stripbar::StripOverlay::TimelineMode::off:
        break;
    }
    // Reached for off and for a value outside the three cases, so every path returns a defined
    // result.
    return Timeline::off;
}

std::shared_ptr<stripbar::EngineStripBarHost> useStripBarChildren(Overlays& overlays, StripBarParts parts) {
    auto host = std::make_shared<stripbar::EngineStripBarHost>();
    // The controller outlives its children and the host: both reach it by reference.
    host->isOverviewOpen = [&overlays] { return overlays.overviewOpen(); };
    host->isSwipeTracking = [&overlays] {
        auto manager = overlays.manager.lock();
        return manager && manager->scroll().key.has_value();
    };
    // Copied before the next statement moves parts away; afterwards this would read a moved-from
    // function.
    host->iconFor = parts.icons;
    auto shared = std::make_shared<StripBarParts>(std::move(parts));
    overlays.factories.indicator = [host, shared](Overlays& o) -> std::unique_ptr<StripOverlay> {
        // Runs when the child is made, so the host gets the manager the controller holds then, not
        // the one at setup.
        host->setManager(o.manager);
        std::shared_ptr<stripbar::HotkeyClaims> claims =
            std::make_shared<StackedClaims>(o.keyClaims, "timeline");
        return std::make_unique<StripIndicatorChild>(stripbar::StripOverlay::create(
            {host, shared->windows, shared->scheduler, claims, shared->pointer, shared->appearance}));
    };
    overlays.factories.tabBars = [host, shared](Overlays& o) -> std::unique_ptr<TabBars> {
        host->setManager(o.manager);
        return std::make_unique<TabBarsChild>(stripbar::TabBars::create(host, shared->windows));
    };
    overlays.factories.levels = [host, shared](Overlays& o) -> std::unique_ptr<StripLevels> {
        host->setManager(o.manager);
        return std::make_unique<StripLevelsChild>(
            stripbar::StripLevels::create(host, shared->windows, shared->scheduler, shared->measure));
    };
    overlays.barReserve = [](const Config& config, int columns, const Display& display) {
        return stripbar::StripOverlay::reservedHeight(config, columns, display);
    };
    return host;
}

stripbar::IconRef StripBarIcons::icon(ProcessID pid) {
    // Pictures of apps whose icons are gone (the apps ended) go with them.
    std::erase_if(made_, [](const auto& item) { return item.second.source.expired(); });
    auto source = icons_.icon(pid);
    // The pixel count has to equal width times height, so a 3 by 2 icon needs 6 values. A rejected
    // icon also loses its cached entry.
    if (!source || source->width <= 0 || source->height <= 0 ||
        source->argb.size() != std::size_t(source->width) * std::size_t(source->height)) {
        made_.erase(pid);
        return nullptr;
    }
    auto it = made_.find(pid);
    // Compared by object, not by pixels: a new source object is converted again even if it looks
    // the same.
    if (it != made_.end() && it->second.source.lock() == source) return it->second.image;
    auto image = std::make_shared<stripbar::IconImage>();
    image->width = source->width;
    image->height = source->height;
    image->argb = source->argb;
    // The source is held weakly, so the cache does not keep an ended app's icon alive.
    made_[pid] = Made{source, image};
    return image;
}

} // namespace varandel
