#include "Varandel/X11/AppObserver.h"

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/EventHub.h"
#include "Varandel/X11/RunLoopThread.h"

namespace varandel {

namespace {
constexpr double messagingTimeout = 0.5;
}

const std::vector<std::string>& AppObserver::appNotifications() {
    static const std::vector<std::string> names = {host::notifications::windowCreated,
                                                   host::notifications::focusedWindowChanged,
                                                   host::notifications::mainWindowChanged};
    return names;
}

const std::vector<std::string>& AppObserver::windowNotifications() {
    // Not "destroyed": a window can go before its registration is made (its app dying right after
    // mapping it), which would leave it unreported. The window system hears of every window's end
    // from the desktop itself.
    static const std::vector<std::string> names = {
        host::notifications::windowMiniaturized, host::notifications::windowDeminiaturized,
        host::notifications::windowMoved, host::notifications::windowResized,
        host::notifications::titleChanged};
    return names;
}

std::shared_ptr<AppObserver> AppObserver::create(std::shared_ptr<host::Desktop> desktop, ProcessID pid,
                                                 Handler handler) {
    if (!desktop || !handler) return nullptr;
    std::shared_ptr<AppObserver> o(new AppObserver());
    o->pid_ = pid;
    o->app_ = host::Element::application(desktop, pid);
    host::setMessagingTimeout(o->app_, messagingTimeout);

    // The callback holds the handler and the pid only, never the observer it belongs to.
    auto callback = [handler = std::move(handler), pid](host::ElementObserver&, const host::Element& element,
                                                        const std::string& notification) {
        handler(notification, element, pid);
    };
    if (host::ElementObserver::create(desktop, pid, std::move(callback), o->observer_) !=
            host::ElementError::success ||
        !o->observer_)
        return nullptr;
    o->source_ = o->observer_->runLoopSource();

    int registered = 0;
    for (const std::string& name : appNotifications()) {
        host::ElementError e = o->observer_->addNotification(o->app_, name);
        if (e == host::ElementError::success || e == host::ElementError::notificationAlreadyRegistered)
            ++registered;
    }
    if (registered == 0) return nullptr; // released without ever joining a run loop

    RunLoopThread::accessibility().runLoop().addSource(o->source_);
    return o;
}

AppObserver::~AppObserver() {
    if (source_) RunLoopThread::accessibility().runLoop().removeSource(source_);
}

void AppObserver::watch(const host::Element& window) {
    if (!observer_) return;
    // One look at the window for all of them: this runs on the app's queue ahead of the writes
    // that place a new window.
    (void)observer_->addNotifications(window, windowNotifications());
}

} // namespace varandel
