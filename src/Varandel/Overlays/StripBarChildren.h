#pragma once

#include "Varandel/Overlays/AppIcons.h"
#include "Varandel/Overlays/KeyClaimStack.h"
#include "Varandel/Overlays/OverlayChildren.h"
#include "Varandel/Overlays/Overlays.h"
#include "Varandel/StripBar/EngineStripBar.h"
#include "Varandel/StripBar/StripBarPorts.h"
#include "Varandel/StripBar/StripLevels.h"
#include "Varandel/StripBar/StripOverlay.h"
#include "Varandel/StripBar/TabBars.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace varandel {

// The pinned timeline's Escape, claimed on the overlays' shared claim stack under one claimant, so
// that another overlay's release never takes the key from the timeline (nor the other way round).
class StackedClaims final : public stripbar::HotkeyClaims {
  public:
    StackedClaims(std::weak_ptr<KeyClaimStack> stack, std::string claimant)
        : stack_(std::move(stack)), claimant_(std::move(claimant)) {}
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override;
    void release(const brevant::KeyCombo& combo) override;

  private:
    std::weak_ptr<KeyClaimStack> stack_;
    std::string claimant_;
};

// The strip indicator and timeline as the controller calls them.
class StripIndicatorChild final : public StripOverlay {
  public:
    explicit StripIndicatorChild(std::shared_ptr<stripbar::StripOverlay> overlay)
        : overlay_(std::move(overlay)) {}
    stripbar::StripOverlay& overlay() { return *overlay_; }

    void show(const StripKey& key, bool hold) override { overlay_->show(key, hold); }
    void refresh() override { overlay_->refresh(); }
    void hideAll() override { overlay_->hideAll(); }
    void timelineFollows(const StripKey& key) override { overlay_->timelineFollows(key); }
    Timeline timeline() const override;
    void beginPeek(const StripKey& key) override { overlay_->beginTimelinePeek(key); }
    void endPeek(bool pin) override { overlay_->endPeek(pin); }
    void closeTimeline() override { overlay_->closeTimeline(); }
    std::map<std::string, std::string> report() const override { return overlay_->debugLines(); }

  private:
    std::shared_ptr<stripbar::StripOverlay> overlay_;
};

class TabBarsChild final : public TabBars {
  public:
    explicit TabBarsChild(std::shared_ptr<stripbar::TabBars> bars) : bars_(std::move(bars)) {}
    stripbar::TabBars& bars() { return *bars_; }
    void refresh() override { bars_->refresh(); }
    void layout() override { bars_->layout(); }
    void hide() override { bars_->hide(); }

  private:
    std::shared_ptr<stripbar::TabBars> bars_;
};

class StripLevelsChild final : public StripLevels {
  public:
    explicit StripLevelsChild(std::shared_ptr<stripbar::StripLevels> levels) : levels_(std::move(levels)) {}
    stripbar::StripLevels& levels() { return *levels_; }
    void show(const StripKey& key, const std::optional<std::string>& note) override {
        levels_->show(key, note);
    }
    void hideAll() override { levels_->hideAll(); }
    void refresh() override { levels_->refresh(); }

  private:
    std::shared_ptr<stripbar::StripLevels> levels_;
};

// What the strip bar is drawn with; the toolkit side supplies it.
struct StripBarParts {
    std::shared_ptr<stripbar::StripBarWindows> windows;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<stripbar::PointerState> pointer;
    std::shared_ptr<const AppearancePreferences> appearance;
    std::shared_ptr<const stripbar::TextMeasure> measure;
    // The running app's icon; none leaves the bar's tiles without icons.
    std::function<stripbar::IconRef(ProcessID)> icons;
};

// Plugs the strip bar into the controller: the indicator and timeline, the tab bars and the levels
// display are made from these parts on first use, over a host that reaches the controller's
// manager (read when each is made), and the height an always-shown bar reserves comes from the
// bar's own measure. The timeline's Escape goes on the controller's key claims as "timeline".
// Returns the host, shared by the three.
std::shared_ptr<stripbar::EngineStripBarHost> useStripBarChildren(Overlays& overlays, StripBarParts parts);

// The bar's measure in the controller's terms.
std::optional<StripBarMetrics> stripBarMetrics(const StripBarQuery& query);

// The app icons as the strip bar carries them: converted once per icon the shared icons hand out,
// and handed out as the same picture for as long as the app keeps that icon. Main thread only.
class StripBarIcons {
  public:
    explicit StripBarIcons(AppIcons& icons) : icons_(icons) {}
    stripbar::IconRef icon(ProcessID pid);

  private:
    struct Made {
        std::weak_ptr<const IconImage> source;
        stripbar::IconRef image;
    };
    AppIcons& icons_;
    std::map<ProcessID, Made> made_;
};

} // namespace varandel
