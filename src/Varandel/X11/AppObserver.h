#pragma once

#include "Host/Desktop/Accessibility.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {
class Desktop;
}

namespace varandel {

// The observer kept for one connected app. Its notifications arrive on the "varandel.app-events"
// thread and go to the handler with (notification name, the element concerned, the app's pid).
// The handler must not block; the window system's hands each event on to the main thread, which
// looks the app up by pid, so no callback ever reaches an observer that was released: callbacks
// carry the handler and the pid, not the observer, and releasing the observer takes its source off
// the event thread before it returns (waiting for a callback under way).
class AppObserver {
  public:
    using Handler =
        std::function<void(const std::string& notification, const host::Element& element, ProcessID pid)>;

    // Registered on the app element.
    static const std::vector<std::string>& appNotifications();
    // Registered on each watched window element (a window's end is not among them: the window
    // system learns of every window's end from the desktop, watched or not).
    static const std::vector<std::string>& windowNotifications();

    // Makes and registers the observer of one app; none when the observer cannot be made or not
    // one app notification could be registered (one already registered counts as registered).
    static std::shared_ptr<AppObserver> create(std::shared_ptr<host::Desktop> desktop, ProcessID pid,
                                               Handler handler);
    ~AppObserver();
    AppObserver(const AppObserver&) = delete;
    AppObserver& operator=(const AppObserver&) = delete;

    ProcessID pid() const { return pid_; }
    // The app's element, with a messaging time-out of 0.5 seconds.
    const host::Element& app() const { return app_; }
    // Starts the window notifications for one window; errors (already registered, window gone) are
    // ignored, so watching twice is harmless.
    void watch(const host::Element& window);

  private:
    AppObserver() = default;
    ProcessID pid_ = 0;
    host::Element app_;
    std::shared_ptr<host::ElementObserver> observer_;
    std::shared_ptr<host::RunLoopSource> source_;
};

} // namespace varandel
