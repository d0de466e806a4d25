// Wall time of a command-line call: `varandel help` (answered by the tool alone) and `varandel
// state` (a round trip over the control socket to an app that writes state.json), each beside a
// process that does nothing, all in one run. The target: within 1.5 ms of that floor. And `varandel
// state` while other clients leave large replies unread: within 100 ms.
#include "Brevant/Commands.h"
#include "Brevant/ControlSocket.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppCommands.h"
#include "Varandel/Settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The app's side: a state dump of a few strips, as small as a real one with three windows.
class StateOnly : public varandel::AppCommandTarget {
    void debugState(std::function<void(json::Value)> done) override {
        json::Value strips = json::Value::array();
        for (int i = 0; i < 3; ++i)
            strips.push_back({{"columns", json::Value::array({{{"windows", {i}}}})}});
        done({{"running", true}, {"strips", strips}});
    }
    json::Value windowList() override { return json::Value::array(); }
    void retile() override {}
    void start() override {}
    void stop() override {}
    bool tracks(varandel::WindowID) override { return false; }
    std::optional<varandel::WindowID> focusedWindow() override { return std::nullopt; }
    std::string appName(varandel::WindowID) override { return ""; }
    std::string bundleID(varandel::WindowID) override { return ""; }
    void focusWindow(varandel::WindowID) override {}
    void setWidth(double) override {}
    void goToStrip(const std::string&) override {}
    void nameStripHere(const std::optional<std::string>&) override {}
    std::vector<LearnedFact> learned() override { return {}; }
    void forget(const LearnedFact&) override {}
    void explain(varandel::WindowID,
                 std::function<void(std::optional<std::vector<std::string>>)> done) override {
        done(std::nullopt);
    }
    void perform(varandel::Action) override {}
    void showSettings(const std::string&) override {}
    void showWelcome() override {}
    std::vector<std::string> snapshot(const std::filesystem::path&) override { return {}; }
    std::optional<std::string> displayName(const std::string&) override { return std::nullopt; }
};

// Runs a program to its end with its output thrown away; false when it couldn't start or failed.
bool runOnce(const std::vector<std::string>& arguments) {
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    if (!started) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runToEnd(benchmark::State& state, const std::vector<std::string>& arguments) {
    for (auto _ : state) {
        if (!runOnce(arguments)) {
            state.SkipWithError("the program failed");
            break;
        }
    }
}

double secondsOf(const std::vector<std::string>& arguments, bool* ok) {
    const auto start = std::chrono::steady_clock::now();
    *ok = runOnce(arguments) && *ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct App {
    App() {
        folder = std::filesystem::temp_directory_path() / ("varandel-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        brevant::AppIdentity::setCurrent(varandel::varandelIdentity());
        varandel::Settings::makeShared(std::make_shared<host::InMemoryDefaults>(),
                                       brevant::SettingsAccess::readWrite);
        varandel::AppCommands::add();
        varandel::AppCommands::setTarget(std::make_shared<StateOnly>());
        brevant::Commands::Command megabyte;
        megabyte.name = "megabyte";
        megabyte.summary = "A reply of a mebibyte";
        megabyte.run = [](std::vector<std::string>, brevant::Commands::ReplyCallback reply) {
            reply(brevant::Commands::Ok{std::string(1 << 20, 'x')});
        };
        brevant::Commands::add(std::move(megabyte));
        brevant::Commands::listen([](std::function<void()> task) { task(); });
    }
    ~App() {
        brevant::Commands::stopListening();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

App& app() {
    static App shared;
    return shared;
}

void BM_ProcessThatDoesNothing(benchmark::State& state) {
    app();
    runToEnd(state, {"/bin/true"});
}

void BM_VarandelHelp(benchmark::State& state) {
    app();
    runToEnd(state, {VARANDEL_BINARY, "help"});
}

void BM_VarandelStateRoundTrip(benchmark::State& state) {
    app();
    runToEnd(state, {VARANDEL_BINARY, "state"});
}

// The three side by side in every iteration, so that a machine whose speed drifts during the run
// (a busy neighbour, a clock that changes) moves the floor and the commands alike: the counters are
// the median of each iteration's difference from the floor, the figure the target is about.
void BM_AboveTheFloor(benchmark::State& state) {
    app();
    std::vector<double> help, round;
    bool ok = true;
    for (auto _ : state) {
        const double floor = secondsOf({"/bin/true"}, &ok);
        help.push_back(secondsOf({VARANDEL_BINARY, "help"}, &ok) - floor);
        const double trip = secondsOf({VARANDEL_BINARY, "state"}, &ok);
        round.push_back(trip - floor);
        state.SetIterationTime(trip);
        if (!ok) {
            state.SkipWithError("a program failed");
            break;
        }
    }
    state.counters["help_above_floor_ms"] = median(help) * 1000;
    state.counters["state_above_floor_ms"] = median(round) * 1000;
}

// A client that asks for the mebibyte and does not read it; its descriptor once the first bytes of
// its reply wait unread in its socket, or -1.
int stalledClient() {
    auto path = brevant::Commands::socketPath();
    auto address = path ? brevant::controlsocket::address(path->string()) : std::nullopt;
    if (!address) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0) {
        close(fd);
        return -1;
    }
    brevant::controlsocket::writeAll(fd, R"({"command":"megabyte","arguments":[]})");
    shutdown(fd, SHUT_WR);
    pollfd arrived{fd, POLLIN, 0};
    if (poll(&arrived, 1, 10'000) != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

// `varandel state` while three clients sit on unread replies of a mebibyte each, made afresh for
// every call. Replies go out as their clients take them, so the three hold up nothing. The target:
// an answer within 100 ms; the counter is the median call.
void BM_StateBesideThreeUnreadReplies(benchmark::State& state) {
    app();
    std::vector<double> trips;
    bool ok = true;
    for (auto _ : state) {
        std::vector<int> stalled;
        for (int i = 0; i < 3; ++i)
            stalled.push_back(stalledClient());
        const bool stalledAll = std::all_of(stalled.begin(), stalled.end(), [](int fd) { return fd >= 0; });
        const double trip = secondsOf({VARANDEL_BINARY, "state"}, &ok);
        trips.push_back(trip);
        state.SetIterationTime(trip);
        for (int fd : stalled)
            if (fd >= 0) close(fd);
        if (!ok || !stalledAll) {
            state.SkipWithError(!ok ? "varandel state failed" : "a client got no reply to sit on");
            break;
        }
    }
    state.counters["state_ms_beside_three_unread"] = median(trips) * 1000;
}

} // namespace

BENCHMARK(BM_StateBesideThreeUnreadReplies)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AboveTheFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ProcessThatDoesNothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VarandelHelp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VarandelStateRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
