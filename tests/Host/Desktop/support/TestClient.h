#pragma once

#include <xcb/xcb.h>

#include <string>
#include <sys/types.h>

namespace desktoptest {

// Drives one process of our test client (see TestClientMain.cpp) over its standard input and
// output. Each command waits for the client's answer, which it gives once the X server has
// processed the command.
class TestClient {
  public:
    explicit TestClient(const std::string& display);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool ok() const { return pid_ > 0 && !failed_; }
    pid_t pid() const { return pid_; }

    // Sends one command line and gives the answer after "ok " (empty for a bare "ok"); on
    // "error ..." or when no answer comes within `timeout` seconds the test fails and the answer
    // is empty.
    std::string command(const std::string& line, double timeout = 10.0);
    // "open <name> <options>": gives the new window's id (0 on failure).
    xcb_window_t open(const std::string& name, const std::string& options = "");
    // The two halves of command(), so that many clients can be given a command before any of them
    // is waited for: send() writes the line, answer() reads its answer as command() would.
    bool send(const std::string& line);
    std::string answer(const std::string& line, double timeout = 10.0);
    // Ends the process the way a quitting app does: its windows go with its connection.
    void quit();
    // Ends the process at once, as a crash does (SIGKILL), without waiting for it; its connection
    // closes as the kernel tears the process down. Reaped by quit() or the destructor.
    void kill();

    // Percent-encodes a value for "key=value" options (spaces and percent signs).
    static std::string encode(const std::string& value);

  private:
    bool readLine(std::string& line, double timeout);
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    bool failed_ = false;
};

} // namespace desktoptest
