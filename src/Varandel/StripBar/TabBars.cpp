/*
 * Keeps one pooled bar window for each tabbed column: pool entry i shows tab entry i. A refresh
 * takes the manager's current list, grows the pool to match, fills in titles and click handlers,
 * and ends by running the layout. The layout works from that stored list and only places, shows or
 * hides bars, so it can run alone when windows move. Hiding empties the list, which leaves the
 * layout nothing to show until the next refresh.
 */
#include "Varandel/StripBar/TabBars.h"

#include <algorithm>

namespace varandel::stripbar {

std::shared_ptr<TabBars> TabBars::create(std::shared_ptr<StripBarHost> host,
                                         std::shared_ptr<StripBarWindows> windows) {
    // The constructor is private, so make_shared could not reach it. The object must be owned by a
    // shared_ptr, because refresh relies on weak_from_this.
    return std::shared_ptr<TabBars>(new TabBars(std::move(host), std::move(windows)));
}

void TabBars::refresh() {
    auto manager = host_->manager();
    if (!manager) return;
    tabs_ = manager->tabBars();
    while (pool_.size() < tabs_.size())
        pool_.push_back(windows_->makeTabBar());
    std::weak_ptr<TabBars> weak = weak_from_this();
    for (std::size_t i = 0; i < pool_.size(); ++i) {
        auto& window = *pool_[i];
        // Windows left over from a longer list stay pooled but hidden: with 3 pooled and 1 tab
        // entry, windows 1 and 2 go out.
        if (i >= tabs_.size()) {
            window.orderOut();
            continue;
        }
        const auto tab = tabs_[i];
        window.setTabs(tab.titles, tab.active);
        // The handler copies the entry as drawn, and holds this object weakly because the object
        // owns the window that holds the handler.
        window.setOnSelect([weak, tab](int index) {
            if (auto self = weak.lock()) self->select(tab, index);
        });
    }
    layout();
}

// A click acts on the window whose tab was drawn, and only while that window is still in the same
// column: between a refresh and the click the column may have changed, and a bare index would then
// pick some other window.
void TabBars::select(const TabBarInfo& tab, int index) {
    if (index < 0 || index >= static_cast<int>(tab.ids.size())) return;
    auto manager = host_->manager();
    if (!manager) return;
    const WindowID id = tab.ids[index];
    const auto& strips = manager->strips();
    auto it = strips.find(tab.key);
    if (it == strips.end() || tab.column < 0 || tab.column >= it->second.count()) return;
    const auto& windows = it->second.columns[tab.column].windows;
    auto row = std::find(windows.begin(), windows.end(), id);
    if (row == windows.end()) return;
    // The row is where the window stands now, not the clicked index: with ids {7, 9} drawn and the
    // column now {9, 7}, a click on tab 1 selects row 0.
    manager->selectTab(tab.key, tab.column, static_cast<int>(row - windows.begin()));
}

std::optional<Rect> TabBars::barFrame(const Rect& shown, const std::vector<Display>& displays) {
    if (!shown.isFinite()) return std::nullopt;
    bool onDisplay = false;
    // Each display is tested by itself and the limit is strict: exactly 40 points, or 30 on each
    // of two displays, gives no bar.
    for (const auto& display : displays)
        if (display.frame.intersection(shown).width() > minimumShownWidth) onDisplay = true;
    if (!onDisplay) return std::nullopt;
    return Rect{shown.minX(), shown.minY() - lift, shown.width(), height};
}

void TabBars::layout() {
    auto manager = host_->manager();
    if (!manager) return;
    const auto& displays = manager->displays();
    for (std::size_t i = 0; i < tabs_.size() && i < pool_.size(); ++i) {
        const auto& tab = tabs_[i];
        auto& window = *pool_[i];
        std::optional<Rect> frame;
        if (tab.active >= 0 && tab.active < static_cast<int>(tab.ids.size()))
            if (auto shown = manager->shownFrame(tab.ids[tab.active])) frame = barFrame(*shown, displays);
        if (!frame) {
            window.orderOut();
            continue;
        }
        if (window.frame() != *frame) window.setFrame(*frame, false);
        if (!window.isVisible()) window.orderFront();
    }
}

void TabBars::hide() {
    for (auto& window : pool_)
        window->orderOut();
    tabs_.clear();
}

} // namespace varandel::stripbar
