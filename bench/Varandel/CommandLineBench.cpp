// Wall time of a command-line call: `varandel help` (answered by the tool alone) and `varandel
// state` (a round trip over the control socket to an app that writes state.json), each beside a
// process that does nothing, all in one run. The target: within 1.5 ms of that floor.
#include "Brevant/Commands.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppCommands.h"
#include "Varandel/Settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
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

// Runs a program to its end with its output thrown away.
void runToEnd(benchmark::State& state, const std::vector<std::string>& arguments) {
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("could not start the program");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&files);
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

} // namespace

BENCHMARK(BM_ProcessThatDoesNothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VarandelHelp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VarandelStateRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
