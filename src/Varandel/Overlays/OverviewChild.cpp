/*
 * Joins the Overview's own controller to the overlay layer in both directions: the presenter's
 * requests go down to it, and its needs come back through the host to the manager, edge tabs,
 * timeline and jump labels. Key claims pass through ForwardingClaims, which records them so that a
 * registry can be connected, swapped or removed while they stand. App icons become pictures
 * through a cache that compares the identity of the source icon.
 */
#include "Varandel/Overlays/OverviewChild.h"

#include "Brevant/Hotkeys.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

// ---- ForwardingClaims ----

void ForwardingClaims::connect(std::shared_ptr<overview::HotkeyClaims> registry) {
    // Without this, reconnecting the same registry would release and renew each standing claim for
    // nothing.
    if (registry == registry_) return;
    auto previous = std::exchange(registry_, std::move(registry));
    // Each combination is released in the old registry before it is claimed in the new one, so the
    // two do not hold it together. With a null registry only the releases happen and the claims
    // stay recorded here.
    for (const auto& [key, action] : claims_) {
        const brevant::KeyCombo combo{static_cast<int>(key.first), key.second};
        if (previous) previous->release(combo);
        if (registry_) registry_->claim(combo, action);
    }
}

std::vector<brevant::KeyCombo> ForwardingClaims::claimed() const {
    std::vector<brevant::KeyCombo> out;
    for (const auto& item : claims_)
        out.push_back(brevant::KeyCombo{static_cast<int>(item.first.first), item.first.second});
    return out;
}

void ForwardingClaims::claim(const brevant::KeyCombo& combo, std::function<void()> action) {
    // The action is copied because the original is moved on to the registry below; the copy is
    // what connect hands to a later registry. Claiming the same combination again replaces the
    // stored action.
    claims_[{combo.keyCode, combo.modifiers}] = action;
    if (registry_) registry_->claim(combo, std::move(action));
}

void ForwardingClaims::release(const brevant::KeyCombo& combo) {
    claims_.erase({combo.keyCode, combo.modifiers});
    if (registry_) registry_->release(combo);
}

namespace {

// Adapts two plain functions to the claims interface; an empty function makes its call do nothing.
class FunctionClaims final : public overview::HotkeyClaims {
  public:
    FunctionClaims(std::function<void(const brevant::KeyCombo&, std::function<void()>)> claim,
                   std::function<void(const brevant::KeyCombo&)> release)
        : claim_(std::move(claim)), release_(std::move(release)) {}
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override {
        if (claim_) claim_(combo, std::move(action));
    }
    void release(const brevant::KeyCombo& combo) override {
        if (release_) release_(combo);
    }

  private:
    std::function<void(const brevant::KeyCombo&, std::function<void()>)> claim_;
    std::function<void(const brevant::KeyCombo&)> release_;
};

} // namespace

std::shared_ptr<overview::HotkeyClaims>
claimsThrough(std::function<void(const brevant::KeyCombo&, std::function<void()>)> claim,
              std::function<void(const brevant::KeyCombo&)> release) {
    return std::make_shared<FunctionClaims>(std::move(claim), std::move(release));
}

std::shared_ptr<overview::HotkeyClaims> globalHotkeyClaims() {
    return claimsThrough(
        [](const brevant::KeyCombo& combo, std::function<void()> action) {
            // The shared registry is looked up on each call, so creating this adapter does not
            // touch it.
            brevant::Hotkeys::shared().claim(combo, std::move(action));
        },
        [](const brevant::KeyCombo& combo) { brevant::Hotkeys::shared().release(combo); });
}

// ---- OverviewChild ----

OverviewChild::OverviewChild(Overlays& host, overview::OverviewServices services)
    : host_(host), overview_(overview::OverviewController::create(*this, claims_, std::move(services))) {}

OverviewChild::~OverviewChild() {
    // A claim still standing in a registry would run into a controller that is gone.
    claims_.connect(nullptr);
}

bool OverviewChild::hasPanel() const {
    return overview_->isOpen();
}

void OverviewChild::show(const StripKey& key) {
    overview_->show(key);
}

void OverviewChild::close(std::optional<WindowID> choosing) {
    overview_->close(choosing);
}

void OverviewChild::refresh() {
    overview_->refresh();
}

std::string OverviewChild::debugDescription() const {
    return overview_->debugDescription();
}

std::shared_ptr<WindowManager> OverviewChild::manager() const {
    return host_.manager.lock();
}

void OverviewChild::refreshEdgeTabs() {
    host_.edges().refresh();
}

void OverviewChild::closeTimeline() {
    host_.indicator().closeTimeline();
}

void OverviewChild::closeJumpLabels() {
    host_.jump().close();
}

bool connectOverviewClaims(Overlays& overlays, std::shared_ptr<overview::HotkeyClaims> registry) {
    auto* child = dynamic_cast<OverviewChild*>(&overlays.overview());
    if (!child) return false;
    child->claims().connect(std::move(registry));
    return true;
}

// ---- icons ----

overview::OverviewImage overviewImage(const IconImage& icon) {
    // Checked before the casts below, because a negative size would turn into a huge unsigned
    // number.
    if (icon.width <= 0 || icon.height <= 0) return nullptr;
    // Multiplied as size_t, since a product such as 50000 × 50000 does not fit a 32-bit int.
    const auto count = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
    // An icon whose pixels do not fill its size is not drawn rather than read past its end.
    if (icon.argb.size() != count) return nullptr;
    auto image = std::make_shared<PreviewImage>();
    image->pixelWidth = icon.width;
    image->pixelHeight = icon.height;
    image->points = Size{static_cast<double>(icon.width), static_cast<double>(icon.height)};
    image->pixels = icon.argb;
    return image;
}

overview::OverviewImage OverviewIcons::icon(ProcessID pid) {
    // Pictures of apps whose icons are gone (the apps ended) go with them.
    std::erase_if(made_, [](const auto& item) { return item.second.source.expired(); });
    auto source = icons_.icon(pid);
    if (!source) {
        made_.erase(pid);
        return nullptr;
    }
    auto it = made_.find(pid);
    // The process ID alone is not enough, because an app's icon can be replaced while it runs.
    // Locking the weak pointer also means that a new icon cannot be mistaken for a destroyed one
    // that had the same address.
    if (it != made_.end() && it->second.source.lock() == source) return it->second.image;
    auto image = overviewImage(*source);
    // An icon that could not be converted is stored as a null picture, so it is not tried again
    // while the same source lives.
    made_[pid] = Made{source, image};
    return image;
}

} // namespace varandel
