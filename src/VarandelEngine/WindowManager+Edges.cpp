// Edge tabs: for each shown strip, a tab at the display edge where columns are scrolled wholly out
// of view, naming the hidden window nearest the view and how many columns hide there.
#include "VarandelEngine/WindowManager.h"

namespace varandel {

namespace {

// A column must lie this far past the view's edge before a tab counts it, so a sliver left by
// rounding does not raise a tab.
constexpr double outOfViewSlack = 2;

} // namespace

std::vector<WindowManager::EdgeTab> WindowManager::edgeTabs() const {
    if (!running || !config.edgeTabs) return {};
    std::vector<EdgeTab> tabs;
    // The gap the layout gives the columns (bounded by the smallest display), so a tab counts the
    // columns the layout actually put out of view.
    const double gap = layoutConfig().gap;
    for (const StripKey& key : activeKeys()) {
        auto found = strips.find(key);
        if (found == strips.end() || found->second.isEmpty()) continue;
        const Strip& strip = found->second;
        const auto d = display(key.display);
        if (!d) continue;
        const Rect area = viewport(*d, static_cast<int>(strip.columns.size()));
        const auto spans = Layout::spans(strip, area.width(), gap, minWidths);
        const double s = strip.scroll;

        int leftCount = 0, rightCount = 0;
        std::optional<int> nearestLeft, nearestRight;
        for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
            const Span& span = spans[i];
            if (span.x + span.width <= s + outOfViewSlack) {
                ++leftCount;
                nearestLeft = i; // the highest index is nearest the view
            } else if (span.x >= area.width() + s - outOfViewSlack) {
                ++rightCount;
                if (!nearestRight) nearestRight = i;
            }
        }
        if (nearestLeft)
            if (auto window = strip.columns[*nearestLeft].activeWindow())
                tabs.push_back({key, EdgeTab::Side::left, *window, leftCount, area});
        if (nearestRight)
            if (auto window = strip.columns[*nearestRight].activeWindow())
                tabs.push_back({key, EdgeTab::Side::right, *window, rightCount, area});
    }
    return tabs;
}

} // namespace varandel
