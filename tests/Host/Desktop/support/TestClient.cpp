/*
 * Runs one test client process and talks to it over two pipes, one line per command and one line
 * per answer. The constructor starts the program and waits for its "ready" line; after that,
 * send() writes a command and answer() reads the reply through readLine(), which keeps surplus
 * bytes in buffer_ for the next call. Answers carry no tag, so they must be read in the order the
 * commands were sent. Problems are reported as test failures, not exceptions.
 */
#include "Host/Desktop/support/TestClient.h"

#include "Host/Desktop/support/Spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#ifndef VARANDEL_TEST_CLIENT
#error "VARANDEL_TEST_CLIENT must name the test client program"
#endif

namespace desktoptest {

TestClient::TestClient(const std::string& display) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these ends out of other child processes, where a stray copy would hold
    // the pipe open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        failed_ = true;
        return;
    }
    SpawnOptions options;
    options.dupFds = {{toChild[0], 0}, {fromChild[1], 1}};
    options.environment["DISPLAY"] = display;
    std::string error;
    pid_ = spawnProcess({VARANDEL_TEST_CLIENT}, options, &error);
    // The child has its own copies. Keeping this write end of its output open would hide the end
    // of file when the client dies.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    std::string line;
    if (pid_ <= 0 || !readLine(line, 10.0) || line != "ready") {
        ADD_FAILURE() << "test client did not start: " << error << line;
        failed_ = true;
    }
}

TestClient::~TestClient() {
    quit();
}

void TestClient::quit() {
    if (pid_ <= 0) return;
    ssize_t n = write(in_, "quit\n", 5);
    (void)n;
    close(in_);
    in_ = -1;
    // Five seconds to leave by itself, then a forced stop; either way the process is reaped before
    // pid_ is cleared.
    if (!waitProcess(pid_, 5.0)) stopProcess(pid_, 1.0);
    close(out_);
    out_ = -1;
    pid_ = -1;
}

bool TestClient::readLine(std::string& line, double timeout) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        // Buffered text comes first: one read may have brought several lines, and poll() would not
        // report those again.
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which ends the loop.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

void TestClient::kill() {
    // pid_ stays set, so that quit() still reaps the process.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

std::string TestClient::command(const std::string& line, double timeout) {
    if (!send(line)) return {};
    return answer(line, timeout);
}

bool TestClient::send(const std::string& line) {
    if (pid_ <= 0) {
        ADD_FAILURE() << "test client is not running";
        return false;
    }
    std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ADD_FAILURE() << "cannot write to the test client";
        return false;
    }
    return true;
}

std::string TestClient::answer(const std::string& line, double timeout) {
    std::string answer;
    if (!readLine(answer, timeout)) {
        ADD_FAILURE() << "no answer to \"" << line << "\"";
        return {};
    }
    if (answer == "ok") return {};
    // "ok 10 20" gives "10 20".
    if (answer.rfind("ok ", 0) == 0) return answer.substr(3);
    ADD_FAILURE() << "\"" << line << "\" answered " << answer;
    return {};
}

xcb_window_t TestClient::open(const std::string& name, const std::string& options) {
    std::string answer = command("open " + name + (options.empty() ? "" : " " + options));
    return answer.empty() ? 0 : static_cast<xcb_window_t>(std::stoul(answer));
}

std::string TestClient::encode(const std::string& value) {
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char ch : value) {
        // "a b%" becomes "a%20b%25", so a value never splits the command line at a space.
        if (ch == ' ' || ch == '%' || ch < 0x20) {
            out.push_back('%');
            out.push_back(hex[ch >> 4]);
            out.push_back(hex[ch & 15]);
        } else {
            out.push_back(static_cast<char>(ch));
        }
    }
    return out;
}

} // namespace desktoptest
