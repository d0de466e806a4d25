/*
 * Times three steps of bringing a session back: matching live windows to saved ones, rebuilding a
 * strip from those matches, and a round trip through the file encoding. All three read one
 * constant fixture, built on first use before a timing loop starts, so its cost is not measured.
 * Matching is timed on its own; the rebuild benchmark runs it once beforehand and reuses the
 * result in each iteration.
 */
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VarandelCore/SessionFile.h"
#include "VarandelCore/SessionRestore.h"

namespace {

using namespace varandel;

// A session of 1,000 windows of 40 apps over 10 strips, and 1,000 live windows after a restart:
// a third kept their numbers, a third have new numbers and their old titles, a third are new
// windows of the same apps, offered in shuffled order.
struct Fixture {
    SavedSession session;
    std::vector<LiveWindow> live;
    Strip strip;

    Fixture() {
        std::mt19937 rng(42);
        std::vector<SavedWindow> saved;
        // App names repeat every 40 windows, so each app has 25 windows that differ only in number
        // and title.
        for (std::uint32_t i = 0; i < 1000; ++i)
            saved.push_back({1000 + i, "org.app" + std::to_string(i % 40), "Document " + std::to_string(i)});
        for (int s = 0; s < 10; ++s) {
            SavedStrip strip;
            strip.display = "display-" + std::to_string(s % 2);
            strip.space = static_cast<std::uint64_t>(s);
            for (int c = 0; c < 50; ++c) {
                SavedColumn column{0.5, c % 5 == 0, {1.0, 2.0}, {}};
                // Strip s takes saved windows s * 100 to s * 100 + 99, two per column: strip 3,
                // column 7 holds indexes 314 and 315, so no window is saved twice.
                column.windows = {saved[s * 100 + c * 2], saved[s * 100 + c * 2 + 1]};
                strip.columns.push_back(column);
            }
            session.strips.push_back(strip);
        }
        for (std::uint32_t i = 0; i < 1000; ++i) {
            const SavedWindow& w = saved[i];
            switch (i % 3) {
            case 0:
                live.push_back({w.id, w.bundleID, w.title});
                break;
            case 1:
                // New numbers run from 5001 to 5998, clear of the saved 1000 to 1999, so none
                // equals a saved number by accident.
                live.push_back({5000 + i, w.bundleID, w.title});
                break;
            default:
                live.push_back({5000 + i, w.bundleID, "Untitled"});
                break;
            }
        }
        // The fixed seed gives the same order on each run with the same standard library.
        std::shuffle(live.begin(), live.end(), rng);
        for (const auto& w : live)
            strip.insertWindow(w.id, 0.5, std::nullopt, false);
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void BM_SessionMatch1000x1000(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        SessionMatches matches = SessionRestore::match(f.live, f.session);
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_SessionMatch1000x1000)->Unit(benchmark::kMillisecond);

void BM_SessionRebuild1000(benchmark::State& state) {
    const Fixture& f = fixture();
    SessionMatches matches = SessionRestore::match(f.live, f.session);
    for (auto _ : state) {
        Strip rebuilt = SessionRestore::rebuild(f.strip, matches, f.session);
        benchmark::DoNotOptimize(rebuilt);
    }
}
BENCHMARK(BM_SessionRebuild1000)->Unit(benchmark::kMillisecond);

void BM_SessionEncodeDecode1000(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto bytes = SessionFile::encode(f.session);
        auto back = SessionFile::decode(bytes.value_or(""));
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_SessionEncodeDecode1000)->Unit(benchmark::kMillisecond);

} // namespace
