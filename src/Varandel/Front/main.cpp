// varandel: the command line of the window manager, and the way it is started. With no arguments,
// or options that begin with "-", it becomes the window manager by running varandel-app, which is
// installed beside it. With a command it asks the running window manager over its control socket
// and prints the answer; `help` and `actions` are answered here. This process loads no toolkit and
// opens no X connection, so a command costs little more than starting a process.
#include "Brevant/Commands.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/Folders.h"
#include "Varandel/AppCommands.h"
#include "VarandelEngine/WindowManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

extern char** environ;

namespace {

// The window manager's own executable, beside this one.
std::filesystem::path appExecutable() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "varandel-app";
    return self.parent_path() / "varandel-app";
}

// Where an app started in the background writes what it says: the caller's terminal and output are
// the caller's, never the app's (`out=$(varandel update)` must end when the command does).
std::optional<std::filesystem::path> appOutputFile() {
    auto caches = host::Folders::caches();
    if (!caches) return std::nullopt;
    const auto folder = *caches / brevant::AppIdentity::current().name;
    if (!host::Folders::ensureFolder(folder)) return std::nullopt;
    return folder / "varandel-app.log";
}

// The end of what the app wrote from `offset` on, trimmed: the last 16 KiB at most.
std::string outputSince(const std::filesystem::path& file, off_t offset) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return "";
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    const off_t from = std::max(offset, end - static_cast<off_t>(16384));
    std::string text;
    if (end > from && ::lseek(descriptor, from, SEEK_SET) == from) {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(descriptor, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(descriptor);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Waits at most `seconds` for the child to end; its status (128 + the signal for a signal) once it
// has. The process descriptor wakes the wait the moment it ends.
std::optional<int> waitForChild(pid_t pid, int pidfd, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (reaped < 0 && errno != EINTR) return 1; // not ours to wait for any more: gone
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            ::poll(&ended, 1, static_cast<int>(left.count()) + 1);
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
}

// Starts the window manager in the background, detached: in a session of its own, so it outlives
// this command and no terminal's signals reach it; reading nothing; writing to its own output
// file. Every signal has its default action in it, whatever this process ignores.
std::optional<brevant::Commands::Launch> launchApp() {
    const std::string path = appExecutable().string();
    const auto output = appOutputFile();
    int outputFd = -1;
    off_t offset = 0;
    if (output) {
        // A file that has grown large starts over; what the app says now is what matters.
        struct stat existing {};
        const bool large = ::stat(output->c_str(), &existing) == 0 && existing.st_size > (1 << 20);
        outputFd =
            ::open(output->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (large ? O_TRUNC : 0), 0600);
        if (outputFd >= 0) offset = ::lseek(outputFd, 0, SEEK_END);
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&files, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, outputFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t everything, nothing;
    sigfillset(&everything);
    sigemptyset(&nothing);
    posix_spawnattr_setsigdefault(&attributes, &everything);
    posix_spawnattr_setsigmask(&attributes, &nothing);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> arguments{const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &files, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (outputFd >= 0) ::close(outputFd);
    if (failed != 0) {
        std::fprintf(stderr, "varandel: couldn't start %s: %s\n", path.c_str(), std::strerror(failed));
        return std::nullopt;
    }
    // Kept open for the rest of this short process.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    brevant::Commands::Launch launch;
    launch.waitForEnd = [pid, pidfd](double seconds) { return waitForChild(pid, pidfd, seconds); };
    launch.output = [output, offset] { return output ? outputSince(*output, offset) : std::string(); };
    return launch;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    brevant::AppIdentity::setCurrent(varandel::varandelIdentity());

    if (brevant::Commands::becomesApp(arguments)) {
        // Opened again while it runs: the running app shows its settings, as reopening an app
        // does, and no second instance sits waiting for a screen the first one holds.
        if (arguments.size() == 1) {
            const brevant::Commands::Request reopen{"settings", {"general"}, std::nullopt, std::nullopt};
            if (std::holds_alternative<brevant::Commands::Reply>(brevant::Commands::send(reopen, 5.0)))
                return 0;
        }
        const std::string path = appExecutable().string();
        execv(path.c_str(), argv);
        std::fprintf(stderr, "varandel: couldn't start %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }

    varandel::AppCommands::runLocalIfAsked(arguments);
    varandel::AppCommands::add();
    brevant::Commands::setLauncher(launchApp);
    brevant::Commands::runIfAsked(arguments);
    return 0;
}
