#include "Host/Desktop/support/Spawn.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace desktoptest {

namespace {

// The program's path as execve needs it: as given when it holds a "/", else the first executable
// of that name along PATH. Worked out before forking, where the child may only make system calls.
std::string resolveProgram(const std::string& name, const std::vector<std::string>& env) {
    if (name.find('/') != std::string::npos) return name;
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (const auto& e : env)
        if (e.rfind("PATH=", 0) == 0) path = e.substr(5);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t colon = path.find(':', start);
        if (colon == std::string::npos) colon = path.size();
        std::string dir = path.substr(start, colon - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = colon + 1;
    }
    return name;
}

} // namespace

pid_t spawnProcess(const std::vector<std::string>& args, const SpawnOptions& options, std::string* error) {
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
    const std::string program = resolveProgram(args.front(), env);

    // The child reports a failed exec through this pipe; a successful exec closes it unwritten.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error) *error = std::string("fork: ") + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on. A test that crashes or is killed takes its
        // servers and clients with it: the kernel sends them SIGKILL when the thread that started
        // them ends (tests start them from the main thread, which lives as long as the process).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127); // the parent is already gone
        for (auto [from, to] : options.dupFds) {
            if (from == to)
                ::fcntl(to, F_SETFD, 0); // kept open across exec
            else
                ::dup2(from, to);
        }
        if (options.quiet) {
            for (int fd = 0; fd <= 2; ++fd) {
                const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
                if (null >= 0 && null != fd) {
                    ::dup2(null, fd);
                    ::close(null);
                }
            }
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        const int failure = errno;
        ssize_t written = ::write(report[1], &failure, sizeof failure);
        (void)written;
        ::_exit(127);
    }
    ::close(report[1]);
    int failure = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof failure)) {
        ::waitpid(pid, nullptr, 0);
        if (error) *error = "cannot start " + args.front() + ": " + std::strerror(failure);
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
