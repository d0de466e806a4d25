#include "VarandelEngine/Animator.h"
#include "VarandelEngine/Config.h"
#include "VarandelEngine/support/TestScheduler.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace varandel {
namespace {

// One display frame with n windows flying: the cost the main thread pays 60 to 120 times a second
// while a strip animates.
void BM_AnimatorFlightFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto scheduler = std::make_shared<TestScheduler>(0.0, 1.0 / 120.0);
    auto animator = Animator::create(scheduler);
    long long writes = 0;
    animator->send = [&](WindowID, Rect, bool) { ++writes; };
    std::map<WindowID, Rect> home, away;
    for (int i = 0; i < n; ++i) {
        home[WindowID(i + 1)] = Rect{i * 420.0, 25, 400, 800};
        away[WindowID(i + 1)] = Rect{i * 420.0 - 5000, 25, 400, 800};
    }
    animator->move(home, false, 0);
    bool out = true;
    for (auto _ : state) {
        if (!animator->clockRunning()) {
            animator->move(out ? away : home, true, 10.0); // long flights: every frame is a moving one
            out = !out;
        }
        scheduler->nextFrame();
    }
    benchmark::DoNotOptimize(writes);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AnimatorFlightFrame)->Arg(8)->Arg(64)->Arg(256);

// One gesture step: new follow targets for n windows, then one display frame.
void BM_AnimatorFollowStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto scheduler = std::make_shared<TestScheduler>(0.0, 1.0 / 120.0);
    auto animator = Animator::create(scheduler);
    animator->send = [](WindowID, Rect, bool) {};
    std::map<WindowID, Rect> targets;
    for (int i = 0; i < n; ++i)
        targets[WindowID(i + 1)] = Rect{i * 420.0, 25, 400, 800};
    animator->move(targets, false, 0);
    double shift = 0;
    for (auto _ : state) {
        shift += 13;
        for (auto& [id, frame] : targets)
            frame.origin.x += 13;
        animator->follow(targets);
        scheduler->nextFrame();
    }
    benchmark::DoNotOptimize(shift);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AnimatorFollowStep)->Arg(8)->Arg(64)->Arg(256);

// Reading a full stored configuration: done at launch and on every settings import.
void BM_ConfigDecode(benchmark::State& state) {
    Config c;
    for (int i = 0; i < 50; ++i)
        c.appRules.emplace_back("org.example.app" + std::to_string(i), "title", i % 2 == 0, 0.5);
    const std::string text = c.toJson().dump();
    for (auto _ : state) {
        auto decoded = Config::decode(std::string_view(text));
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_ConfigDecode);

} // namespace
} // namespace varandel
