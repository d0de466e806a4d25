#pragma once

#include "Varandel/Overlays/EdgeTabs.h"
#include "Varandel/Overlays/JumpLabels.h"
#include "Varandel/Overlays/Overlays.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varandel {

// The edge tabs as the overlay controller's child. The child is the tabs' host: it answers their
// questions from the controller (the engine it holds weakly, whether the Overview is open), so the
// tabs, like every child, never keep the engine alive.
class OverlayEdgeTabs final : public EdgeTabsChild, public EdgeTabsHost {
  public:
    using Maker = std::function<std::shared_ptr<EdgeTabs>(EdgeTabsHost&)>;
    // The controller outlives its children.
    OverlayEdgeTabs(Overlays& overlays, const Maker& make);

    std::shared_ptr<WindowManager> manager() const override { return overlays_.manager.lock(); }
    bool overviewOpen() const override { return overlays_.overviewOpen(); }

    void spaceChanged() override { tabs_->spaceChanged(); }
    void refresh() override { tabs_->refresh(); }
    void hide() override { tabs_->hide(); }
    std::vector<std::string> report() const override { return tabs_->report(); }

    EdgeTabs& tabs() const { return *tabs_; }

  private:
    Overlays& overlays_;
    std::shared_ptr<EdgeTabs> tabs_;
};

// The jump labels as the overlay controller's child, and their host.
class OverlayJumpLabels final : public JumpLabelsChild, public JumpLabelsHost {
  public:
    using Maker = std::function<std::shared_ptr<JumpLabels>(JumpLabelsHost&)>;
    OverlayJumpLabels(Overlays& overlays, const Maker& make);

    std::shared_ptr<WindowManager> manager() const override { return overlays_.manager.lock(); }

    bool isOpen() const override { return labels_->isOpen(); }
    void show(const std::vector<JumpLabel>& labels) override { labels_->show(labels); }
    void close() override { labels_->close(); }
    std::string report() const override { return labels_->report(); }

    JumpLabels& labels() const { return *labels_; }

  private:
    Overlays& overlays_;
    std::shared_ptr<JumpLabels> labels_;
};

// Sets the controller's factories so that its edge tabs and jump labels are made by these makers
// on first use. Call before either child is first used.
void useEdgeChildren(Overlays& overlays, OverlayEdgeTabs::Maker tabs, OverlayJumpLabels::Maker labels);

} // namespace varandel
