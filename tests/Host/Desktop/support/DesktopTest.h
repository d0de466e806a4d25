#pragma once

#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/TestClient.h"
#include "Host/Desktop/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace desktoptest {

// Base of the desktop tests: one private Xvfb for the whole suite, a watcher connection per test,
// and after every test the monitors put back to the plain screen and published desktops removed.
class DesktopTest : public ::testing::Test {
  public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

  protected:
    void SetUp() override;
    void TearDown() override;

    static const std::string& display();
    XWatcher& watcher() { return *watcher_; }
    const host::XConnection& x() { return watcher_->x(); }
    std::unique_ptr<TestClient> client() { return std::make_unique<TestClient>(display()); }
    // The window server has handled the window's map request: WM_STATE is set, and a window kept
    // in the normal state is on screen. A client's request returning does not mean this yet.
    bool managed(xcb_window_t window);

  private:
    static XvfbServer* server_;
    std::unique_ptr<XWatcher> watcher_;
};

} // namespace desktoptest
