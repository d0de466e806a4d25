// The app as a user meets it, timed from outside: the varandel binary on a private Xvfb of
// 1920×1080, each window its own app's, and a watching X client that notes every configure, map
// and focus change of every window, the app's own panels included. Each figure is printed at the
// end beside its target.
//
// - A new window: from its creation (its map request follows at once) until every window and
//   panel is quiet (nothing configured or mapped for 0.3 s), with 4, 16 and 64 windows open; the
//   same for closing one; a burst of 64 from the last window's map request until quiet.
// - A key: from the shortcut's key going down until the first configure of a window (move right)
//   or the first focus change (focus right), 4, 16 and 64 windows.
// - Presses without a response: the move pair (Control+Alt+Shift+Left, then Right) and the focus
//   pair (Control+Alt+Left, then Right) pressed one after another, each press waited for at most
//   1 s: a move press is answered when the focused window moves, a focus press when another window
//   gets the focus.
// - `varandel state` and `varandel windows` with 64 windows, beside `varandel help`.
// - Animations on (0.22 s), 64 windows, the strip scrolled from its first column to its last and
//   back: the intervals between frames, the time from the key to the first and to the last frame.
// - Idle processor time of the app over 10 s with 16 windows: with none of its windows open, with
//   Settings open and with the Welcome window open.
//
// Everything else on the machine competes for the processor; run on a quiet machine, or pinned
// (`taskset -c 2,3 scripts/bench`), for figures worth comparing. VARANDEL_BENCH_BRIEF=1 takes few
// samples (for CI).

#include "AppScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using appbench::brief;
using appbench::percentile;
using appbench::Scene;
using appbench::Seen;
namespace keysym = appbench::keysym;

// The printed table: each figure beside its target.
struct Figure {
    std::string name;
    std::string value;
    std::string target;
};
std::vector<Figure>& figures() {
    static std::vector<Figure> list;
    return list;
}
std::string ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    return text;
}
void note(const std::string& name, const std::string& value, const std::string& target) {
    figures().push_back({name, value, target});
}

const char* const animationsOff =
    std::getenv("VARANDEL_BENCH_DETAILED")
        ? R"({"animate": false, "animationDuration": 0, "hasCompletedOnboarding": true, "detailedLogging": true})"
        : R"({"animate": false, "animationDuration": 0, "hasCompletedOnboarding": true})";
const char* const animationsOn =
    R"({"animate": true, "animationDuration": 0.22, "hasCompletedOnboarding": true})";

Scene& still() {
    static Scene scene(animationsOff);
    return scene;
}

// ---- New and closed windows ------------------------------------------------------------------

void MapToQuiet(benchmark::State& state) {
    Scene& s = still();
    if (!s.ok()) return state.SkipWithError(s.error().c_str());
    const int count = static_cast<int>(state.range(0));
    if (!s.grow(count)) return state.SkipWithError("the windows never settled");
    std::vector<double> opened, closed;
    for (auto _ : state) {
        const xcb_window_t w = s.open(1).front();
        s.watcher().catchUp();
        const auto created = s.watcher().createdAt(w);
        const auto quiet = created ? s.watcher().quietAfter(*created) : std::nullopt;
        if (!quiet) return state.SkipWithError("the new window never settled");
        opened.push_back(*quiet - *created);
        state.SetIterationTime(*quiet - *created);

        s.close(w);
        s.watcher().catchUp();
        const auto gone = s.watcher().destroyedAt(w);
        const auto calm = gone ? s.watcher().quietAfter(*gone) : std::nullopt;
        if (!calm) return state.SkipWithError("closing never settled");
        closed.push_back(*calm - *gone);
        s.watcher().trim(*calm);
    }
    state.counters["open_median_ms"] = percentile(opened, 0.5) * 1000;
    state.counters["close_median_ms"] = percentile(closed, 0.5) * 1000;
    const std::string at = " (" + std::to_string(count) + " windows)";
    note("map -> every window quiet, median" + at, ms(percentile(opened, 0.5)), "< 10 ms");
    note("close -> every window quiet, median" + at, ms(percentile(closed, 0.5)), "< 10 ms");
}
BENCHMARK(MapToQuiet)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(brief() ? 2 : 20);

void BurstOf64ToQuiet(benchmark::State& state) {
    Scene& s = still();
    if (!s.ok()) return state.SkipWithError(s.error().c_str());
    std::vector<double> quietAfterLast, managed;
    for (auto _ : state) {
        if (!s.grow(0)) return state.SkipWithError("the strip never emptied");
        const auto burst = s.open(64);
        s.watcher().catchUp();
        double first = 1e300, last = 0;
        for (xcb_window_t w : burst)
            if (auto at = s.watcher().createdAt(w)) {
                first = std::min(first, *at);
                last = std::max(last, *at);
            }
        const auto quiet = s.watcher().quietAfter(last);
        if (!quiet) return state.SkipWithError("the burst never settled");
        // Every window of the burst mapped: the last map seen.
        double mapped = 0;
        for (const Seen& seen : s.watcher().since(first))
            if (seen.kind == Seen::Kind::map && std::find(burst.begin(), burst.end(), seen.window) != burst.end())
                mapped = std::max(mapped, seen.at);
        quietAfterLast.push_back(*quiet - last);
        managed.push_back(mapped - first);
        state.SetIterationTime(*quiet - last);
        s.watcher().trim(*quiet);
    }
    state.counters["quiet_after_last_ms"] = percentile(quietAfterLast, 0.5) * 1000;
    note("burst of 64: every window mapped, from the first map, median", ms(percentile(managed, 0.5)), "-");
    note("burst of 64: quiet after the last map, median", ms(percentile(quietAfterLast, 0.5)), "< 100 ms");
}
BENCHMARK(BurstOf64ToQuiet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(brief() ? 1 : 5);

// ---- Keys --------------------------------------------------------------------------------------

// The first configure of a window (or focus change, for `focus`) at or after `since`.
std::optional<double> firstResponse(Scene& s, double since, bool focus) {
    std::optional<double> first;
    s.watcher().waitFor(
        [&] {
            for (const Seen& seen : s.watcher().since(since))
                if ((focus ? seen.kind == Seen::Kind::focus : seen.kind == Seen::Kind::configure) &&
                    s.watcher().isClient(seen.window)) {
                    first = seen.at;
                    return true;
                }
            return false;
        },
        1.0);
    return first;
}

void KeyToFirstChange(benchmark::State& state, bool focus) {
    Scene& s = still();
    if (!s.ok()) return state.SkipWithError(s.error().c_str());
    const int count = static_cast<int>(state.range(0));
    if (!s.grow(count)) return state.SkipWithError("the windows never settled");
    std::vector<double> samples;
    bool right = false;
    for (auto _ : state) {
        // Left and right in turn, so the focus stays inside the strip.
        std::vector<xcb_keysym_t> modifiers{keysym::control, keysym::alt};
        if (!focus) modifiers.push_back(keysym::shift);
        const double at = s.keys().chord(modifiers, right ? keysym::right : keysym::left);
        right = !right;
        const auto first = firstResponse(s, at, focus);
        if (!first) return state.SkipWithError("a press went unanswered");
        samples.push_back(*first - at);
        state.SetIterationTime(*first - at);
        s.sync();
        if (auto quiet = s.watcher().quietAfter(at, 0.05)) s.watcher().trim(*quiet);
    }
    state.counters["p90_ms"] = percentile(samples, 0.9) * 1000;
    const std::string at = " (" + std::to_string(count) + " windows)";
    if (focus)
        note("key -> first focus change, p90 (focus)" + at, ms(percentile(samples, 0.9)), "< 2 ms");
    else
        note("key -> first configure, p90 (move)" + at, ms(percentile(samples, 0.9)), "< 2 ms");
}
void MoveKeyToFirstConfigure(benchmark::State& state) {
    KeyToFirstChange(state, false);
}
void FocusKeyToFirstFocus(benchmark::State& state) {
    KeyToFirstChange(state, true);
}
void keyArgs(benchmark::internal::Benchmark* b, int count) {
    b->Arg(count)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(brief() ? 4 : 60);
}
BENCHMARK(MoveKeyToFirstConfigure)->Apply([](auto* b) { keyArgs(b, 4); });
BENCHMARK(FocusKeyToFirstFocus)->Apply([](auto* b) { keyArgs(b, 4); });
BENCHMARK(MoveKeyToFirstConfigure)->Apply([](auto* b) { keyArgs(b, 16); });
BENCHMARK(FocusKeyToFirstFocus)->Apply([](auto* b) { keyArgs(b, 16); });
BENCHMARK(MoveKeyToFirstConfigure)->Apply([](auto* b) { keyArgs(b, 64); });
BENCHMARK(FocusKeyToFirstFocus)->Apply([](auto* b) { keyArgs(b, 64); });

// Presses in a row; each is answered when the focused window moves (move pair) or another window
// gets the focus (focus pair) within a second of it.
struct Tally {
    int pressed = 0;
    int unanswered = 0;
};
Tally& tally() {
    static Tally t;
    return t;
}

void PressesWithoutResponse(benchmark::State& state) {
    Scene& s = still();
    if (!s.ok()) return state.SkipWithError(s.error().c_str());
    const int count = static_cast<int>(state.range(0));
    const bool focus = state.range(1) != 0;
    if (!s.grow(count)) return state.SkipWithError("the windows never settled");
    // 10,000 presses in all: the two pairs at three window counts.
    const int presses = brief() ? 20 : 1668;
    int unanswered = 0;
    for (auto _ : state) {
        bool right = false;
        for (int i = 0; i < presses; ++i) {
            const xcb_window_t focused = s.keys().focus();
            s.watcher().catchUp();
            const auto before = s.watcher().frameOf(focused);
            std::vector<xcb_keysym_t> modifiers{keysym::control, keysym::alt};
            if (!focus) modifiers.push_back(keysym::shift);
            const double at = s.keys().chord(modifiers, right ? keysym::right : keysym::left);
            right = !right;
            const bool answered = s.watcher().waitFor(
                [&] {
                    for (const Seen& seen : s.watcher().since(at)) {
                        if (focus && seen.kind == Seen::Kind::focus && seen.window != focused &&
                            s.watcher().isClient(seen.window))
                            return true;
                        if (!focus && seen.kind == Seen::Kind::configure && seen.window == focused &&
                            before && !(seen.frame == *before))
                            return true;
                    }
                    return false;
                },
                1.0);
            if (!answered) {
                ++unanswered;
                if (std::getenv("VARANDEL_BENCH_DETAILED"))
                    std::fprintf(stderr, "unanswered press %d at %.6f (%s)\n", i, at, right ? "left" : "right");
                // Back to a known state: everything the app had to do is done.
                s.sync();
            }
            if (i % 64 == 63) s.watcher().trim(at);
        }
    }
    tally().pressed += presses;
    tally().unanswered += unanswered;
    state.counters["presses"] = presses;
    state.counters["unanswered"] = unanswered;
    note(std::string("presses without a response, ") + (focus ? "focus" : "move") + " pair (" +
             std::to_string(count) + " windows)",
         std::to_string(unanswered) + " of " + std::to_string(presses), "0");
}
BENCHMARK(PressesWithoutResponse)
    ->ArgsProduct({{4, 16, 64}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// ---- The command line ------------------------------------------------------------------------

void CommandLineAt64(benchmark::State& state) {
    Scene& s = still();
    if (!s.ok()) return state.SkipWithError(s.error().c_str());
    if (!s.grow(64)) return state.SkipWithError("the windows never settled");
    std::vector<double> help, dump, list;
    auto timed = [&](const std::vector<std::string>& args, std::vector<double>& into) {
        const double start = host::monotonicSeconds();
        const int status = s.command(args);
        into.push_back(host::monotonicSeconds() - start);
        return status == 0;
    };
    for (auto _ : state) {
        // Side by side in every round, so a machine whose speed drifts moves all three alike.
        if (!timed({"help"}, help) || !timed({"state"}, dump) || !timed({"windows"}, list))
            return state.SkipWithError("a command failed");
    }
    const double h = percentile(help, 0.5), d = percentile(dump, 0.5), l = percentile(list, 0.5);
    state.counters["help_ms"] = h * 1000;
    state.counters["state_ms"] = d * 1000;
    state.counters["windows_ms"] = l * 1000;
    note("`varandel help`, median (64 windows)", ms(h), "-");
    note("`varandel state` above `varandel help`, median (64 windows)", ms(d - h), "< 1 ms");
    note("`varandel windows` above `varandel help`, median (64 windows)", ms(l - h), "-");
}
BENCHMARK(CommandLineAt64)->Iterations(brief() ? 3 : 100)->Unit(benchmark::kMillisecond);

// ---- Idle ------------------------------------------------------------------------------------

// The app's own managed windows (Settings, Welcome), from the client list.
std::vector<xcb_window_t> appWindows(Scene& s) {
    const host::XConnection& x = s.watcher().x();
    std::vector<xcb_window_t> mine;
    for (std::uint32_t w : host::propertyWords(x, x.root(), x.atoms()._NET_CLIENT_LIST, XCB_ATOM_WINDOW)) {
        auto pid = host::propertyWords(x, w, x.atoms()._NET_WM_PID, XCB_ATOM_CARDINAL);
        if (!pid.empty() && static_cast<pid_t>(pid[0]) == s.app()) mine.push_back(w);
    }
    return mine;
}

void closeAppWindows(Scene& s) {
    const host::XConnection& x = s.watcher().x();
    for (xcb_window_t w : appWindows(s)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = x.atoms()._NET_CLOSE_WINDOW;
        event.data.data32[1] = 2; // a pager's request
        xcb_send_event(x.raw(), 0, x.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    x.sync();
    s.sync();
}

void IdleCpu(benchmark::State& state) {
    Scene& s = still();
    if (!s.ok()) return state.SkipWithError(s.error().c_str());
    if (!s.grow(16)) return state.SkipWithError("the windows never settled");
    const double seconds = brief() ? 1 : 10;
    const char* const names[] = {"none of its windows", "Settings", "the Welcome window"};
    const char* const commands[] = {nullptr, "settings", "welcome"};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            closeAppWindows(s);
            if (commands[i] && s.command({commands[i]}) != 0) return state.SkipWithError("a window did not open");
            s.sync();
            // What opening the window set off is over before the count starts.
            s.watcher().quietAfter(host::monotonicSeconds(), 0.5);
            const double before = s.cpuSeconds();
            const auto threadsBefore = s.cpuSecondsByThread();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            const double used = s.cpuSeconds() - before;
            // Who used it, for finding out why.
            for (const auto& [thread, total] : s.cpuSecondsByThread()) {
                const auto earlier = threadsBefore.find(thread);
                const double spent = total - (earlier == threadsBefore.end() ? 0 : earlier->second);
                if (spent > 0) std::fprintf(stderr, "idle with %s open: %s used %.0f ms\n", names[i], thread.c_str(), spent * 1000);
            }
            state.counters[std::string("cpu_ms_") + std::to_string(i)] = used * 1000;
            note(std::string("idle processor time over ") + std::to_string(int(seconds)) +
                     " s, 16 windows, with " + names[i] + " open",
                 ms(used), "0");
        }
        closeAppWindows(s);
    }
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

// ---- Animations ------------------------------------------------------------------------------

Scene& moving() {
    static Scene scene(animationsOn);
    return scene;
}

void ScrollFrames(benchmark::State& state) {
    Scene& s = moving();
    if (!s.ok()) return state.SkipWithError(s.error().c_str());
    if (!s.grow(64)) return state.SkipWithError("the windows never settled");
    constexpr double duration = 0.22;
    std::vector<double> intervals, firsts, totals;
    bool right = false;
    for (auto _ : state) {
        s.sync();
        // Focus the last column, then the first: the strip scrolls its whole length.
        const double at = s.keys().chord({keysym::control, keysym::alt, keysym::super},
                                         right ? keysym::right : keysym::left);
        right = !right;
        const auto quiet = s.watcher().quietAfter(at, 0.2);
        if (!quiet) return state.SkipWithError("the scroll never ended");
        // A frame is every configure written in one go: those that came within 3 ms of the one
        // before.
        std::vector<double> frames;
        for (const Seen& seen : s.watcher().since(at)) {
            if (seen.kind != Seen::Kind::configure || !s.watcher().isClient(seen.window)) continue;
            if (frames.empty() || seen.at - frames.back() > 0.003) frames.push_back(seen.at);
        }
        s.watcher().trim(*quiet);
        if (frames.size() < 2) continue; // already at that end
        for (std::size_t i = 1; i < frames.size(); ++i)
            intervals.push_back(frames[i] - frames[i - 1]);
        firsts.push_back(frames.front() - at);
        totals.push_back(frames.back() - at);
        state.SetIterationTime(frames.back() - at);
    }
    // Two scrolls in a brief run can both be lost to the chord fault still open: the brief run only
    // shows the benchmark runs, so there it says so as a figure instead of failing the run.
    if (intervals.empty() && brief()) {
        state.counters["moved"] = 0;
        return;
    }
    if (intervals.empty()) return state.SkipWithError("nothing moved");
    state.counters["interval_p90_ms"] = percentile(intervals, 0.9) * 1000;
    state.counters["interval_max_ms"] = percentile(intervals, 1.0) * 1000;
    state.counters["first_median_ms"] = percentile(firsts, 0.5) * 1000;
    state.counters["total_median_ms"] = percentile(totals, 0.5) * 1000;
    note("animations on, 64 windows scrolled: frame interval p90", ms(percentile(intervals, 0.9)),
         "< 18 ms at 60 Hz");
    note("animations on, 64 windows scrolled: longest frame interval", ms(percentile(intervals, 1.0)), "<= 34 ms");
    note("animations on, 64 windows scrolled: key -> last frame, median (configured " + ms(duration) + ")",
         ms(percentile(totals, 0.5)), "within 16.7 ms of " + ms(duration));
    note("animations on, 64 windows scrolled: key -> first change, median", ms(percentile(firsts, 0.5)),
         "<= 16.7 ms");
}
BENCHMARK(ScrollFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(brief() ? 2 : 40);

// ---- The table -------------------------------------------------------------------------------

void Figures(benchmark::State& state) {
    for (auto _ : state) {
    }
    std::printf("\n%-86s %-16s %s\n", "figure", "measured", "target");
    for (const Figure& f : figures())
        std::printf("%-86s %-16s %s\n", f.name.c_str(), f.value.c_str(), f.target.c_str());
    std::printf("presses without a response in all: %d of %d (target 0 in 10,000)\n\n", tally().unanswered,
                tally().pressed);
    std::fflush(stdout);
}
BENCHMARK(Figures)->Iterations(1);

} // namespace
