#include "VarandelEngine/DragController.h"
#include "VarandelEngine/SessionController.h"
#include "VarandelEngine/WindowManagerTestSupport.h"

#include "VarandelCore/SessionFile.h"

#include <benchmark/benchmark.h>

namespace varandel {
namespace {

// One display with `count` tiled windows of one app, settled.
struct Desk {
    wmtest::Engine e;
    std::vector<WindowID> ids;
    explicit Desk(int count) {
        // Timings of the engine alone: the tests hold it to its promises.
        e.checksInvariants = false;
        e.system().setDisplays({TestPlatform::mainDisplay()});
        ids = e.platform.addAppWithWindows(10, "com.example.editor", "Editor", count, {400, 400});
        e.input().setPointer({5, 5});
        e.startAndSettle();
    }
};

// The snapshot a delayed save takes on the main thread, and its encoding on the disk queue.
void BM_SessionSnapshot(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SavedSession snapshot = desk.e.wm->session().snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_SessionSnapshot)->Arg(20)->Arg(200);

void BM_SessionEncode(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    const SavedSession snapshot = desk.e.wm->session().snapshot();
    for (auto _ : state) {
        auto bytes = SessionFile::encode(snapshot);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_SessionEncode)->Arg(20)->Arg(200);

// One poll tick of a window drag whose pointer goes back and forth over two columns, so each tick
// finds a new drop target and lays the strip out again: the work done 60 times a second.
void BM_DragTick(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    const WindowID dragged = desk.ids[0];
    const Rect start = *desk.e.wm->animator->target(dragged);
    const Point grab = start.center();
    desk.e.input().mouseDown(grab);
    desk.e.system().userMoveWindow(dragged, start.offsetBy(10, 0));
    desk.e.platform.advance(0.05);
    bool right = false;
    for (auto _ : state) {
        right = !right;
        const Point p{right ? 1000.0 : 300.0, grab.y};
        desk.e.input().setPointer(p);
        desk.e.system().userMoveWindow(dragged, start.offsetBy(p.x - grab.x, 0));
        desk.e.platform.advance(1.0 / 60.0);
    }
    if (!desk.e.wm->drag().drag) state.SkipWithError("the drag ended");
}
BENCHMARK(BM_DragTick)->Arg(10)->Arg(100);

} // namespace
} // namespace varandel
