#pragma once

#include "Host/Desktop/XConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace desktoptest {

// The test's side of the app's sync point (see Host/Desktop/SyncPoint.h): after a key, a new
// window or a command, sync() returns once the app has done everything the X server had sent it
// before, so the test looks at the result at once instead of looking again until a deadline.
//
// It asks over a connection of its own, from a window of its own that gets the answer. Each step
// of a test that the app is to see (XTest input, the test client's commands, the command line)
// has been processed by the server when it returns, so the request comes after it.
//
// The request goes to the supporting window when _NET_SUPPORTED lists the sync atom (the app holds
// the screen), else to the window the root's _VARANDEL_SYNC names (the app waits for the screen);
// with neither, the app is not up yet, and the request waits until one of them appears.
class AppSync {
  public:
    explicit AppSync(const std::string& display);
    ~AppSync();
    AppSync(const AppSync&) = delete;
    AppSync& operator=(const AppSync&) = delete;

    // Asks and waits for the answer. False when none came within `guard` seconds: a guard against
    // an app that never answers, which fails the test, never a wait for the app to be done.
    bool sync(double guard = 60);

    // For a test whose own thread runs the app's main loop: ask, then run the loop (waking on
    // fd()) until answered() holds.
    bool request();
    bool answered();
    int fd() const { return x_ ? x_->fd() : -1; }

    // The window the last request went to.
    xcb_window_t target() const { return target_; }
    // Where a request would go now; none while the app has published no window for them.
    std::optional<xcb_window_t> findTarget() const;

  private:
    // Reads what has come; true once the answer to the last request is among it.
    bool readAnswers();

    std::shared_ptr<host::XConnection> x_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_window_t target_ = XCB_WINDOW_NONE;
    std::uint32_t serial_ = 0;
    bool answered_ = true;
};

} // namespace desktoptest
