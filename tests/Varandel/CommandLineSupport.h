/*
 * Runs the built varandel as a child process while the test process plays the app it talks to. A
 * test calls serve to listen on the control socket with a target of its choice, then run, which
 * spawns the child, carries out the commands the server queues, and returns the exit status and
 * both outputs. The queue, its mutex and the eventfd wake join the server's thread to the test's
 * thread, so a served command is carried out only while run is polling. The environment is
 * switched to private folders before any child starts, because the child inherits it.
 * RecordingTarget stands where the app would and keeps what it was asked for the test to compare.
 */
#pragma once

#include "Brevant/Commands.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppCommands.h"
#include "Varandel/Settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace varandel::commandtest {

// What a run of the built varandel printed and how it ended.
struct Finished {
    // Stays -1 when the child could not be started or did not exit by itself, so it can't be
    // mistaken for an exit code, which is 0 to 255.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads up to the end of the stream instead of asking for a size first, so it also works on /proc
// files, which report a size of 0. A file that can't be opened gives an empty string.
inline std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A started run of the built varandel: its process, and the files its output goes to.
struct Started {
    pid_t pid = 0;
    std::filesystem::path out;
    std::filesystem::path err;
};

// Starts the built varandel with these arguments in `workDir`, reading nothing, its output going to
// files in `folder`; nothing when it could not be started.
inline std::optional<Started> startVarandel(const std::vector<std::string>& arguments,
                                            const std::filesystem::path& folder,
                                            const std::filesystem::path& workDir) {
    // The same two files serve each run in a folder and are truncated at the start, so a run's
    // output must be collected before the next one begins.
    Started started{0, folder / "out.txt", folder / "err.txt"};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, started.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, started.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // File actions are carried out in the order they were added, so the child changes folder after
    // its output files are open.
    posix_spawn_file_actions_addchdir_np(&files, workDir.c_str());
    std::vector<std::string> all{VARANDEL_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, which must therefore not grow or go away before
    // posix_spawn returns.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Passing environ hands the child the HOME and XDG values that SetUp set. The result is an
    // error number, with 0 for success; errno is not used.
    const int failed = posix_spawn(&started.pid, VARANDEL_BINARY, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    EXPECT_EQ(failed, 0);
    if (failed) return std::nullopt;
    return started;
}

// Collects a run that `finished` in time, or kills one that did not: its status and output.
inline Finished collect(const Started& started, bool finished) {
    // The kill comes before waitpid, which would otherwise block for as long as a stuck child
    // runs.
    if (!finished) kill(started.pid, SIGKILL);
    int status = 0;
    waitpid(started.pid, &status, 0);
    EXPECT_TRUE(finished) << "varandel did not finish";
    Finished result;
    // An exit with code 2 gives 2; a child ended by a signal, such as the SIGKILL above, gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read once the child has been reaped, when it can write no more.
    result.out = slurp(started.out);
    result.err = slurp(started.err);
    return result;
}

// Runs the built varandel with HOME and the XDG folders in a private folder. Commands the app's
// server hands to its main thread are queued here and run on the test's thread while the child
// runs, as the app's main loop would run them.
class CommandLineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        brevant::AppIdentity::setCurrent(
            brevant::AppIdentity("Varandel", "org.varandel.Varandel", "varandel/varandel"));
        // The log is shared by the whole process, so it is emptied here to let a test read just
        // the records it caused.
        host::LogSink::shared().recent().clear();
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char pattern[] = "/tmp/varandel-cli-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
        // An unset variable is kept as nullopt, apart from one set to the empty string, so
        // TearDown can unset it again.
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "VARANDEL_TEST_HOOKS"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", (folder / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        unsetenv("VARANDEL_TEST_HOOKS");
        std::filesystem::create_directories(folder / "home");
        std::filesystem::create_directories(folder / "work");
        // Non-blocking, because run reads it on each pass, also when nothing was posted.
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        brevant::Commands::resetForTesting();
        Settings::makeShared(std::make_shared<host::InMemoryDefaults>(), brevant::SettingsAccess::readWrite);
    }

    void TearDown() override {
        // Listening ends before the target is cleared and the eventfd closed, as the listen
        // callback uses the fixture's queue and wake.
        brevant::Commands::stopListening();
        AppCommands::setTarget(nullptr);
        brevant::Commands::resetForTesting();
        Settings::makeShared(std::make_shared<host::InMemoryDefaults>(), brevant::SettingsAccess::readOnly);
        close(wake);
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::filesystem::remove_all(folder);
        brevant::AppIdentity::resetForTesting();
    }

    // The app's side in this process: its commands, over the given target, served on the socket.
    void serve(std::shared_ptr<AppCommandTarget> target) {
        AppCommands::add();
        AppCommands::setTarget(std::move(target));
        ASSERT_TRUE(brevant::Commands::listen([this](std::function<void()> task) {
            {
                // Held just for the push; run takes the same mutex to empty the queue.
                std::lock_guard lock(mutex);
                tasks.push_back(std::move(task));
            }
            // Wakes the poll in run. The counter adds up, so three tasks posted before a pass
            // leave it at 3 and a single read sets it back to 0.
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = write(wake, &one, sizeof one);
        }));
    }

    // Blocks until the child exits or about 20 seconds pass, carrying out queued commands
    // meanwhile. Without that, a child waiting for its answer would never finish. A failed start
    // gives status -1 and empty outputs.
    Finished run(const std::vector<std::string>& arguments) {
        auto started = startVarandel(arguments, folder, folder / "work");
        if (!started) return Finished{};
        child = started->pid;
        // A pidfd turns readable when its process ends, so one poll can wait for both the exit and
        // new tasks. The child isn't reaped until collect, so its pid can't have been reused here.
        const int exited = static_cast<int>(syscall(SYS_pidfd_open, started->pid, 0));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            pollfd polled[2] = {{exited, POLLIN, 0}, {wake, POLLIN, 0}};
            // The one-second limit lets the loop look at the deadline even when neither descriptor
            // stirs.
            poll(polled, 2, 1000);
            std::uint64_t count;
            // The counter is cleared before the queue is taken. A task posted in between is then
            // either taken now or leaves the counter set for the next pass; in the other order its
            // wake-up could be lost.
            [[maybe_unused]] auto drained = read(wake, &count, sizeof count);
            std::deque<std::function<void()>> due;
            {
                std::lock_guard lock(mutex);
                // The tasks are moved out under the lock and run without it, so the server can
                // queue more while one of them runs.
                due.swap(tasks);
            }
            for (auto& task : due)
                task();
            // Noted after the tasks have run, so commands taken in the same pass as the exit are
            // still carried out before run returns.
            if (polled[0].revents & POLLIN) done = true;
        }
        close(exited);
        child = 0;
        return collect(*started, done);
    }

    std::filesystem::path folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    int wake = -1;
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    // The running child's pid while run polls, and 0 otherwise; a task can use it to look at the
    // process that waits for its answer.
    pid_t child = 0;
};

// A target that records what the commands asked of it.
class RecordingTarget : public AppCommandTarget {
  public:
    // Answers before it returns, as explain does, so the reply is ready within the same task.
    void debugState(std::function<void(json::Value)> done) override {
        ++stateDumps;
        done(json::Value{{"running", true}, {"strips", json::Value::array()}});
    }
    json::Value windowList() override { return windows; }
    void retile() override {
        ++retiles;
        // Runs inside the retile command, before it has returned, so the hook can look at the
        // child in the middle of a request.
        if (onRetile) onRetile();
    }
    void start() override { calls.push_back("start"); }
    void stop() override { calls.push_back("stop"); }
    bool tracks(WindowID id) override { return names.count(id) > 0; }
    std::optional<WindowID> focusedWindow() override { return focused; }
    // The count check keeps operator[] from adding an empty entry, which would make tracks true
    // for an unknown window.
    std::string appName(WindowID id) override { return names.count(id) ? names[id] : ""; }
    std::string bundleID(WindowID id) override { return "com.example." + std::to_string(id); }
    void focusWindow(WindowID id) override { focusedIDs.push_back(id); }
    void setWidth(double width) override { widths.push_back(width); }
    void goToStrip(const std::string& named) override { strips.push_back(named); }
    void nameStripHere(const std::optional<std::string>& name) override { stripNames.push_back(name); }
    std::vector<LearnedFact> learned() override { return facts; }
    // Drops every fact equal to this one, and records the request even when none matched.
    void forget(const LearnedFact& fact) override {
        std::erase(facts, fact);
        forgotten.push_back(fact);
    }
    void explain(WindowID id, std::function<void(std::optional<std::vector<std::string>>)> done) override {
        // Window 99 plays the one that can't be explained; any other id gets the same two lines.
        if (id == 99)
            done(std::nullopt);
        else
            done(std::vector<std::string>{"It is tiled in strip 1.", "Column 2 of 3."});
    }
    void perform(Action action) override { performed.push_back(action); }
    void showSettings(const std::string& pane) override { panes.push_back(pane); }
    void showWelcome() override { calls.push_back("welcome"); }
    std::vector<std::string> snapshot(const std::filesystem::path&) override { return {}; }
    std::optional<std::string> displayName(const std::string& bundleID) override {
        if (bundleID == "com.example.mail") return "Mail.app";
        return std::nullopt;
    }

    int stateDumps = 0, retiles = 0;
    std::function<void()> onRetile;
    json::Value windows = json::Value::array();
    std::map<WindowID, std::string> names;
    std::optional<WindowID> focused;
    std::vector<std::string> calls, strips, panes;
    std::vector<std::optional<std::string>> stripNames;
    std::vector<WindowID> focusedIDs;
    std::vector<double> widths;
    std::vector<Action> performed;
    std::vector<LearnedFact> facts, forgotten;
};

} // namespace varandel::commandtest
