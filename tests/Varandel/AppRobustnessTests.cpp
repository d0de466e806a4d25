// The app as a user meets it, run as its own process on a private X server: it outlives a fault in
// any of its entry points, keeps one X window per window of its own, runs once per user, starts
// detached from the command that launched it, and takes options it does not know.
#include "AppProcessRig.h"
#include "Host/Desktop/XConnection.h"
#include "Json/Json.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace app_robustness_tests {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// What a run of a program printed, how it ended, and whether its output pipes reached their end
// (no process kept them open).
struct Ran {
    int status = -1; // exit status; -1 when it did not end in time or ended by a signal
    std::string out;
    std::string err;
    bool outputClosed = false;
};

// A program started with exactly this environment, its output on pipes read by the test.
class Program {
  public:
    Program(const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, err[1], STDERR_FILENO);
        std::vector<std::string> args = arguments;
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (const auto& [key, value] : environment)
            env.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }

    // Waits for the program to end and for both pipes to reach their end, at most `seconds`.
    Ran finish(double seconds) {
        Ran ran;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        const int ended = pid_ > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)) : -1;
        bool exited = false, outOpen = out_ >= 0, errOpen = err_ >= 0;
        while ((!exited || outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
            pollfd polled[3] = {
                {ended, POLLIN, 0}, {outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            poll(polled, 3, static_cast<int>(std::max<long long>(1, left.count())));
            if (!exited && (polled[0].revents & POLLIN)) {
                int status = 0;
                if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
                pid_ = -1;
                exited = true;
            }
            auto drain = [](int fd, std::string& into) {
                char chunk[4096];
                const ssize_t n = ::read(fd, chunk, sizeof chunk);
                if (n > 0) into.append(chunk, static_cast<std::size_t>(n));
                return n != 0; // open until the end
            };
            if (outOpen && (polled[1].revents & (POLLIN | POLLHUP))) outOpen = drain(out_, ran.out);
            if (errOpen && (polled[2].revents & (POLLIN | POLLHUP))) errOpen = drain(err_, ran.err);
        }
        if (ended >= 0) ::close(ended);
        ran.outputClosed = !outOpen && !errOpen;
        return ran;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
};

// The process at the other end of the control socket: the app serving it.
std::optional<pid_t> socketServer(const fs::path& socket) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    std::optional<pid_t> pid;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) pid = credentials.pid;
    }
    ::close(descriptor);
    return pid;
}

bool alive(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0 &&
           readAll("/proc/" + std::to_string(pid) + "/stat").find(") Z ") == std::string::npos;
}

// Ends a process that is not our child (the app a command started), waiting for it to go.
bool endProcess(pid_t pid, double seconds) {
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (ended < 0) return true;
    ::kill(pid, SIGTERM);
    pollfd p{ended, POLLIN, 0};
    const bool gone = poll(&p, 1, static_cast<int>(seconds * 1000)) == 1;
    if (!gone) ::kill(pid, SIGKILL);
    ::close(ended);
    return gone;
}

bool exists(const host::XConnection& x, xcb_window_t window) {
    return host::XReply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes_reply(
               x.raw(), xcb_get_window_attributes(x.raw(), window), nullptr)) != nullptr;
}

// Waits for the first of two processes of ours to end, on their process descriptors; it is reaped,
// and its id and status given. Nothing when neither ended within `guard` seconds.
std::optional<std::pair<pid_t, int>> firstToEnd(pid_t a, pid_t b, double guard) {
    const int fds[2] = {static_cast<int>(syscall(SYS_pidfd_open, a, 0)),
                        static_cast<int>(syscall(SYS_pidfd_open, b, 0))};
    pollfd ended[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    std::optional<std::pair<pid_t, int>> first;
    if (poll(ended, 2, static_cast<int>(guard * 1000)) > 0) {
        const pid_t pid = (ended[0].revents & POLLIN) ? a : b;
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) first = std::pair{pid, status};
    }
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    return first;
}

// The app run by the test: the client `varandel` (which becomes varandel-app) or varandel-app itself,
// with the private server and home, its standard error in a file. Every step the app is to see (a
// key, a window, a command) is followed by a sync with the app before the test looks.
class AppRun : public apptest::AppProcessRig {
  protected:
    fs::path support() const { return home / ".local/share/Varandel"; }
    fs::path socket() const { return support() / "control.sock"; }
    fs::path appLog() const { return home / "stderr.txt"; }

    // Everything a user's shell would give the programs, and the private server and home.
    std::map<std::string, std::string> userEnvironment() const {
        auto env = environment();
        env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
        env["VARANDEL_TEST_HOOKS"] = "1";
        return env;
    }

    pid_t start(const std::vector<std::string>& arguments, const fs::path& log) {
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        EXPECT_GE(err, 0);
        desktoptest::SpawnOptions options;
        options.environment = userEnvironment();
        options.dupFds = {{err, 1}, {err, 2}};
        std::string error;
        const pid_t pid = desktoptest::spawnProcess(arguments, options, &error);
        ::close(err);
        EXPECT_GT(pid, 0) << error;
        return pid;
    }

    void launch(const std::vector<std::string>& arguments = {VARANDEL_BINARY}) {
        app = start(arguments, appLog());
    }

    // A command run from a terminal: the client with these arguments, to its end.
    Ran command(const std::vector<std::string>& arguments, std::map<std::string, std::string> env = {}) {
        if (env.empty()) env = userEnvironment();
        std::vector<std::string> all{VARANDEL_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        Program program(all, env);
        return program.finish(30);
    }

    bool logSays(const std::string& text) const { return appOutput().find(text) != std::string::npos; }

    // The managed windows whose title is this, from the window manager's client list.
    std::vector<xcb_window_t> clientsTitled(const std::string& title) {
        const auto& x = watcher->x();
        std::vector<xcb_window_t> found;
        for (std::uint32_t w : host::propertyWords(x, x.root(), x.atoms()._NET_CLIENT_LIST, XCB_ATOM_WINDOW))
            if (host::propertyText(x, w, x.atoms()._NET_WM_NAME) == title) found.push_back(w);
        return found;
    }

    bool viewable(xcb_window_t window) {
        const auto& x = watcher->x();
        host::XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.raw(), xcb_get_window_attributes(x.raw(), window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool floatsAbove(xcb_window_t window) {
        const auto& x = watcher->x();
        const auto states = host::propertyWords(x, window, x.atoms()._NET_WM_STATE, XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), x.atoms()._NET_WM_STATE_ABOVE) != states.end();
    }

    xcb_window_t focus() { return desktoptest::inputFocus(watcher->x()); }
};

// ---- Faults in the app's entry points ----

using AppRobustness = AppRun;

// A fault in a command's handler, a main-queue task, a run-loop timer or a Qt slot is logged with
// where it came from; the app goes on tiling and answering.
TEST_F(AppRobustness, AFaultInAnyEntryPointIsLoggedAndTheAppGoesOn) {
    openWindows();
    launch();
    ASSERT_TRUE(syncApp()) << appOutput();
    ASSERT_TRUE(tiled()) << appOutput();

    Ran ran = command({"throw-test", "command"});
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "Couldn't run throw-test: a test fault in command\n");
    EXPECT_TRUE(logSays("The command throw-test threw: a test fault in command")) << appOutput();

    const struct {
        const char* where;
        const char* logged;
    } faults[] = {
        {"queue", "main: task threw: a test fault in queue"},
        {"timer", "a run-loop timer threw: a test fault in timer"},
        {"slot", "threw: a test fault in slot"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.where);
        ran = command({"throw-test", fault.where});
        ASSERT_TRUE(syncApp());
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_TRUE(logSays(fault.logged)) << appOutput();
    }
    EXPECT_TRUE(logSays("Handling ")) << "the slot's fault names the event it came with\n" << appOutput();

    ran = command({"state"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    auto state = json::parse(ran.out);
    ASSERT_TRUE(state && json::member(*state, "running")) << ran.out;
    EXPECT_TRUE(json::member(*state, "running")->get<bool>());
    EXPECT_TRUE(alive(app));
    EXPECT_TRUE(tiled());
}

// ---- The app's windows keep their X windows ----

using AppWindowsOnce = AppRun;

// The welcome window floats while another app is active and stops floating when the app is active
// again, in one and the same X window: moving the focus to other windows, by the command line and by
// shortcuts, never makes a new one, and closing and showing it again keeps it too.
TEST_F(AppWindowsOnce, TheWelcomeWindowKeepsItsXWindowThroughShortcutsAndReopening) {
    desktoptest::keysDoNotRepeat(watcher->x());
    desktoptest::FakeInput input(watcher->x());
    openWindows();
    launch();
    ASSERT_TRUE(syncApp()) << appOutput();
    ASSERT_TRUE(tiled()) << appOutput();

    Ran ran = command({"welcome"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(clientsTitled("Welcome to Varandel").size(), 1u) << appOutput();
    const xcb_window_t welcome = clientsTitled("Welcome to Varandel")[0];
    EXPECT_EQ(focus(), welcome) << "the welcome window came forward with the focus";
    EXPECT_FALSE(floatsAbove(welcome)) << "in front of nothing while the app is active";

    // Another app's window takes the focus (from the command line): the app is no longer active, so
    // the welcome window floats over that window, and is still the window it was. Qt takes the app
    // for inactive only a moment after its window lost the focus (so that the focus moving between
    // two of its windows does not count), which can be after the sync's answer: the floating is
    // waited for as the window's state property changes.
    watcher->watchWindow(welcome);
    auto floatsAsItWas = [&] {
        return watcher->waitUntil([&] { return !exists(watcher->x(), welcome) || floatsAbove(welcome); }) &&
               exists(watcher->x(), welcome) &&
               clientsTitled("Welcome to Varandel") == std::vector<xcb_window_t>{welcome};
    };
    ran = command({"windows"});
    auto list = json::parse(ran.out);
    ASSERT_TRUE(list && list->is_array()) << ran.out;
    std::string idOfA;
    for (const auto& row : *list)
        if (json::member(row, "title") && json::member(row, "title")->get<std::string>() == "a")
            idOfA = std::to_string(json::member(row, "id")->get<long long>());
    ASSERT_FALSE(idOfA.empty()) << ran.out;
    ASSERT_EQ(command({"focus-window", idOfA}).status, 0);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(focus(), windows[0]) << appOutput();
    EXPECT_TRUE(floatsAsItWas()) << "the welcome window floats, as the window it was";

    // Shortcuts move the focus to the other window and back (Control+Alt with the arrow towards
    // it): each time the welcome window stays the one it was.
    auto sync = [this] { return syncApp(); };
    for (xcb_window_t to : {windows[1], windows[0]}) {
        const bool left = desktoptest::geometryOf(watcher->x(), to).x() <
                          desktoptest::geometryOf(watcher->x(), focus()).x();
        ASSERT_TRUE(
            input.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L}, left ? XKB_KEY_Left : XKB_KEY_Right, sync));
        ASSERT_TRUE(syncApp());
        ASSERT_EQ(focus(), to) << "the shortcut moved the focus\n" << appOutput();
        EXPECT_TRUE(floatsAsItWas());
    }

    // Shown again from the command line: the app is active, and the window floats no more.
    ran = command({"welcome"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(focus(), welcome) << appOutput();
    EXPECT_FALSE(floatsAbove(welcome));
    EXPECT_EQ(clientsTitled("Welcome to Varandel"), std::vector<xcb_window_t>{welcome});

    // Closed, it leaves the client list; opened again, it is the same window.
    const auto& x = watcher->x();
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = welcome;
    close.type = x.atoms().WM_PROTOCOLS;
    close.data.data32[0] = x.atoms().WM_DELETE_WINDOW;
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x.raw(), 0, welcome, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    x.sync();
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(clientsTitled("Welcome to Varandel").empty()) << appOutput();
    ran = command({"welcome"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(clientsTitled("Welcome to Varandel"), std::vector<xcb_window_t>{welcome}) << appOutput();
    EXPECT_TRUE(viewable(welcome));
    EXPECT_EQ(focus(), welcome) << "the same window is on screen again, with the focus";
    EXPECT_TRUE(alive(app));
}

// ---- One instance per user ----

class SingleInstance : public AppRun {
  protected:
    void TearDown() override {
        if (second > 0) desktoptest::stopProcess(second, 5);
        AppRun::TearDown();
    }
    fs::path secondLog() const { return home / "second.txt"; }
    pid_t second = -1;
};

// Two starts at the same moment leave one app, which the command line reaches; the other says so
// and ends well. The one left keeps its socket until it quits, and then takes it away.
TEST_F(SingleInstance, TwoStartsAtOnceLeaveOneAppThatTheCommandLineReaches) {
    openWindows();
    app = start({VARANDEL_APP_BINARY}, appLog());
    second = start({VARANDEL_APP_BINARY}, secondLog());
    ASSERT_GT(app, 0);
    ASSERT_GT(second, 0);

    // Exactly one of them ends, at once and well, saying why.
    const auto ended = firstToEnd(app, second, 60);
    ASSERT_TRUE(ended) << "neither start ended";
    EXPECT_TRUE(WIFEXITED(ended->second) && WEXITSTATUS(ended->second) == 0) << ended->second;
    const fs::path endedLog = ended->first == app ? appLog() : secondLog();
    EXPECT_EQ(readAll(endedLog), "varandel: Varandel is already running.\n");
    if (ended->first == app) std::swap(app, second);
    second = -1;
    ASSERT_TRUE(alive(app));

    ASSERT_TRUE(syncApp()) << appOutput();
    EXPECT_TRUE(tiled()) << appOutput();
    EXPECT_EQ(socketServer(socket()), app);
    Ran ran = command({"state"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    auto state = json::parse(ran.out);
    ASSERT_TRUE(state && json::member(*state, "running")) << ran.out;
    EXPECT_TRUE(json::member(*state, "running")->get<bool>());

    // A later start changes nothing: the socket stays the running app's.
    second = start({VARANDEL_BINARY, "--later"}, secondLog());
    int laterStatus = 0;
    ASSERT_TRUE(desktoptest::waitProcess(second, 60, &laterStatus));
    second = -1;
    EXPECT_TRUE(WIFEXITED(laterStatus) && WEXITSTATUS(laterStatus) == 0);
    EXPECT_NE(readAll(secondLog()).find("varandel: Varandel is already running.\n"), std::string::npos);
    EXPECT_EQ(socketServer(socket()), app);
    EXPECT_EQ(command({"state"}).status, 0);

    // The app quits: its socket goes with it, and the command line says so.
    ::kill(app, SIGTERM);
    int quitStatus = 0;
    ASSERT_TRUE(desktoptest::waitProcess(app, 60, &quitStatus));
    app = -1;
    EXPECT_TRUE(WIFEXITED(quitStatus) && WEXITSTATUS(quitStatus) == 0);
    EXPECT_FALSE(fs::exists(socket()));
    ran = command({"state"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "Varandel isn't running.\n");
}

// A socket file left by an app that ended without cleaning up is no app: the next start takes its
// place and answers.
TEST_F(SingleInstance, ASocketLeftByAnAppThatDiedIsReplaced) {
    const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ::close(left);
    ASSERT_TRUE(fs::is_socket(socket()));
    EXPECT_EQ(command({"state"}).err, "Varandel isn't running.\n");

    openWindows();
    launch();
    ASSERT_TRUE(syncApp()) << appOutput();
    EXPECT_EQ(socketServer(socket()), app) << appOutput();
    EXPECT_EQ(command({"state"}).status, 0);
}

// ---- Started by a command, detached ----

class DetachedLaunch : public AppRun {
  protected:
    void TearDown() override {
        if (launched > 0 && alive(launched)) endProcess(launched, 10);
        AppRun::TearDown();
    }
    pid_t launched = -1;
};

// `out=$(varandel update)` with no app running: the command starts the app and ends with its
// answer, and its output ends with it; the app runs on in a session of its own, reading nothing and
// writing to its own file, never to the command's output.
TEST_F(DetachedLaunch, ALaunchingCommandEndsAndTheAppRunsOnInASessionOfItsOwn) {
    openWindows();
    Ran ran = command({"update"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "This build doesn't check for updates.\n") << "the started app's answer";
    EXPECT_TRUE(ran.outputClosed) << "a process still holds the command's output";

    auto served = socketServer(socket());
    ASSERT_TRUE(served) << "the app answers";
    launched = *served;
    EXPECT_EQ(getsid(launched), launched) << "the app leads a session of its own";
    EXPECT_NE(getsid(launched), getsid(0));
    const fs::path fds = "/proc/" + std::to_string(launched) + "/fd";
    EXPECT_EQ(fs::read_symlink(fds / "0"), "/dev/null");
    const fs::path output = home / ".cache/Varandel/varandel-app.log";
    EXPECT_EQ(fs::read_symlink(fds / "1"), output);
    EXPECT_EQ(fs::read_symlink(fds / "2"), output);
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(tiled()) << readAll(output);
    EXPECT_NE(readAll(output).find("varandel: tiling the windows of " + server.display()), std::string::npos)
        << readAll(output);
    EXPECT_EQ(command({"state"}).status, 0);
}

// The app a command started cannot reach the display: the command says why at once, naming the
// display or saying that there is none, instead of waiting out its retries.
TEST_F(DetachedLaunch, AnAppThatCannotStartIsReportedWithItsReason) {
    const struct {
        std::optional<std::string> display;
        std::string said;
    } cases[] = {
        {std::nullopt, "varandel: cannot reach the X display: DISPLAY is unset\nVarandel isn't running.\n"},
        {":65000", "varandel: cannot reach the X display :65000: Cannot connect to the X server :65000.\n"
                   "Varandel isn't running.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.value_or("no DISPLAY"));
        auto env = userEnvironment();
        if (c.display)
            env["DISPLAY"] = *c.display;
        else
            env.erase("DISPLAY");
        Ran ran = command({"update"}, env);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, c.said);
        EXPECT_TRUE(ran.outputClosed);
    }
}

// A first argument that begins with "-" (and is no help) starts the app, which says that it leaves
// the option aside and becomes the window manager.
TEST_F(DetachedLaunch, AnOptionTheAppDoesNotKnowIsLeftAsideAndTheAppStarts) {
    openWindows();
    for (const std::string option : {"-x", "--sync"}) {
        SCOPED_TRACE(option);
        fs::remove(appLog());
        launch({VARANDEL_BINARY, option});
        ASSERT_TRUE(syncApp()) << appOutput();
        EXPECT_TRUE(logSays("varandel: ignoring the unknown argument \"" + option + "\"\n")) << appOutput();
        EXPECT_EQ(socketServer(socket()), app) << appOutput();
        EXPECT_TRUE(tiled()) << appOutput();
        EXPECT_TRUE(logSays("varandel: tiling the windows of " + server.display())) << appOutput();
        ::kill(app, SIGTERM);
        int status = 0;
        ASSERT_TRUE(desktoptest::waitProcess(app, 60, &status));
        app = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << appOutput();
    }
}

} // namespace
} // namespace app_robustness_tests
