// Desktop costs on a private Xvfb: listing many windows, and moving many windows in one batch
// (one round trip) against moving them one write at a time (a round trip each). The round-trip
// benchmark gives the unit to compare with. The windows are small so that the server's own
// repainting does not hide the round trips.

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/support/TestClient.h"
#include "Host/Desktop/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Scene {
    desktoptest::XvfbServer server;
    std::unique_ptr<desktoptest::TestClient> client;
    std::shared_ptr<host::Desktop> desktop;
    std::vector<xcb_window_t> windows;
    bool ok = false;

    Scene() {
        std::string error;
        if (!server.start(&error)) return;
        host::Desktop::Options options;
        options.displayName = server.display();
        options.applicationFolders = {};
        desktop = host::Desktop::open(options, &error);
        if (!desktop || !desktop->windowServer()->waitUntilGranted(true, 5.0)) return;
        client = std::make_unique<desktoptest::TestClient>(server.display());
        for (int i = 0; i < 200; ++i) {
            xcb_window_t w =
                client->open("w" + std::to_string(i), "pid=" + std::to_string(1000 + i % 20) +
                                                          " x=" + std::to_string(i % 25 * 50) +
                                                          " y=" + std::to_string(i / 25 * 40) + " w=40 h=30");
            if (!w) return;
            windows.push_back(w);
        }
        // Every window on screen before anything is measured.
        const double deadline = host::monotonicSeconds() + 10;
        while (desktop->windowList(host::WindowListOption::onScreenOnly).size() < windows.size()) {
            if (host::monotonicSeconds() > deadline) return;
            client->command("sync");
        }
        ok = true;
    }
    ~Scene() {
        desktop.reset();
        client.reset();
    }
};

Scene& scene() {
    static Scene s; // shared by every benchmark; the server stops when the process ends
    return s;
}

void RoundTrip(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private X server");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.desktop->x().sync());
}
BENCHMARK(RoundTrip)->Unit(benchmark::kMicrosecond);

void ListTwoHundredWindows(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private X server");
        return;
    }
    for (auto _ : state) {
        auto list = s.desktop->windowList(host::WindowListOption::onScreenOnly);
        benchmark::DoNotOptimize(list);
        if (list.size() < 200) state.SkipWithError("windows missing");
    }
}
BENCHMARK(ListTwoHundredWindows)->Unit(benchmark::kMillisecond);

std::vector<host::FrameChange> changes(const Scene& s, int count, int step) {
    std::vector<host::FrameChange> list;
    for (int i = 0; i < count; ++i)
        list.push_back({s.windows[static_cast<size_t>(i)],
                        host::Point{double(i % 25 * 50 + step % 7), double(i / 25 * 40 + step % 5)},
                        std::nullopt});
    return list;
}

void MoveHundredWindowsInOneBatch(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private X server");
        return;
    }
    int step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.desktop->setFrames(changes(s, 100, ++step)));
}
BENCHMARK(MoveHundredWindowsInOneBatch)->Unit(benchmark::kMillisecond);

void MoveHundredWindowsOneByOne(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private X server");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (const host::FrameChange& c : changes(s, 100, step))
            benchmark::DoNotOptimize(s.desktop->setFrames({c}));
    }
}
BENCHMARK(MoveHundredWindowsOneByOne)->Unit(benchmark::kMillisecond);

} // namespace
