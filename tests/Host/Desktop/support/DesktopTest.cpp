#include "Host/Desktop/support/DesktopTest.h"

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

void DesktopTest::TearDown() {
    if (watcher_) clearMonitors(watcher_->x());
    watcher_.reset();
}

} // namespace desktoptest
