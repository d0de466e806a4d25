#pragma once

#include "Varandel/StripBar/StripBarPorts.h"

#include <memory>
#include <optional>
#include <vector>

namespace varandel::stripbar {

// The tab bars over tabbed columns: one bar of equal tabs just above each tabbed column's active
// window, following the window as it moves. The window manager says which columns are tabbed; this
// only draws them from a pool of windows that grows and never shrinks. Main thread only.
class TabBars : public std::enable_shared_from_this<TabBars> {
  public:
    static constexpr double height = 22;
    // The bar's top lies this far above the window's top, leaving 4 points between them.
    static constexpr double lift = 26;
    // A window showing less than this much width on every display is parked: no tab bar.
    static constexpr double minimumShownWidth = 40;

    static std::shared_ptr<TabBars> create(std::shared_ptr<StripBarHost> host,
                                           std::shared_ptr<StripBarWindows> windows);

    void refresh();
    void layout();
    void hide();

    // Where the bar over a window shown at this frame goes, or none when the window shows no more
    // than a sliver of itself on any display.
    static std::optional<Rect> barFrame(const Rect& shown, const std::vector<Display>& displays);

    const std::vector<TabBarInfo>& tabs() const { return tabs_; }
    int poolSize() const { return static_cast<int>(pool_.size()); }
    TabBarWindow& window(int index) { return *pool_.at(index); }

  private:
    TabBars(std::shared_ptr<StripBarHost> host, std::shared_ptr<StripBarWindows> windows)
        : host_(std::move(host)), windows_(std::move(windows)) {}

    void select(const TabBarInfo& tab, int index);

    std::shared_ptr<StripBarHost> host_;
    std::shared_ptr<StripBarWindows> windows_;
    std::vector<std::unique_ptr<TabBarWindow>> pool_;
    std::vector<TabBarInfo> tabs_;
};

} // namespace varandel::stripbar
