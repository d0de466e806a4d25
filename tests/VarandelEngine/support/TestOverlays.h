#pragma once

#include "VarandelEngine/Platform/OverlayPresenter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// One call the engine made to the overlays, with whatever it passed.
struct OverlayCall {
    std::string name; // the requirement's name: "refresh", "showStrip", "showLevels", …
    std::optional<StripKey> key = std::nullopt;
    std::optional<bool> flag = std::nullopt; // hold, pin
    std::optional<std::string> note = std::nullopt;
    std::optional<Rect> frame = std::nullopt;
    std::optional<WindowID> window = std::nullopt;
    std::vector<JumpLabel> labels = {};
};

// An overlay presenter that records every call and keeps the open/closed state the engine asks
// about, closing transient overlays the way the real ones do (a click closes a pinned timeline
// and jump labels; hideAll closes everything). reservedHeight is a query and is not recorded; by
// default nothing is reserved.
class TestOverlays : public OverlayPresenter {
  public:
    using OverlayPresenter::showLevels;

    // ---- OverlayPresenter ----
    void refresh() override { record({"refresh"}); }
    void followFrames() override { record({"followFrames"}); }
    void spaceChanged() override { record({"spaceChanged"}); }
    void hideAll() override;
    void showStrip(const StripKey& key, bool hold) override;
    void showLevels(const StripKey& key, const std::optional<std::string>& note) override;
    void showDropIndicator(const std::optional<Rect>& frame, std::optional<WindowID> below) override;
    void clickedElsewhere() override;
    bool timelineOpen() const override { return timelineOpen_; }
    bool timelinePinned() const override { return timelinePinned_; }
    void beginTimelinePeek(const StripKey& key) override;
    void endTimelinePeek(bool pin) override;
    void closeTimeline() override;
    double reservedHeight(int columns, const Display& display) const override;
    bool overviewOpen() const override { return overviewOpen_; }
    void showOverview(const StripKey& key) override;
    void closeOverview() override;
    bool jumpLabelsOpen() const override { return jumpLabelsOpen_; }
    void showJumpLabels(const std::vector<JumpLabel>& labels) override;
    void closeJumpLabels() override;

    // ---- Test controls ----
    void setReservedHeight(double points) {
        reserve_ = [points](int, const Display&) { return points; };
    }
    void setReservedHeight(std::function<double(int columns, const Display&)> rule) {
        reserve_ = std::move(rule);
    }

    // ---- What the engine asked ----
    const std::vector<OverlayCall>& calls() const { return calls_; }
    std::vector<std::string> names() const;
    // Calls by name; followFrames and refresh can be many.
    int count(const std::string& name) const;
    std::optional<OverlayCall> last(const std::string& name) const;
    // The drop preview shown now (none when hidden).
    std::optional<Rect> dropIndicator() const { return dropIndicator_; }
    const std::vector<JumpLabel>& jumpLabels() const { return labels_; }
    int reservedHeightQueries() const { return reservedQueries_; }
    void clear() { calls_.clear(); }

  private:
    void record(OverlayCall call) { calls_.push_back(std::move(call)); }

    std::vector<OverlayCall> calls_;
    std::function<double(int, const Display&)> reserve_;
    std::optional<Rect> dropIndicator_;
    std::vector<JumpLabel> labels_;
    bool timelineOpen_ = false;
    bool timelinePinned_ = false;
    bool overviewOpen_ = false;
    bool jumpLabelsOpen_ = false;
    mutable int reservedQueries_ = 0;
};

} // namespace varandel
