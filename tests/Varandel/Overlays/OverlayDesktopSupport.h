#pragma once

#include "Host/Desktop/Stacking.h"
#include "Overlays/QtTestApp.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/UI/QtMainLoop.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace varandel::overlaytest {

// A desktop test with the app's Qt on the private server: Qt's events and the main run loop are
// both served while a test waits.
class OverlayDesktopTest : public AppDesktopTest {
  public:
    static void SetUpTestSuite() {
        desktoptest::DesktopTest::SetUpTestSuite();
        if (!display().empty()) qtApp("xcb", display());
    }
    static void TearDownTestSuite() {
        endQtApp();
        desktoptest::DesktopTest::TearDownTestSuite();
    }

  protected:
    void SetUp() override {
        AppDesktopTest::SetUp();
        if (HasFatalFailure()) return;
        // Answers wait for Qt too, as the app's do: one responder per desktop at a time.
        responder.reset();
        responder = SyncResponder::listen(desktop, ui::syncToolkit);
    }

    // Qt's events are served while a sync request waits for its answer.
    double serveToolkit() override {
        QCoreApplication::processEvents();
        return 0.005;
    }

    bool pump(const std::function<bool()>& done, double timeout = 10.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        for (;;) {
            QCoreApplication::processEvents();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            host::RunLoop::main().runUntil(done, 0.02);
        }
    }

    // The root's children as the server stacks them now, front to back.
    std::vector<xcb_window_t> stackingOrder() { return host::stacking::frontToBack(x().raw(), x().root()); }
    // The window on screen right behind `window` in the server's order (unmapped windows keep a
    // place in the order but show nowhere); 0 when none.
    xcb_window_t behind(xcb_window_t window) {
        auto order = stackingOrder();
        auto it = std::find(order.begin(), order.end(), window);
        if (it == order.end()) return 0;
        for (++it; it != order.end(); ++it)
            if (viewable(*it)) return *it;
        return 0;
    }
    bool viewable(xcb_window_t window) {
        host::WindowRecord r = host::readWindow(x(), window, host::readAttributes);
        return r.exists && r.viewable();
    }
};

} // namespace varandel::overlaytest
