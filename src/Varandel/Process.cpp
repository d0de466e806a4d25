/*
 * Starts child processes and ends them again without leaving zombies. A spawn describes the
 * child's descriptors, signals and environment in full before the call. The wait polls waitpid
 * against a steady deadline and sleeps between checks on a process descriptor, or in short naps
 * when none can be had. Termination is built on that wait, once after each signal. A child that is
 * started here stays a zombie after it ends until one of the two reaps it.
 */
#include "Varandel/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace varandel {

std::optional<pid_t> spawnProcess(const SpawnRequest& request, std::string* error) {
    if (request.arguments.empty() || request.arguments.front().empty()) {
        if (error) *error = "no program to start";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added. Standard input comes from
    // /dev/null, so a child that reads it gets end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Quiet wins when an output file is given as well.
    if (request.quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else if (request.output) {
        // Appending keeps what earlier runs wrote; the mode 0600 matters only when the file is
        // created here.
        posix_spawn_file_actions_addopen(&actions, 1, request.output->c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // These come after the redirections, so a pair aimed at 1 or 2 replaces what was set up above.
    for (auto [ours, theirs] : request.passFds) posix_spawn_file_actions_adddup2(&actions, ours, theirs);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t everything, nothing;
    sigfillset(&everything);
    sigemptyset(&nothing);
    // Ignored signals and the signal mask survive an exec, so both have to be reset explicitly.
    posix_spawnattr_setsigdefault(&attributes, &everything);
    posix_spawnattr_setsigmask(&attributes, &nothing);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (request.newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        const std::string key = text.substr(0, text.find('='));
        bool dropped = request.environment.count(key) > 0;
        for (const auto& name : request.unset) dropped = dropped || name == key;
        // Replaced variables are left out here and added below, so the child never sees our value
        // beside the new one. A name both unset and set ends up set.
        if (!dropped) environment.push_back(std::move(text));
    }
    for (const auto& [key, value] : request.environment) environment.push_back(key + "=" + value);

    // Both arrays point into strings owned by the request and by the environment list. The list
    // must be complete before this, since growing it could move the strings.
    std::vector<char*> argv, envp;
    for (const auto& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        if (error) *error = "cannot start " + request.arguments.front() + ": " + std::strerror(rc);
        return std::nullopt;
    }
    return pid;
}

bool waitForExit(pid_t pid, double timeout, int* status) {
    // waitpid reads zero and negative numbers as process groups or any child, which could reap an
    // unrelated one.
    if (pid <= 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    // A process descriptor becomes readable when the process ends, so the wait needs no polling.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(pid, &st, WNOHANG);
        // ECHILD means there is no such child left to wait for, for instance because it was
        // already reaped. It counts as ended, with a status of 0.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (status) *status = st;
            ended = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            // The remaining time was cut to whole milliseconds, so one is added: 249.6 ms left
            // becomes a wait of 250, not 249. The result is ignored because the loop asks waitpid
            // again anyway, including after the deadline.
            poll(&p, 1, static_cast<int>(left.count()) + 1);
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
    if (pidfd >= 0) close(pidfd);
    return ended;
}

void terminateProcess(pid_t pid, double grace) {
    // kill with 0 or a negative number would signal a whole group, possibly our own.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!waitForExit(pid, grace)) {
        kill(pid, SIGKILL);
        // SIGKILL can't be caught, so this wait is mainly there to reap; it is bounded at five
        // seconds.
        waitForExit(pid, 5.0);
    }
}

} // namespace varandel
