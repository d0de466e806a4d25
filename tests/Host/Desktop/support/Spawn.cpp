#include "Host/Desktop/support/Spawn.h"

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

namespace desktoptest {

pid_t spawnProcess(const std::vector<std::string>& args, const SpawnOptions& options, std::string* error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (auto [from, to] : options.dupFds)
        posix_spawn_file_actions_adddup2(&actions, from, to);
    if (options.quiet) {
        // Nothing of ours stays open in a quiet child, so no pipe of ours waits on it.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string key = entry.substr(0, entry.find('='));
        if (!options.environment.count(key)) env.push_back(entry);
    }
    for (auto& [k, v] : options.environment)
        env.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error) *error = "cannot start " + args.front() + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

bool waitProcess(pid_t pid, double timeout, int* status) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    // A process descriptor becomes readable when the process ends, so the wait needs no polling.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (status) *status = st;
            if (pidfd >= 0) close(pidfd);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (pidfd >= 0) close(pidfd);
            return false;
        }
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()) + 1);
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
}

void stopProcess(pid_t pid, double grace) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!waitProcess(pid, grace)) {
        kill(pid, SIGKILL);
        waitProcess(pid, 5.0);
    }
}

} // namespace desktoptest
