#include "Varandel/OverviewTestSupport.h"

#include <benchmark/benchmark.h>

namespace varandel::overview::test {
namespace {

// Three strips of twenty windows each on the laptop display.
struct Busy : Rig {
    Busy() : Rig(60) {
        std::vector<Strip> strips(3);
        for (int i = 0; i < 60; ++i)
            strips[static_cast<std::size_t>(i / 20)].columns.push_back(Column({id(i)}, 0.5));
        levels(strips);
    }
};

// A refresh while nothing changed: every value is compared, nothing but the two flags written.
void overviewRebuildUnchanged(benchmark::State& state) {
    Busy rig;
    OverviewModel model;
    buildOverview(*rig.wm, kMain, laptop(), model, {});
    for (auto _ : state) {
        buildOverview(*rig.wm, kMain, laptop(), model, {});
        benchmark::DoNotOptimize(model.cards.data());
    }
}
BENCHMARK(overviewRebuildUnchanged);

// One keystroke of a search over sixty cards, with the match count the search line shows.
void overviewSearchKeystroke(benchmark::State& state) {
    Busy rig;
    OverviewModel model;
    buildOverview(*rig.wm, kMain, laptop(), model, {});
    bool flip = false;
    for (auto _ : state) {
        model.search(flip ? "editor 4" : "editor 45");
        flip = !flip;
        benchmark::DoNotOptimize(model.matchCount());
    }
}
BENCHMARK(overviewSearchKeystroke);

} // namespace
} // namespace varandel::overview::test
