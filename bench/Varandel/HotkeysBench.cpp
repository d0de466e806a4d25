// Key to frames: Varandel tiling on a private Xvfb in this process, its global shortcuts connected
// as the app connects them, animations off. An XTest press of the focus-right shortcut
// (Control+Option+Right) or the move-right one (Control+Option+Shift+Right) until the last
// ConfigureNotify or FocusIn it caused, as a watching client of the server saw them, with 4, 16
// and 64 windows open (median and 90th percentile). Every window belongs to an app of its own.
//
// The clock starts just before the key goes down (the modifiers are already held) and stops at
// the last event of the change: once the focus and every frame stand where the engine wants them,
// the watcher is given a moment in which nothing more may move. VARANDEL_BENCH_BRIEF=1 takes few
// samples (for CI).

#include "Brevant/Hotkeys.h"
#include "Brevant/KeyCodes.h"
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/TestClient.h"
#include "Host/Desktop/support/XvfbServer.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Live.h"
#include "Varandel/MainLoop.h"
#include "Varandel/X11/Desktops.h"
#include "Varandel/X11/Hotkeys.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "Json/Json.h"

#include <xcb/xtest.h>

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

using varandel::Action;
using varandel::Rect;
using varandel::WindowID;

bool brief() {
    const char* v = std::getenv("VARANDEL_BENCH_BRIEF");
    return v && *v && std::string(v) != "0";
}

// The X key of a virtual key code, through the same table the grabs use.
std::uint8_t key(std::uint32_t virtualKey) {
    return static_cast<std::uint8_t>(brevant::KeyCodes::xKeycode(virtualKey).value_or(0));
}
const std::uint8_t controlKey = key(59), optionKey = key(58), shiftKey = key(56), rightKey = key(124);

// What a watching client sees of each window: where it is, when that last changed, and when it
// last got the focus.
struct Seen {
    Rect frame;
    double movedAt = 0;
    double focusedAt = 0;
};

struct Scene {
    desktoptest::XvfbServer server;
    std::shared_ptr<host::Desktop> desktop;
    std::unique_ptr<desktoptest::TestClient> client;
    std::shared_ptr<host::XConnection> watch;
    std::shared_ptr<host::XConnection> keys;
    // The watcher reads on a thread of its own, so the times it notes are when the server sent
    // the events, not when this (the engine's main) thread got round to them.
    std::thread watcher;
    std::mutex mutex;
    std::map<xcb_window_t, Seen> seen;
    varandel::Live live;
    std::filesystem::path folder;
    int windows = 0;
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
        keys = host::XConnection::open(server.display(), &error);
        if (!watch || !keys) return;
        // A key held while the machine is busy must not repeat: a repeat is another press.
        const std::uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(keys->raw(), XCB_KB_AUTO_REPEAT_MODE, &off);
        keys->sync();
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(watch->raw(), watch->root(), XCB_CW_EVENT_MASK, &mask);
        watch->sync();
        watcher = std::thread([this] { readWatch(); });
        client = std::make_unique<desktoptest::TestClient>(server.display());
        folder =
            std::filesystem::temp_directory_path() / ("varandel-hotkeys-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto defaults = std::make_shared<host::InMemoryDefaults>();
        defaults->setValue(varandel::kConfigKey, json::Value({{"animate", false}}));
        live = varandel::Live::build(desktop, defaults, folder / "session.json");
        live.manager->start();
        if (!live.manager->running || !varandel::connectHotkeys(desktop, live.manager)) return;
        ok = brevant::Hotkeys::shared().taken().empty();
        nextPid = desktoptest::noProcess(3000);
    }
    ~Scene() {
        varandel::disconnectHotkeys();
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
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                switch (e->response_type & 0x7f) {
                case XCB_CREATE_NOTIFY: {
                    auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                    seen[c->window] = {Rect(c->x, c->y, c->width, c->height), now, 0};
                    const std::uint32_t focus = XCB_EVENT_MASK_FOCUS_CHANGE;
                    xcb_change_window_attributes(watch->raw(), c->window, XCB_CW_EVENT_MASK, &focus);
                    xcb_flush(watch->raw());
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    auto& s = seen[c->window];
                    const Rect f(c->x, c->y, c->width, c->height);
                    if (!(f == s.frame)) {
                        s.frame = f;
                        s.movedAt = now;
                    }
                    break;
                }
                case XCB_FOCUS_IN: {
                    auto* f = reinterpret_cast<xcb_focus_in_event_t*>(e);
                    // Focus taken and given back around the shortcut's own key grab is no change.
                    if (f->mode == XCB_NOTIFY_MODE_NORMAL) seen[f->event].focusedAt = now;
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

    // Caller holds the mutex. Every tiled window stands where the layout puts it, as the watcher saw it.
    bool placed() {
        if (live.manager->tiledCount() != windows) return false;
        for (const auto& [id, frame] : layoutFrames()) {
            auto s = seen.find(static_cast<xcb_window_t>(id));
            if (s == seen.end() || !near(s->second.frame, frame)) return false;
        }
        return true;
    }

    // Caller holds the mutex. The latest frame change or focus since `since`.
    double lastEvent(double since) {
        double last = since;
        for (const auto& [w, s] : seen) {
            if (s.movedAt > last) last = s.movedAt;
            if (s.focusedAt > last) last = s.focusedAt;
        }
        return last;
    }

    // Once `settled` holds, waits until nothing more moves for a tenth of a second; the time of the
    // last change (<0: never settled).
    double settle(const std::function<bool()>& settled, double since) {
        if (!pumpUntil(settled)) return -1;
        double last;
        {
            std::lock_guard lock(mutex);
            last = lastEvent(since);
        }
        for (;;) {
            pumpUntil([] { return false; }, 0.1);
            std::lock_guard lock(mutex);
            if (!settled()) continue;
            const double now = lastEvent(since);
            if (now == last) return last;
            last = now;
        }
    }

    // Opens windows until `count` are tiled, each its own app's; false when they never stood.
    bool grow(int count) {
        if (windows >= count) return true;
        const int more = count - windows;
        std::ostringstream line;
        line << "burst w" << nextName++ << "_ " << more << " w=500 h=400 pidbase=" << nextPid;
        nextPid += more;
        std::istringstream answer(client->command(line.str()));
        int opened = 0;
        for (unsigned long id; answer >> id;)
            ++opened;
        if (opened != more) return false;
        windows = count;
        return settle([&] { return placed(); }, host::monotonicSeconds()) >= 0;
    }

    void fake(std::uint8_t type, std::uint8_t code) {
        xcb_test_fake_input(keys->raw(), type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        keys->sync();
    }

    // Control+Option(+Shift) held, then Right pressed: the time from just before Right goes down
    // until the last change that `done` waits for (<0: never).
    double press(bool shift, const std::function<bool()>& done) {
        fake(XCB_KEY_PRESS, controlKey);
        fake(XCB_KEY_PRESS, optionKey);
        if (shift) fake(XCB_KEY_PRESS, shiftKey);
        const double start = host::monotonicSeconds();
        // A tap, as a user gives it: the keys are up again before the change is looked for.
        fake(XCB_KEY_PRESS, rightKey);
        fake(XCB_KEY_RELEASE, rightKey);
        if (shift) fake(XCB_KEY_RELEASE, shiftKey);
        fake(XCB_KEY_RELEASE, optionKey);
        fake(XCB_KEY_RELEASE, controlKey);
        const double last = settle(done, start);
        return last < 0 ? -1 : last - start;
    }

    std::optional<WindowID> focused() { return live.manager->focusedTiledWindow(); }

    // Untimed: the focus on the first column, every frame in place.
    bool toFirst() {
        live.manager->perform(Action::focusLast);
        live.manager->perform(Action::focusFirst);
        const auto order = varandel::columnOrder(*live.manager);
        if (order.empty()) return false;
        const WindowID first = order.front();
        const double since = host::monotonicSeconds();
        return settle(
                   [&] {
                       auto s = seen.find(static_cast<xcb_window_t>(first));
                       // Focused before, or now.
                       return focused() == first && s != seen.end() && s->second.focusedAt > 0 && placed();
                   },
                   since) >= 0;
    }

    // The focused column's index, or -1.
    int focusedIndex() {
        const auto order = varandel::columnOrder(*live.manager);
        auto f = focused();
        auto it = f ? std::find(order.begin(), order.end(), *f) : order.end();
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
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

// One press of focus-right or move-right with `range(0)` windows open.
void keyToFrames(benchmark::State& state, bool move) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private X server, tiling did not start or the shortcuts were taken");
        return;
    }
    const int wanted = static_cast<int>(state.range(0));
    // The scene only grows: the counts are run in increasing order.
    if (!s.grow(wanted)) {
        state.SkipWithError("the windows were never placed");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        // Room to the right of the focused column, or back to the first.
        if ((s.focusedIndex() < 0 || s.focusedIndex() >= wanted - 1) && !s.toFirst()) {
            state.SkipWithError("the focus never reached the first column");
            return;
        }
        const auto order = varandel::columnOrder(*s.live.manager);
        const int at = s.focusedIndex();
        const WindowID next = order[static_cast<std::size_t>(at + 1)];
        auto expected = order;
        std::swap(expected[static_cast<std::size_t>(at)], expected[static_cast<std::size_t>(at + 1)]);
        const double start = host::monotonicSeconds();
        state.ResumeTiming();
        const double took =
            move ? s.press(true,
                           [&] { return varandel::columnOrder(*s.live.manager) == expected && s.placed(); })
                 : s.press(false, [&] {
                       auto seen = s.seen.find(static_cast<xcb_window_t>(next));
                       return s.focused() == next && seen != s.seen.end() && seen->second.focusedAt > start &&
                              s.placed();
                   });
        if (took < 0) {
            state.SkipWithError(move ? "the column never moved" : "the focus never moved");
            return;
        }
        state.SetIterationTime(took);
        samples.push_back(took * 1000);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p90_ms"] = percentile(samples, 0.9);
}

void FocusRightKeyToFrames(benchmark::State& state) {
    keyToFrames(state, false);
}
void MoveRightKeyToFrames(benchmark::State& state) {
    keyToFrames(state, true);
}

// The scene only grows, so each count is measured for both shortcuts before the next.
void configure(benchmark::internal::Benchmark* b, int windows) {
    b->Arg(windows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(brief() ? 2 : 30);
}
BENCHMARK(FocusRightKeyToFrames)->Apply([](benchmark::internal::Benchmark* b) { configure(b, 4); });
BENCHMARK(MoveRightKeyToFrames)->Apply([](benchmark::internal::Benchmark* b) { configure(b, 4); });
BENCHMARK(FocusRightKeyToFrames)->Apply([](benchmark::internal::Benchmark* b) { configure(b, 16); });
BENCHMARK(MoveRightKeyToFrames)->Apply([](benchmark::internal::Benchmark* b) { configure(b, 16); });
BENCHMARK(FocusRightKeyToFrames)->Apply([](benchmark::internal::Benchmark* b) { configure(b, 64); });
BENCHMARK(MoveRightKeyToFrames)->Apply([](benchmark::internal::Benchmark* b) { configure(b, 64); });

} // namespace
