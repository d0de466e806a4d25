#pragma once

#include "Host/Desktop/Stacking.h"
#include "Host/Foundation/UserDefaults.h"
#include "Overlays/QtTestApp.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Live.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"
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

// The app as composed, with its overlay layer, tiling the private server's windows.
class OverlayAppDesktopTest : public OverlayDesktopTest {
  protected:
    void TearDown() override {
        if (live.manager) live.manager->stop();
        live = Live{};
        overlays.reset();
        OverlayDesktopTest::TearDown();
    }

    // Once the window server manages every one of `windows`: the app built with its overlay layer
    // (its Escape claims reaching `hotkeys`, when given), `configure` given the manager's settings,
    // and tiling started.
    void startTiling(const std::vector<xcb_window_t>& windows,
                     const std::function<void(Config&)>& configure = {},
                     std::shared_ptr<HotkeyClaims> hotkeys = nullptr) {
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return managed(w); }))
            << "the window server did not take every window on";
        live = Live::build(desktop, std::make_shared<host::InMemoryDefaults>(), folder / "session.json",
                           [this, hotkeys](const Live& l) {
                               overlays = ui::makeOverlays(l.desktop, l.input, l.scheduler, hotkeys);
                               return overlays;
                           });
        ASSERT_TRUE(overlays);
        ASSERT_EQ(overlays->manager.lock(), live.manager);
        if (configure) configure(live.manager->config);
        live.manager->start();
        ASSERT_TRUE(live.manager->running);
    }

    Live live;
    std::shared_ptr<Overlays> overlays;
};

} // namespace varandel::overlaytest
