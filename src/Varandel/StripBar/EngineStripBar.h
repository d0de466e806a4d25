#pragma once

#include "Varandel/StripBar/StripBarPorts.h"

#include <functional>
#include <memory>

namespace varandel {
class WindowManager;
}

namespace varandel::stripbar {

// The window manager as the strip bar sees it: a thin pass-through to the engine. It does not keep
// the manager alive; the host hands it out only while the manager exists, for the length of one
// call, so the frame-by-frame work of the tab bars allocates nothing.
class EngineStripBarManager final : public StripBarManager {
  public:
    explicit EngineStripBarManager(WindowManager* manager) : manager_(manager) {}
    WindowManager* target() const { return manager_; }

    bool running() const override;
    const Config& config() const override;
    const std::map<StripKey, Strip>& strips() const override;
    const PointsByWindow& minWidths() const override;
    double gap() const override;
    std::optional<BarWindowInfo> window(WindowID id) const override;
    const std::vector<Display>& displays() const override;
    std::optional<Display> display(const std::string& uuid) const override;
    std::vector<StripKey> activeKeys() const override;
    bool isActive(const StripKey& key) const override;
    std::vector<StripKey> levels(const StripKey& key) const override;
    std::vector<TabBarInfo> tabBars() const override;
    std::optional<Rect> shownFrame(WindowID id) const override;

    void overlayClosed() override;
    void resetChord() override;
    void focusColumnIn(int column, const StripKey& key) override;
    void focusWindowIn(WindowID id, const StripKey& key) override;
    void drop(WindowID id, const DropTarget& target, const StripKey& key) override;
    void moveColumnHolding(WindowID id, int by, const StripKey& key) override;
    void goToStrip(int by) override;
    void goToStripAt(int index, const StripKey& on) override;
    void sendToStripBy(WindowID id, int by) override;
    void selectTab(const StripKey& key, int column, int index) override;

  private:
    WindowManager* manager_;
};

// A host over the engine's window manager, held weakly; what the overlay controller knows besides
// (swipes, the Overview, app icons) comes in through functions that answer "no" until set.
class EngineStripBarHost final : public StripBarHost {
  public:
    void setManager(std::weak_ptr<WindowManager> manager) { manager_ = std::move(manager); }

    std::function<bool()> isSwipeTracking;
    std::function<bool()> isOverviewOpen;
    std::function<IconRef(ProcessID)> iconFor;

    std::shared_ptr<StripBarManager> manager() const override;
    bool swipeTracking() const override { return isSwipeTracking && isSwipeTracking(); }
    bool overviewOpen() const override { return isOverviewOpen && isOverviewOpen(); }
    IconRef icon(ProcessID pid) const override { return iconFor ? iconFor(pid) : nullptr; }

  private:
    std::weak_ptr<WindowManager> manager_;
    mutable std::shared_ptr<EngineStripBarManager> current_;
};

} // namespace varandel::stripbar
