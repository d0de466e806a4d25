/*
 * Runs a private Xvfb server for the tests and learns its display name from the server itself.
 * start() gives the child the write end of a pipe, waits for a line with the display number and
 * stores it in display_. stop() ends the process and clears that state, and the destructor calls
 * it.
 */
#include "Host/Desktop/support/XvfbServer.h"

#include "Host/Desktop/support/Spawn.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace desktoptest {

XvfbServer::~XvfbServer() {
    stop();
}

bool XvfbServer::start(std::string* error, int width, int height, double timeout) {
    if (running()) return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const int childFd = 3; // the write end, moved to a fixed number in the child
    std::vector<std::string> args = {
        "Xvfb",     "-displayfd", std::to_string(childFd),
        "-noreset", "-nolisten",  "tcp",
        "-screen",  "0",          std::to_string(width) + "x" + std::to_string(height) + "x24"};
    SpawnOptions options;
    options.dupFds = {{fds[1], childFd}};
    options.quiet = true;
    pid_ = spawnProcess(args, options, error);
    // Only the child may hold the write end now; otherwise read() would never report the end of
    // file if Xvfb died early.
    close(fds[1]);
    if (pid_ <= 0) {
        close(fds[0]);
        return false;
    }
    // Xvfb writes the display number once it listens.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    // The number may arrive in pieces, so collect until the newline that ends it.
    while (number.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[32];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    size_t end = number.find('\n');
    // No newline means a timeout or an early exit; a newline in first place means an empty number.
    if (end == std::string::npos || end == 0) {
        if (error) *error = "Xvfb did not report a display";
        stop();
        return false;
    }
    // "99\n" becomes ":99".
    display_ = ":" + number.substr(0, end);
    return true;
}

void XvfbServer::stop() {
    if (pid_ <= 0) return;
    stopProcess(pid_, 5.0);
    pid_ = -1;
    display_.clear();
}

} // namespace desktoptest
