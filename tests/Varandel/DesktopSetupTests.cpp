#include "AppDesktopTest.h"

#include "Varandel/X11/DesktopSetupReader.h"

namespace varandel {
namespace desktop_setup_tests {

class DiagnosticsDesktopSetup : public AppDesktopTest {};

// The private server has one screen, no compositing manager, and the layout it was started with.
TEST_F(DiagnosticsDesktopSetup, ReadFromThePrivateServer) {
    DesktopSetup setup = readDesktopSetup(*desktop);
    EXPECT_EQ(setup.displays, 1);
    EXPECT_FALSE(setup.compositing);
    EXPECT_EQ(setup.keyboard, "us");
    EXPECT_EQ(AppDiagnostics::setup(setup)[0].substr(0, 11), "1 display, ");
}

} // namespace desktop_setup_tests
} // namespace varandel
