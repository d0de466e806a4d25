#pragma once

#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/support/AppSync.h"
#include "Host/Desktop/support/DesktopTest.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/MainLoop.h"
#include "Varandel/SyncResponder.h"
#include "Varandel/X11/Desktops.h"
#include "VarandelCore/Geometry.h"
#include "VarandelEngine/WindowManager.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varandel {

// A desktop test whose thread is the app's main thread: the main run loop and the main queue are
// run while it waits, so completions and events arrive as they do in the app. Each test gets a
// desktop of its own holding the private server's screen, and a private folder. The desktop
// answers sync requests as the app does, so syncApp() waits for everything the app has in hand.
class AppDesktopTest : public desktoptest::DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        installMainQueueBridge();
        folder = std::filesystem::temp_directory_path() /
                 ("varandel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        host::Desktop::Options options;
        options.displayName = display();
        options.applicationFolders = {};
        std::string error;
        desktop = host::Desktop::open(options, &error);
        ASSERT_TRUE(desktop) << error;
        ASSERT_TRUE(desktop->windowServer()->waitUntilGranted(true, 10.0)) << "the screen was not ours";
        Desktops::setDesktop(desktop);
        responder = SyncResponder::listen(desktop);
        appSync = std::make_unique<desktoptest::AppSync>(display());
    }

    // Lets the desktop go, and with it the screen, for another window manager to take.
    void releaseDesktop() {
        responder.reset();
        Desktops::setDesktop(nullptr);
        desktop.reset();
    }

    // Runs the main loop until the app has done everything the X server had sent it before this
    // call, and everything that led to (see SyncResponder). False, with the test failed, when no
    // answer came within the guard's seconds.
    bool syncApp(double guard = 60) {
        if (!appSync->request()) {
            ADD_FAILURE() << "no window takes sync requests";
            return false;
        }
        // The answer wakes the loop; the guard fails the test, it is never waited out.
        const auto watch = host::RunLoop::main().watchFd(appSync->fd(), [] {});
        const double deadline = host::monotonicSeconds() + guard;
        bool answered = appSync->answered();
        while (!answered && host::monotonicSeconds() < deadline) {
            host::RunLoop::main().runOnce(serveToolkit());
            answered = appSync->answered();
        }
        host::RunLoop::main().unwatchFd(watch);
        if (!answered) ADD_FAILURE() << "the app did not answer a sync request in " << guard << " s";
        return answered;
    }

    // Serves a toolkit whose events the main run loop does not read (Qt's, in tests that draw on
    // the server), and gives how long the loop may wait before serving it again.
    virtual double serveToolkit() { return 0.05; }

    void TearDown() override {
        // What is due on the main queue runs; delayed work of the finished test (retries, checks,
        // saves a second away) is dropped with everything it holds, the desktop among it, so the
        // desktop goes now and gives the screen back for the next test.
        pumpUntil([] { return false; }, 0.05);
        host::MainQueue::shared().clear();
        releaseDesktop();
        pumpUntil([] { return false; }, 0.05);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        appSync.reset();
        DesktopTest::TearDown();
    }

    // Runs the main run loop (and so the main queue) until the condition holds or the time is up.
    bool pumpUntil(const std::function<bool()>& done, double timeout = 10.0) {
        return host::RunLoop::main().runUntil(done, timeout);
    }

    // The frame of a window as the X server has it now, in the engine's geometry.
    Rect frameOf(xcb_window_t window) {
        const host::Rect r = desktoptest::geometryOf(x(), window);
        return Rect(r.x(), r.y(), r.width(), r.height());
    }

    static int& counter() {
        static int n = 0;
        return n;
    }

    std::shared_ptr<host::Desktop> desktop;
    std::shared_ptr<SyncResponder> responder;
    std::unique_ptr<desktoptest::AppSync> appSync;
    std::filesystem::path folder;
};

// Every tiled window, strip by strip and column by column, top to bottom.
inline std::vector<WindowID> columnOrder(const WindowManager& manager) {
    std::vector<WindowID> order;
    for (const auto& [key, strip] : manager.strips)
        for (const auto& column : strip.columns)
            for (WindowID id : column.windows)
                order.push_back(id);
    return order;
}

} // namespace varandel
