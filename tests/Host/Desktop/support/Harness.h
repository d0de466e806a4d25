#pragma once

#include "Host/Desktop/Geometry.h"
#include "Host/Desktop/XConnection.h"

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace desktoptest {

// Waits for conditions on the X server without fixed sleeps: it holds its own connection,
// listens to every change below the root (maps, moves, property changes) and looks at the
// condition again after each event, or at the latest after a short interval, until a deadline.
class XWatcher {
  public:
    explicit XWatcher(const std::string& display);
    const host::XConnection& x() const { return *x_; }
    // Also wake on property changes of this window (titles, states).
    void watchWindow(xcb_window_t window);
    bool waitUntil(const std::function<bool()>& done, double timeout = 10.0);

  private:
    std::shared_ptr<host::XConnection> x_;
};

// A process id the kernel never hands out (it stays below 2^22), for an app that must not be
// running: small made-up ids come round again on a busy machine and may name a live process.
constexpr std::int32_t noProcess(std::int32_t n) {
    return (1 << 22) + n;
}

// Collects values handed over from other threads; tests wait for what they expect with a deadline.
template <typename T> class Recorder {
  public:
    void push(T value) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
        changed_.notify_all();
    }
    bool waitFor(const std::function<bool(const std::vector<T>&)>& done, double timeout = 10.0) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return done(items_); });
    }
    std::vector<T> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> items_;
};

// Synthetic pointer and keyboard input through XTEST, each step processed before it returns.
class FakeInput {
  public:
    explicit FakeInput(const host::XConnection& x) : x_(x) {}
    void moveTo(int x, int y);
    void press(int button);
    void release(int button);
    void keyDown(xcb_keysym_t keysym);
    void keyUp(xcb_keysym_t keysym);
    // A chord: the modifiers down in order, the key down and up, the modifiers up. With `settle`
    // (a sync with the app), it is played as a hand plays it: the app has caught up with the
    // modifiers before the key comes, and with the key before they are let go. False when a
    // settle failed.
    bool chord(std::initializer_list<xcb_keysym_t> modifiers, xcb_keysym_t key,
               const std::function<bool()>& settle = {});
    // Press at `from`, move through `steps` points to `to`, release.
    void drag(int button, host::Point from, host::Point to, int steps = 4);

  private:
    xcb_keycode_t keycode(xcb_keysym_t keysym);
    const host::XConnection& x_;
};

struct MonitorSpec {
    std::string name;
    host::Rect frame;
    bool primary = false;
};
// Replaces the user-defined RandR monitors with these. The first takes over the screen's output,
// which hides the automatic monitor, so the list the server gives is exactly these.
bool setMonitors(const host::XConnection& x, const std::vector<MonitorSpec>& monitors);
// Removes every user-defined monitor: the automatic one of the screen's output is back.
void clearMonitors(const host::XConnection& x);

// The frame of a window as the server has it now (outer top-left, inner size).
host::Rect geometryOf(const host::XConnection& x, xcb_window_t window);

// The window with the input focus now.
xcb_window_t inputFocus(const host::XConnection& x);

// Keys held by XTest while the machine is busy must not repeat: a repeat is another press.
void keysDoNotRepeat(const host::XConnection& x);

} // namespace desktoptest
