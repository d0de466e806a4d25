// Qt's part of the sync point when Qt's application ends under it: on a private X server, with the
// app's Qt on it.
#include "Host/Desktop/support/DesktopTest.h"
#include "Overlays/QtTestApp.h"
#include "Varandel/UI/QtMainLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace varandel {
namespace toolkit_sync_desktop_tests {
namespace {

class ToolkitSyncEnding : public desktoptest::DesktopTest {
  public:
    static void TearDownTestSuite() {
        overlaytest::endQtApp();
        desktoptest::DesktopTest::TearDownTestSuite();
    }
};

// Whoever still waits when the application ends is told once, with nothing moving. The waiting
// ends as the application's child, once the application itself has already gone.
TEST_F(ToolkitSyncEnding, SyncsStillWaitingWhenTheApplicationEndsAreLetGoOnce) {
    ASSERT_FALSE(display().empty());
    overlaytest::qtApp("xcb", display());
    std::vector<bool> first, second;
    // Qt's loop is not run: the markers are on their way back when the application ends.
    ui::syncToolkit([&](bool moving) { first.push_back(moving); });
    ui::syncToolkit([&](bool moving) { second.push_back(moving); });
    EXPECT_TRUE(first.empty() && second.empty()) << "answered before Qt read the markers";
    overlaytest::endQtApp();
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(second, std::vector<bool>{false});
}

} // namespace
} // namespace toolkit_sync_desktop_tests
} // namespace varandel
