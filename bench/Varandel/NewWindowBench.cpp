// New windows on a private Xvfb with Varandel tiling in this process, as the app composes it: how
// long from a window's map request until it stands in its place in the strip, with 4, 16 and 64
// windows already open (median and 90th percentile), and how long a burst of 64 windows mapped at
// once takes until every one is tiled and nothing moves any more. Every window belongs to an app
// of its own, as separate X clients do.
//
// The clock starts when the window is created, as a watching client of the server sees it (its
// properties and its map request follow at once), and stops at the X event that put the window
// where the layout wants it, as that client saw it. The same from the moment the test client is
// told to open the window, which adds the pipe to that client and its waking up, is given beside
// it (`from_command_*`). VARANDEL_BENCH_BRIEF=1 takes few samples (for CI).

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/TestClient.h"
#include "Host/Desktop/support/XvfbServer.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/Live.h"
#include "Varandel/MainLoop.h"
#include "Varandel/X11/Desktops.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "Json/Json.h"

#include "LayoutFrames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using varandel::Rect;
using varandel::WindowID;

bool brief() {
    const char* v = std::getenv("VARANDEL_BENCH_BRIEF");
    return v && *v && std::string(v) != "0";
}

// What a watching client sees of each window: where it is and when that last changed.
struct Seen {
    Rect frame;
    bool mapped = false;
    double createdAt = 0;
    double changedAt = 0;
};

// How long windows took to stand in place: from their creation and from the command that made them.
struct Took {
    double fromCreation = -1;
    double fromCommand = -1;
    bool failed() const { return fromCreation < 0 || fromCommand < 0; }
};

struct Scene {
    desktoptest::XvfbServer server;
    std::shared_ptr<host::Desktop> desktop;
    std::unique_ptr<desktoptest::TestClient> client;
    std::shared_ptr<host::XConnection> watch;
    // The watcher reads on a thread of its own, so the times it notes are when the server sent
    // the events, not when this (the engine's main) thread got round to them.
    std::thread watcher;
    std::mutex mutex;
    std::map<xcb_window_t, Seen> seen;
    varandel::Live live;
    std::filesystem::path folder;
    std::vector<xcb_window_t> open; // in the strip now
    int nextPid = 0;
    int nextName = 0;
    bool ok = false;
    std::atomic<xcb_window_t> stopWatching{XCB_WINDOW_NONE};

    Scene() {
        std::string error;
        if (!server.start(&error, 1920, 1080)) return;
        varandel::installMainQueueBridge();
        host::Desktop::Options options;
        options.displayName = server.display();
        options.applicationFolders = {};
        desktop = host::Desktop::open(options, &error);
        if (!desktop || !desktop->windowServer()->waitUntilGranted(true, 10.0)) return;
        watch = host::XConnection::open(server.display(), &error);
        if (!watch) return;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(watch->raw(), watch->root(), XCB_CW_EVENT_MASK, &mask);
        watch->sync();
        watcher = std::thread([this] { readWatch(); });
        client = std::make_unique<desktoptest::TestClient>(server.display());
        folder = std::filesystem::temp_directory_path() / ("varandel-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // As the comparison was made: animations off, so a window's first frame is its last.
        auto defaults = std::make_shared<host::InMemoryDefaults>();
        defaults->setValue(varandel::kConfigKey, json::Value({{"animate", false}}));
        live = varandel::Live::build(desktop, defaults, folder / "session.json");
        live.manager->start();
        ok = live.manager->running;
        nextPid = desktoptest::noProcess(1000);
    }
    ~Scene() {
        if (live.manager) live.manager->stop();
        live = varandel::Live{};
        if (watcher.joinable()) {
            // Destroying the watching connection's own window ends the watcher's wait.
            xcb_window_t bye = xcb_generate_id(watch->raw());
            xcb_create_window(watch->raw(), XCB_COPY_FROM_PARENT, bye, watch->root(), 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_destroy_window(watch->raw(), bye);
            stopWatching = bye;
            xcb_flush(watch->raw());
            watcher.join();
        }
        client.reset();
        varandel::Desktops::setDesktop(nullptr);
        desktop.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    void readWatch() {
        while (xcb_generic_event_t* e = xcb_wait_for_event(watch->raw())) {
            const double now = host::monotonicSeconds();
            std::lock_guard lock(mutex);
            bool stop = false;
            switch (e->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                seen[c->window] = {Rect(c->x, c->y, c->width, c->height), false, now, now};
                break;
            }
            case XCB_MAP_NOTIFY: {
                auto& s = seen[reinterpret_cast<xcb_map_notify_event_t*>(e)->window];
                s.mapped = true;
                s.changedAt = now;
                break;
            }
            case XCB_UNMAP_NOTIFY:
                seen[reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window].mapped = false;
                break;
            case XCB_CONFIGURE_NOTIFY: {
                auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                auto& s = seen[c->window];
                const Rect f(c->x, c->y, c->width, c->height);
                if (!(f == s.frame)) {
                    s.frame = f;
                    s.changedAt = now;
                }
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const xcb_window_t w = reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window;
                seen.erase(w);
                stop = w == stopWatching.load();
                break;
            }
            default:
                break;
            }
            std::free(e);
            if (stop) return;
            host::RunLoop::main().post([] {}); // the main thread looks at the condition again
        }
    }

    bool pumpUntil(const std::function<bool()>& done, double timeout = 20.0) {
        return host::RunLoop::main().runUntil(
            [&] {
                std::lock_guard lock(mutex);
                return done();
            },
            timeout);
    }

    std::map<WindowID, Rect> layoutFrames() { return varandel::benchsupport::layoutFrames(*live.manager); }
    static bool near(const Rect& a, const Rect& b) { return varandel::benchsupport::nearFrame(a, b); }

    // Every window is tiled, mapped and stands where the layout puts it, as the watcher saw it.
    bool placed(const std::vector<xcb_window_t>& windows) {
        // What the watcher saw first: until every window is on screen the engine, which runs on
        // this thread, is not asked anything, so looking does not hold up the work measured.
        for (xcb_window_t w : windows)
            if (auto s = seen.find(w); s == seen.end() || !s->second.mapped) return false;
        if (live.manager->tiledCount() != static_cast<int>(open.size() + windows.size())) return false;
        const auto frames = layoutFrames();
        for (xcb_window_t w : windows) {
            auto f = frames.find(w);
            auto s = seen.find(w);
            if (f == frames.end() || s == seen.end() || !s->second.mapped ||
                !near(s->second.frame, f->second))
                return false;
        }
        return true;
    }

    double lastChange(const std::vector<xcb_window_t>& windows) {
        std::lock_guard lock(mutex);
        double last = 0;
        for (xcb_window_t w : windows)
            last = std::max(last, seen[w].changedAt);
        return last;
    }

    double firstCreated(const std::vector<xcb_window_t>& windows) {
        std::lock_guard lock(mutex);
        double first = host::monotonicSeconds();
        for (xcb_window_t w : windows)
            if (auto it = seen.find(w); it != seen.end()) first = std::min(first, it->second.createdAt);
        return first;
    }

    // Maps `count` windows at once, each its own app's; the time until all stand in place.
    Took burst(int count) {
        const std::string prefix = "w" + std::to_string(nextName++) + "_";
        std::ostringstream line;
        line << "burst " << prefix << " " << count << " w=500 h=400 pidbase=" << nextPid;
        nextPid += count;
        const double start = host::monotonicSeconds();
        std::istringstream answer(client->command(line.str()));
        std::vector<xcb_window_t> windows;
        for (unsigned long id; answer >> id;)
            windows.push_back(static_cast<xcb_window_t>(id));
        if (static_cast<int>(windows.size()) != count) return {};
        if (!pumpUntil([&] { return placed(windows); })) return {};
        // Quiet: nothing about these windows changes for a while after the last change.
        double last = lastChange(windows);
        while (true) {
            pumpUntil([] { return false; }, 0.1);
            bool still;
            {
                std::lock_guard lock(mutex);
                still = placed(windows);
            }
            if (!still) continue;
            const double now = lastChange(windows);
            if (now == last) break;
            last = now;
        }
        open.insert(open.end(), windows.begin(), windows.end());
        return {last - firstCreated(windows), last - start};
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// One new window with `range(0)` open: its map request until it stands in its slot.
void MapToPlaced(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private X server or tiling did not start");
        return;
    }
    const int wanted = static_cast<int>(state.range(0));
    // The scene only grows: the counts are run in increasing order.
    if (static_cast<int>(s.open.size()) < wanted && s.burst(wanted - static_cast<int>(s.open.size())).failed()) {
        state.SkipWithError("the windows were never placed");
        return;
    }
    std::vector<double> samples, fromCommand;
    for (auto _ : state) {
        const Took took = s.burst(1);
        if (took.failed()) {
            state.SkipWithError("the new window was never placed");
            return;
        }
        // Back to the count asked for: close the new window and let the strip settle.
        state.PauseTiming();
        const xcb_window_t w = s.open.back();
        s.open.pop_back();
        xcb_destroy_window(s.watch->raw(), w);
        xcb_flush(s.watch->raw());
        s.pumpUntil([&] { return s.live.manager->tiledCount() == static_cast<int>(s.open.size()); });
        // Quiet again before the next window: what closing one sets off (the focus passing to
        // the next window a moment later) is over, so it does not fall into the next sample.
        s.pumpUntil([] { return false; }, 0.25);
        state.ResumeTiming();
        state.SetIterationTime(took.fromCreation);
        samples.push_back(took.fromCreation * 1000);
        fromCommand.push_back(took.fromCommand * 1000);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p90_ms"] = percentile(samples, 0.9);
    state.counters["from_command_median_ms"] = percentile(fromCommand, 0.5);
    state.counters["from_command_p90_ms"] = percentile(fromCommand, 0.9);
}
BENCHMARK(MapToPlaced)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(brief() ? 2 : 40);

// 64 windows mapped at once on an empty strip, until every one is tiled, in place and quiet.
void BurstOf64(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private X server or tiling did not start");
        return;
    }
    std::vector<double> samples, fromCommand;
    for (auto _ : state) {
        state.PauseTiming();
        for (xcb_window_t w : s.open)
            xcb_destroy_window(s.watch->raw(), w);
        xcb_flush(s.watch->raw());
        s.open.clear();
        if (!s.pumpUntil([&] { return s.live.manager->tiledCount() == 0; })) {
            state.SkipWithError("the strip never emptied");
            return;
        }
        state.ResumeTiming();
        const Took took = s.burst(64);
        if (took.failed()) {
            state.SkipWithError("the burst was never placed");
            return;
        }
        state.SetIterationTime(took.fromCreation);
        samples.push_back(took.fromCreation * 1000);
        fromCommand.push_back(took.fromCommand * 1000);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["max_ms"] = percentile(samples, 1.0);
    state.counters["from_command_median_ms"] = percentile(fromCommand, 0.5);
}
BENCHMARK(BurstOf64)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(brief() ? 1 : 5);

} // namespace
