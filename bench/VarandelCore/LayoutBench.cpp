#include "VarandelCore/Layout.h"

#include <benchmark/benchmark.h>

namespace {

using namespace varandel;

// A strip like a busy desktop: mostly single columns, every fourth a stack of three, every
// seventh tabbed, widths cycling through the presets, focus in the middle.
Strip makeStrip(int windowCount) {
    Strip strip;
    const double widths[] = {0.333, 0.5, 0.667};
    WindowID next = 1;
    int c = 0;
    while (static_cast<int>(next) <= windowCount) {
        const int rows = (c % 4 == 3) ? std::min(3, windowCount - static_cast<int>(next) + 1) : 1;
        std::vector<WindowID> ids;
        for (int r = 0; r < rows; ++r)
            ids.push_back(next++);
        Column column(ids, widths[c % 3], rows > 1 && c % 7 == 3);
        strip.insertColumn(column, std::nullopt, false);
        ++c;
    }
    strip.focused = strip.count() / 2;
    return strip;
}

const LayoutConfig kConfig{10, CenterMode::onOverflow, 26};
const Rect kViewport{0, 25, 1440, 875};

void BM_LayoutPlacements(benchmark::State& state) {
    Strip strip = makeStrip(static_cast<int>(state.range(0)));
    const PointsByWindow minWidths{{3, 400}, {17, 600}};
    const PointsByWindow heights{{5, 500}};
    Layout::ensureVisible(strip, kViewport.width(), kConfig, minWidths);
    for (auto _ : state) {
        auto placements = Layout::placements(strip, kViewport, kConfig, minWidths, heights);
        benchmark::DoNotOptimize(placements.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutPlacements)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What one relayout of a shown strip costs: widths raised for minimums, the scroll policy, frames.
void BM_LayoutRelayout(benchmark::State& state) {
    const Strip start = makeStrip(static_cast<int>(state.range(0)));
    const PointsByWindow minWidths{{3, 400}, {17, 600}};
    const PointsByWindow heights{{5, 500}};
    for (auto _ : state) {
        Strip strip = start;
        Layout::clampToMinimumWidths(strip, kViewport.width(), kConfig.gap, minWidths);
        Layout::ensureVisible(strip, kViewport.width(), kConfig, minWidths);
        auto placements = Layout::placements(strip, kViewport, kConfig, minWidths, heights);
        benchmark::DoNotOptimize(placements.data());
    }
}
BENCHMARK(BM_LayoutRelayout)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LayoutDropTarget(benchmark::State& state) {
    Strip strip = makeStrip(static_cast<int>(state.range(0)));
    const PointsByWindow minWidths{{3, 400}};
    Layout::ensureVisible(strip, kViewport.width(), kConfig, minWidths);
    const WindowID dragged = strip.focusedWindow().value_or(1);
    double x = kViewport.minX();
    for (auto _ : state) {
        // Sweep the pointer across the viewport so every branch of the search is taken.
        x = x >= kViewport.maxX() ? kViewport.minX() : x + 37;
        auto target = Layout::dropTarget({x, 400}, dragged, strip, kViewport, kConfig, minWidths, true);
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_LayoutDropTarget)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
