/*
 * Passes the presenter's calls on to three overlays and decides when each comes into being. Calls
 * that show something go through the accessors, which build the overlay on first use from the
 * shared services. Calls that hide, close or query test the stored pointer instead, and do nothing
 * or answer false or empty when it is not set. Both paths use the same pointers, so an overlay
 * once made is kept and reused.
 */
#include "Varandel/StripBar/StripBarOverlays.h"

namespace varandel::stripbar {

StripBarOverlays::StripBarOverlays(Services services) : services_(std::move(services)) {}

StripOverlay& StripBarOverlays::indicator() {
    if (!indicator_)
        indicator_ = StripOverlay::create({services_.host, services_.windows, services_.scheduler,
                                           services_.hotkeys, services_.pointer, services_.appearance});
    return *indicator_;
}

TabBars& StripBarOverlays::tabBars() {
    if (!tabBars_) tabBars_ = TabBars::create(services_.host, services_.windows);
    return *tabBars_;
}

StripLevels& StripBarOverlays::levels() {
    if (!levels_)
        levels_ =
            StripLevels::create(services_.host, services_.windows, services_.scheduler, services_.measure);
    return *levels_;
}

void StripBarOverlays::refresh() {
    auto manager = services_.host->manager();
    if (!manager || !manager->running()) {
        hideAll();
        return;
    }
    tabBars().refresh();
    indicator().refresh();
    // Unlike the two above, the levels display is not made for a refresh: until something has
    // asked for it, it has nothing to bring up to date.
    if (levels_) levels_->refresh();
}

void StripBarOverlays::followFrames() {
    if (tabBars_) tabBars_->layout();
}

void StripBarOverlays::hideAll() {
    if (indicator_) indicator_->hideAll();
    if (levels_) levels_->hideAll();
    if (tabBars_) tabBars_->hide();
}

void StripBarOverlays::showStrip(const StripKey& key, bool hold) {
    indicator().show(key, hold);
}

void StripBarOverlays::showLevels(const StripKey& key, const std::optional<std::string>& note) {
    levels().show(key, note);
    indicator().timelineFollows(key);
}

void StripBarOverlays::clickedElsewhere() {
    if (indicator_) indicator_->clickedElsewhere();
}

bool StripBarOverlays::timelineOpen() const {
    return indicator_ && indicator_->timelineOpen();
}
bool StripBarOverlays::timelinePinned() const {
    return indicator_ && indicator_->timelinePinned();
}

void StripBarOverlays::beginTimelinePeek(const StripKey& key) {
    indicator().beginTimelinePeek(key);
}

void StripBarOverlays::endTimelinePeek(bool pin) {
    if (indicator_) indicator_->endPeek(pin);
}

void StripBarOverlays::closeTimeline() {
    if (indicator_) indicator_->closeTimeline();
}

// Works before any indicator exists, because the calculation is static. With the manager gone a
// null pointer is passed on; otherwise the local shared pointer keeps the manager alive for the
// length of the call.
double StripBarOverlays::reservedHeight(int columns, const Display& display) const {
    auto manager = services_.host->manager();
    return StripOverlay::reservedHeight(manager.get(), columns, display);
}

std::map<std::string, std::string> StripBarOverlays::debugLines() const {
    return indicator_ ? indicator_->debugLines() : std::map<std::string, std::string>{};
}

} // namespace varandel::stripbar
