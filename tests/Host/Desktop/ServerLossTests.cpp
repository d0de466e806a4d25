// The X server going away under an open desktop, on a private server of the test's own.
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/EventHub.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/support/Harness.h"
#include "Host/Desktop/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace server_loss_tests {
namespace {

using desktoptest::Recorder;

// Whichever connection finds the server gone first reports it, once for the whole process, with
// the display and the reason; the window server gives up control, and the desktop says it is lost.
TEST(ServerLoss, TheLossIsReportedOnceAndTheDesktopSaysItIsLost) {
    desktoptest::XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    host::Desktop::Options options;
    options.displayName = server.display();
    options.applicationFolders = {};
    auto desktop = host::Desktop::open(options, &error);
    ASSERT_TRUE(desktop) << error;
    ASSERT_TRUE(desktop->windowServer()->waitUntilGranted(true, 10));
    host::RunLoopThread hubThread("loss.hub");
    desktop->hub().attach(hubThread.runLoop());
    EXPECT_FALSE(desktop->isLost());

    // Shared with the handler, which runs on whichever thread notices first; the handler is the
    // process's until the test ends, whatever way it ends.
    auto reports = std::make_shared<Recorder<std::string>>();
    struct HandlerSet {
        explicit HandlerSet(host::XConnection::LossHandler handler) {
            host::XConnection::setLossHandler(std::move(handler));
        }
        ~HandlerSet() { host::XConnection::setLossHandler(nullptr); }
    } handlerSet([reports](const std::string& display, const std::string& reason) {
        reports->push(display + " " + reason);
    });
    const std::string display = server.display();
    server.stop();

    ASSERT_TRUE(reports->waitFor([](const std::vector<std::string>& r) { return !r.empty(); }))
        << "nobody reported the loss";
    EXPECT_TRUE(desktop->windowServer()->waitUntilGranted(false, 10)) << "control outlived the server";
    EXPECT_TRUE(desktop->isLost());
    EXPECT_TRUE(desktop->windowList(host::WindowListOption::all).empty());
    EXPECT_TRUE(desktop->isLost());
    const auto seen = reports->items();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind(display + " the connection broke", 0), 0u) << seen[0];
    EXPECT_TRUE(host::XConnection::anyLost());
    desktop.reset();
}

} // namespace
} // namespace server_loss_tests
