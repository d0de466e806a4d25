/*
 * Keeps one X server in a static pointer for the suite, while each test gets a fresh watcher that
 * serves as its connection. If the server did not start, the pointer stays null and SetUp() stops
 * the test before a watcher is made.
 */
#include "Host/Desktop/support/DesktopTest.h"

#include "Host/Desktop/WindowRecord.h"

namespace desktoptest {

XvfbServer* DesktopTest::server_ = nullptr;

void DesktopTest::SetUpTestSuite() {
    server_ = new XvfbServer();
    std::string error;
    if (!server_->start(&error)) {
        delete server_;
        server_ = nullptr;
        FAIL() << "cannot start Xvfb: " << error;
    }
}

void DesktopTest::TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
}

const std::string& DesktopTest::display() {
    static const std::string none;
    return server_ ? server_->display() : none;
}

void DesktopTest::SetUp() {
    ASSERT_NE(server_, nullptr) << "no private X server";
    watcher_ = std::make_unique<XWatcher>(display());
}

bool DesktopTest::managed(xcb_window_t window) {
    host::WindowRecord r = host::readWindow(x(), window, host::readAttributes | host::readWmState);
    if (!r.exists || !r.wmState) return false;
    // A window marked normal but not yet on screen does not count; an iconic one counts without
    // being viewable, and other states do not.
    if (*r.wmState == host::WmState::normal) return r.viewable();
    return *r.wmState == host::WmState::iconic;
}

void DesktopTest::TearDown() {
    if (watcher_) {
        // Root properties a test published stay with the server: the next test starts without them.
        const host::XConnection& x = watcher_->x();
        xcb_delete_property(x.raw(), x.root(), x.atoms()._NET_NUMBER_OF_DESKTOPS);
        xcb_delete_property(x.raw(), x.root(), x.atoms()._NET_CURRENT_DESKTOP);
        x.sync();
        clearMonitors(x);
    }
    // Closed last, because the cleanup above works over the watcher's connection.
    watcher_.reset();
}

} // namespace desktoptest
