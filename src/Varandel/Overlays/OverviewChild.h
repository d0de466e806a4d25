#pragma once

#include "Varandel/Overlays/AppIcons.h"
#include "Varandel/Overlays/OverlayChildren.h"
#include "Varandel/Overlays/Overlays.h"
#include "Varandel/Overview/OverviewController.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace varandel {

// Escape claims that go to whichever hot-key registry is connected. Until one is, claims are kept
// here only: the panel holds the keyboard while open and hears Escape itself. Connecting a registry
// while a claim stands hands the claim over; disconnecting releases it there.
class ForwardingClaims final : public overview::HotkeyClaims {
  public:
    void connect(std::shared_ptr<overview::HotkeyClaims> registry);
    const std::shared_ptr<overview::HotkeyClaims>& registry() const { return registry_; }
    // The combinations claimed now, as key code and modifiers.
    std::vector<brevant::KeyCombo> claimed() const;

    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override;
    void release(const brevant::KeyCombo& combo) override;

  private:
    using Key = std::pair<std::uint32_t, std::uint32_t>;
    std::shared_ptr<overview::HotkeyClaims> registry_;
    std::map<Key, std::function<void()>> claims_;
};

// The Overview as the overlay controller's child: the presenter's requests go to the Overview's own
// controller, and the Overview reaches the window manager, the edge tabs, the timeline and the jump
// labels through the overlay controller that made it. Lives as long as that controller.
class OverviewChild final : public OverviewController, public overview::OverviewHostLink {
  public:
    OverviewChild(Overlays& host, overview::OverviewServices services);
    ~OverviewChild() override;
    OverviewChild(const OverviewChild&) = delete;
    OverviewChild& operator=(const OverviewChild&) = delete;

    overview::OverviewController& controller() { return *overview_; }
    const overview::OverviewController& controller() const { return *overview_; }
    ForwardingClaims& claims() { return claims_; }

    // ---- the overlay controller's side ----
    bool hasPanel() const override;
    void show(const StripKey& key) override;
    void close(std::optional<WindowID> choosing) override;
    void refresh() override;
    std::string debugDescription() const override;

    // ---- the Overview's side ----
    std::shared_ptr<WindowManager> manager() const override;
    void refreshEdgeTabs() override;
    void closeTimeline() override;
    void closeJumpLabels() override;

  private:
    Overlays& host_;
    // Declared before the controller, which holds both for its whole life.
    ForwardingClaims claims_;
    std::shared_ptr<overview::OverviewController> overview_;
};

// Connects the Overview's Escape claims to a hot-key registry (none disconnects). False when the
// overlay controller's Overview is a hidden stand-in, which claims nothing.
bool connectOverviewClaims(Overlays& overlays, std::shared_ptr<overview::HotkeyClaims> registry);

// A registry reached through two functions, for the app's global hot keys.
std::shared_ptr<overview::HotkeyClaims>
claimsThrough(std::function<void(const brevant::KeyCombo&, std::function<void()>)> claim,
              std::function<void(const brevant::KeyCombo&)> release);

// The process's global hot-key registry (`brevant::Hotkeys::shared()`) as the Overview's claims.
std::shared_ptr<overview::HotkeyClaims> globalHotkeyClaims();

// App icons as the Overview draws them: the shared icon of the app, converted once and handed out
// as the same picture for as long as the app keeps that icon, so cards of one app compare equal.
// Main thread only.
class OverviewIcons {
  public:
    explicit OverviewIcons(AppIcons& icons) : icons_(icons) {}
    overview::OverviewImage icon(ProcessID pid);
    std::size_t held() const { return made_.size(); }

  private:
    struct Made {
        std::weak_ptr<const IconImage> source;
        overview::OverviewImage image;
    };
    AppIcons& icons_;
    std::map<ProcessID, Made> made_;
};

// An app icon as a picture of the same pixels, one point per pixel; none for an empty or
// inconsistent icon.
overview::OverviewImage overviewImage(const IconImage& icon);

} // namespace varandel
