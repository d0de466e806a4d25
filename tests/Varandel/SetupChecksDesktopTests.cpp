#include "AppDesktopTest.h"

#include "Host/Desktop/WindowServer.h"
#include "Varandel/X11/SetupFactsReader.h"

#include <chrono>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

namespace varandel {
namespace setup_checks_desktop_tests {

class SetupChecksDesktop : public AppDesktopTest {};

// Our own window-manager role holds the private server's screen and names itself; no compositing
// manager runs there. The programs are the ones the list gives, whatever else runs on the machine.
TEST_F(SetupChecksDesktop, FactsReadFromThePrivateServer) {
    const std::vector<std::string> running{"Xvfb", "xterm"};
    SetupFacts facts = readSetupFacts(*desktop, [&] { return running; });
    EXPECT_TRUE(facts.controlsScreen);
    EXPECT_FALSE(facts.screenManager); // only read while another holds the screen
    EXPECT_EQ(screenManagerName(*desktop), "Varandel");
    EXPECT_FALSE(facts.compositing);
    EXPECT_EQ(facts.processes, running);
    auto rows = SetupChecks::checks(Config{}, facts);
    EXPECT_TRUE(rows[0].ok);
    EXPECT_EQ(rows[1].title, "No other window manager running");

    const ProgramList withOpenbox = [] { return std::vector<std::string>{"xterm", "openbox"}; };
    rows = readSetupChecks(*desktop, withOpenbox, Config{});
    EXPECT_EQ(rows[1].title, "Also running: Openbox");
}

// The app's own reader on the private display: nothing of this user runs there but the server and
// what the test started, so no other window manager is reported, whoever else uses the machine.
TEST_F(SetupChecksDesktop, ThisDisplaysProgramsOnly) {
    RunningPrograms programs(display(), ::getuid());
    const ProgramList list = [&] { return programs.names(); };
    auto rows = readSetupChecks(*desktop, list, Config{});
    EXPECT_EQ(rows[1].title, "No other window manager running");
}

// The holder of the screen is asked to leave through the manager-selection handover; it lets the
// screen go, and once the asking connection is gone the screen is free again (our own role, the
// holder here, takes it back on its next look).
TEST_F(SetupChecksDesktop, HandoverAsksTheHolderToLeave) {
    auto asked =
        std::async(std::launch::async, [this] { return host::requestScreenHandover(display(), 10.0); });
    // The holder answers on its own thread; the main loop runs meanwhile.
    ASSERT_TRUE(
        pumpUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(asked.get());
    EXPECT_TRUE(desktop->windowServer()->waitUntilGranted(true, 10.0));
}

TEST_F(SetupChecksDesktop, HandoverWithNobodyHoldingTheScreenAsksNobody) {
    releaseDesktop();
    ASSERT_TRUE(watcher().waitUntil([&] {
        auto owner = host::XReply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner_reply(
            x().raw(), xcb_get_selection_owner(x().raw(), x().atoms().wmSelection), nullptr));
        return owner && owner->owner == XCB_WINDOW_NONE;
    }));
    EXPECT_TRUE(host::requestScreenHandover(display(), 10.0));
    EXPECT_FALSE(host::requestScreenHandover(":65000", 1.0)); // no such display
}

} // namespace setup_checks_desktop_tests
} // namespace varandel
