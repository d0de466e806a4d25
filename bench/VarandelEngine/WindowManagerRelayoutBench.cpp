/*
 * Measures how long the window manager takes to lay out two displays again, once with nothing
 * changed and once with both strips scrolled end to end. World starts a manager on test doubles,
 * then puts windows and strips straight into its maps and lays them out once, so the timed loops
 * begin from an existing layout. Frames go to a writer that only counts them.
 */
#include "VarandelEngine/SessionStore.h"
#include "VarandelEngine/Platform/QuietOverlays.h"
#include "VarandelEngine/WindowManager.h"
#include "VarandelEngine/support/TestInputSource.h"
#include "VarandelEngine/support/TestScheduler.h"
#include "VarandelEngine/support/TestWindowSystem.h"

#include "Host/Foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace varandel {
namespace {

// A frame writer that does nothing, so only the manager's own work is measured.
class NullWriter : public FrameWriting {
  public:
    void write(WindowID, ProcessID, const WindowHandle&, Rect, bool) override { ++writes; }
    // No frame is ever reported as applied and no app as busy or sluggish, so the manager gets the
    // same answers in each iteration.
    std::optional<Rect> appliedFrame(WindowID) const override { return std::nullopt; }
    void noteApplied(WindowID, Rect) override {}
    bool resizedRecently(WindowID, double) const override { return false; }
    bool isBusy(ProcessID) const override { return false; }
    bool wasSluggish(ProcessID, double) const override { return false; }
    void forget(ProcessID) override {}
    void forgetWindow(WindowID) override {}
    void drain() override {}
    long long writes = 0;
};

// Two displays side by side with `perDisplay` windows each, one column per window (every fifth
// column a stack of two, every seventh tabbed), tiling started.
struct World {
    // Declared before system, whose initializer uses it: members are initialized in declaration
    // order.
    std::shared_ptr<TestScheduler> scheduler = std::make_shared<TestScheduler>(0.0);
    std::shared_ptr<TestWindowSystem> system = std::make_shared<TestWindowSystem>(scheduler);
    std::shared_ptr<NullWriter> writer = std::make_shared<NullWriter>();
    std::shared_ptr<WindowManager> wm;

    explicit World(int perDisplay) {
        Display a{1, "a", "A", {0, 0, 1440, 900}, {0, 25, 1440, 875}};
        Display b{2, "b", "B", {1440, 0, 1920, 1080}, {1440, 25, 1920, 1055}};
        system->setDisplays({a, b});
        wm = WindowManager::create(Config{}, system, writer, std::make_shared<TestInputSource>(), scheduler,
                                   std::make_shared<QuietOverlays>(),
                                   SessionStore::create(std::nullopt, scheduler),
                                   std::make_shared<host::InMemoryDefaults>());
        wm->start();
        scheduler->runDue();
        // Numbering continues across the displays, because the window map is keyed by number
        // alone: with 50 per display the second gets 51 to 100.
        WindowID next = 1;
        for (const auto& d : {a, b}) {
            Strip strip;
            int made = 0;
            while (made < perDisplay) {
                std::vector<WindowID> ids{next++};
                ++made;
                // The second window of a stack counts towards perDisplay too, and the check keeps
                // the total exact: with 50, windows 5 and 6 share a column, then 10 and 11, up to
                // 45 and 46, while 50 stays alone, giving 41 columns.
                if (made % 5 == 0 && made < perDisplay) {
                    ids.push_back(next++);
                    ++made;
                }
                for (WindowID id : ids) {
                    auto w = std::make_shared<ManagedWindow>(id, 100, testHandle(id), "com.example.app",
                                                             "App", "");
                    w->state = ManagedWindow::State::tiled;
                    w->key = StripKey{d.uuid, 0, 0};
                    wm->windows[id] = w;
                }
                // The count is read before the insertion, so it is the new column's index: the
                // column goes at the end, and indexes 3, 10, 17 and so on are tabbed.
                strip.insertColumn(Column(ids, 0.5, strip.count() % 7 == 3), strip.count(), false);
            }
            wm->strips[StripKey{d.uuid, 0, 0}] = std::move(strip);
        }
        wm->relayout(wm->everyKey(), false, WindowManager::ScrollPolicy::reveal, true, false);
    }
};

// A relayout in which nothing moves: the cost of every settings change and focus report.
void BM_RelayoutTwoDisplaysSteady(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    const auto keys = world.wm->everyKey();
    for (auto _ : state)
        world.wm->relayout(keys, false, WindowManager::ScrollPolicy::reveal, true, false);
    // There are two displays, so an argument of 50 counts as 100 windows per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_RelayoutTwoDisplaysSteady)->Arg(50)->Unit(benchmark::kMicrosecond);

// A relayout that scrolls both strips from one end to the other, so every window gets a new frame.
void BM_RelayoutTwoDisplaysScrolling(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    const auto keys = world.wm->everyKey();
    bool toEnd = true;
    for (auto _ : state) {
        for (auto& [key, strip] : world.wm->strips)
            strip.focusColumn(toEnd ? strip.count() - 1 : 0);
        // Switching ends each time makes every iteration scroll; focusing the same column again
        // would leave nothing to move.
        toEnd = !toEnd;
        world.wm->relayout(keys, false, WindowManager::ScrollPolicy::reveal, true, false);
    }
    benchmark::DoNotOptimize(world.writer->writes);
    state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_RelayoutTwoDisplaysScrolling)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace varandel
