#pragma once

#include "VarandelEngine/Platform/OverlayPresenter.h"

namespace varandel {

// An overlay presenter that draws nothing: no overlay is ever open and no height is reserved, so
// the engine lays strips out over the whole visible frame. The app uses it until it has an overlay
// layer; benchmarks use it to measure the engine alone.
class QuietOverlays final : public OverlayPresenter {
  public:
    void refresh() override {}
    void followFrames() override {}
    void spaceChanged() override {}
    void hideAll() override {}
    void showStrip(const StripKey&, bool) override {}
    void showLevels(const StripKey&, const std::optional<std::string>&) override {}
    void showDropIndicator(const std::optional<Rect>&, std::optional<WindowID>) override {}
    void clickedElsewhere() override {}

    bool timelineOpen() const override { return false; }
    bool timelinePinned() const override { return false; }
    void beginTimelinePeek(const StripKey&) override {}
    void endTimelinePeek(bool) override {}
    void closeTimeline() override {}

    double reservedHeight(int, const Display&) const override { return 0; }

    bool overviewOpen() const override { return false; }
    void showOverview(const StripKey&) override {}
    void closeOverview() override {}

    bool jumpLabelsOpen() const override { return false; }
    void showJumpLabels(const std::vector<JumpLabel>&) override {}
    void closeJumpLabels() override {}
};

} // namespace varandel
