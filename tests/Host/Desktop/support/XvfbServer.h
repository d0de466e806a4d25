#pragma once

#include <string>
#include <sys/types.h>

namespace desktoptest {

// A private X server for one test run: Xvfb on a display it picks itself (-displayfd), so tests
// never touch the machine's own $DISPLAY. Stopped on destruction.
class XvfbServer {
  public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server and waits (at most `timeout` seconds) until it accepts connections.
    bool start(std::string* error = nullptr, int width = 1280, int height = 800, double timeout = 15.0);
    void stop();

    bool running() const { return pid_ > 0; }
    // ":N"
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace desktoptest
