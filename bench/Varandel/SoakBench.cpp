// A soak of the running app: 10,000 windows opened and closed, 200 at a time from an app that
// then quits, against the varandel binary on a private X server, with the app's resident memory printed at
// the start, after every 1,000 windows and once all have closed. Memory that grows with every window that
// ever lived (a table nobody prunes) shows as a steady climb; the target is at most 1 MB between the first
// 1,000 windows and the last. With VARANDEL_BENCH_BRIEF set, 1,000 windows, printed every 200.
// VARANDEL_SOAK_APP names a command to run in the app's place, such as a script that runs the app
// under a heap profiler (the memory printed is then that command's).

#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/Spawn.h"
#include "Host/Desktop/support/TestClient.h"
#include "Host/Desktop/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Resident memory of a process in kilobytes, from /proc; 0 when it cannot be read.
long residentKB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

bool brief() {
    const char* value = std::getenv("VARANDEL_BENCH_BRIEF");
    return value && *value && std::string(value) != "0";
}

void WindowChurnSoak(benchmark::State& state) {
    const int total = brief() ? 1000 : 10000;
    const int batch = 200;
    const int every = brief() ? 200 : 1000;

    desktoptest::XvfbServer server;
    std::string error;
    if (!server.start(&error)) {
        state.SkipWithError(("no private X server: " + error).c_str());
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("varandel-soak-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    desktoptest::SpawnOptions options;
    options.environment = {{"DISPLAY", server.display()},
                           {"HOME", home.string()},
                           {"XDG_CONFIG_HOME", (home / ".config").string()},
                           {"XDG_DATA_HOME", (home / ".local/share").string()},
                           {"XDG_CACHE_HOME", (home / ".cache").string()}};
    options.quiet = true;
    desktoptest::XWatcher watcher(server.display());
    desktoptest::TestClient client(server.display());
    // VARANDEL_SOAK_APP runs another command in the app's place (the app under a heap profiler).
    const char* other = std::getenv("VARANDEL_SOAK_APP");
    const pid_t app = desktoptest::spawnProcess({other && *other ? other : VARANDEL_BINARY}, options, &error);
    if (app <= 0) {
        state.SkipWithError(("cannot start the app: " + error).c_str());
        return;
    }

    // Tiled windows stand as tall as the visible frame less the gaps.
    auto tiled = [&](const std::vector<xcb_window_t>& windows) {
        for (xcb_window_t w : windows)
            if (desktoptest::geometryOf(watcher.x(), w).height() != 780) return false;
        return true;
    };
    // One window opened and tiled shows the app has handled everything before it, then it closes.
    int opened = 0;
    auto probe = [&] {
        const std::string name = "probe" + std::to_string(opened++);
        const xcb_window_t w = client.open(name, "w=300 h=200");
        const bool ok = w && watcher.waitUntil([&] { return tiled({w}); }, 30);
        client.command("destroy " + name);
        return ok;
    };

    long start = 0, afterFirst = 0, afterAll = 0;
    for (auto _ : state) {
        if (!probe()) {
            state.SkipWithError("the app never tiled a window");
            break;
        }
        start = residentKB(app);
        std::printf("resident memory at the start: %ld kB\n", start);
        int done = 0;
        bool ok = true;
        while (done < total && ok) {
            // Each batch comes from an app of its own that quits afterwards, as apps come and go,
            // so what is kept per app is churned as well as what is kept per window.
            desktoptest::TestClient owner(server.display());
            std::vector<xcb_window_t> windows;
            std::vector<std::string> names;
            for (int i = 0; i < batch; ++i) {
                names.push_back("w" + std::to_string(done + i));
                windows.push_back(owner.open(names.back(), "w=300 h=200"));
            }
            ok = watcher.waitUntil([&] { return tiled(windows); }, 60);
            for (const auto& name : names)
                owner.command("destroy " + name);
            owner.quit();
            done += batch;
            if (done % every == 0) {
                ok = ok && probe();
                const long now = residentKB(app);
                if (done == every) afterFirst = now;
                std::printf("resident memory after %d windows: %ld kB\n", done, now);
                std::fflush(stdout);
            }
        }
        if (!ok) {
            state.SkipWithError("the app stopped tiling the windows");
            break;
        }
        probe();
        afterAll = residentKB(app);
        std::printf("resident memory after all %d windows closed: %ld kB (%+ld kB since the first %d)\n",
                    total, afterAll, afterAll - afterFirst, every);
        std::fflush(stdout);
    }
    state.counters["startKB"] = static_cast<double>(start);
    state.counters["firstKB"] = static_cast<double>(afterFirst);
    state.counters["endKB"] = static_cast<double>(afterAll);
    state.counters["growthKB"] = static_cast<double>(afterAll - afterFirst);
    desktoptest::stopProcess(app, 10);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}
BENCHMARK(WindowChurnSoak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
