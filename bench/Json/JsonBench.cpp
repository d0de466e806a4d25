/*
 * Times writing JSON compactly, writing it with three formatting flags on, parsing it, and
 * formatting single doubles. The writers and the parser share one generated document, built before
 * the timed loop so its construction is not measured. They run at 4 and 64 strips, which shows how
 * cost grows with size.
 */
#include "Json/Json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A document shaped like a saved session: strips of columns of windows with titles and paths.
json::Ordered sessionLike(int strips) {
    json::Ordered root;
    root["strips"] = json::Ordered::array();
    for (int s = 0; s < strips; ++s) {
        json::Ordered strip;
        strip["display"] = "display-" + std::to_string(s);
        strip["space"] = 1000 + s;
        strip["columns"] = json::Ordered::array();
        for (int c = 0; c < 6; ++c) {
            json::Ordered column;
            // Widths run from 1/2 down to 1/7, so short decimals mix with long repeating ones.
            column["width"] = 1.0 / (c + 2);
            column["weights"] = json::Ordered::array({1, 0.5});
            column["windows"] = json::Ordered::array();
            // Ids stay distinct within a document: strip 2, column 3, window 1 gives 231. With 12
            // windows a strip, 64 strips hold 768.
            for (int w = 0; w < 2; ++w)
                column["windows"].push_back({{"id", s * 100 + c * 10 + w},
                                             {"bundleID", "org.example.editor"},
                                             {"title", "~/src/file.cpp"}});
            strip["columns"].push_back(column);
        }
        strip["seen"] = 762514200.123456;
        root["strips"].push_back(strip);
    }
    return root;
}

void BM_WriteCompact(benchmark::State& state) {
    auto doc = sessionLike(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::write(doc));
}
BENCHMARK(BM_WriteCompact)->Arg(4)->Arg(64);

void BM_WritePrettySorted(benchmark::State& state) {
    auto doc = sessionLike(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::write(doc, {true, true, true}));
}
BENCHMARK(BM_WritePrettySorted)->Arg(4)->Arg(64);

void BM_Parse(benchmark::State& state) {
    std::string text = *json::write(sessionLike(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    // Counts the compact text once per iteration, so the result also reports bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->Arg(4)->Arg(64);

void BM_FormatDouble(benchmark::State& state) {
    double d = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(json::formatDouble(d));
        // A new value each pass, 0.1, then about 0.47, keeps one input's digits from deciding the
        // figure.
        d += 0.37;
    }
}
BENCHMARK(BM_FormatDouble);

} // namespace
