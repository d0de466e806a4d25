/*
 * Runs the services behind the settings panes against a tiling manager on a simulated desktop.
 * livePaneServices() wraps the manager in a set of calls, and the tests use them as a pane would,
 * to read the status, switch tiling and list apps. They also cover switching to a state already
 * reached and calling the services after the manager is gone.
 */
#include "Varandel/SettingsPanes/LivePaneServices.h"
#include "VarandelEngine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace settings_panes_live_tests {
namespace {

using namespace varandel;

// The display and the app are in place before createManager(), so the manager finds them from its
// start.
struct Rig : enginetest::EngineRig {
    Rig() {
        Display display;
        display.id = 1;
        display.uuid = "main";
        display.name = "Main";
        display.frame = display.visible = Rect(0, 0, 1440, 900);
        system().setDisplays({display});
        system().addApp(101, "org.example.Editor", "Editor");
        createManager(Config{});
    }
};

TEST(SettingsPanesLive, TheSwitchStartsAndStopsTilingWhateverItShowedBefore) {
    Rig rig;
    auto services = livePaneServices(rig.wm, [] { return true; });
    EXPECT_FALSE(services.currentStatus().running);
    services.setTiling(true);
    // Starting gets some of the rig's time before it is checked, while stopping is checked at
    // once.
    rig.advance(2.0);
    EXPECT_TRUE(rig.wm->running);
    // A switch drawn from a stale "off" and flipped on again keeps tiling running.
    services.setTiling(true);
    EXPECT_TRUE(rig.wm->running);
    const auto status = services.currentStatus();
    EXPECT_TRUE(status.running);
    EXPECT_TRUE(status.trusted);
    EXPECT_TRUE(status.swipeAvailable);
    ASSERT_EQ(status.displays.size(), 1u);
    EXPECT_EQ(status.displays[0].uuid, "main");
    services.setTiling(false);
    EXPECT_FALSE(rig.wm->running);
    services.setTiling(false);
    EXPECT_FALSE(rig.wm->running);
}

TEST(SettingsPanesLive, RunningAppsComeFromTheDesktopAndNothingIsLeftOnceTheManagerIsGone) {
    auto rig = std::make_unique<Rig>();
    auto services = livePaneServices(rig->wm, nullptr);
    const auto apps = services.currentRunningApps();
    ASSERT_FALSE(apps.empty());
    // Looks at the last entry only, so other apps may be listed before it.
    EXPECT_EQ(apps.back().bundleID, "org.example.Editor");
    EXPECT_EQ(apps.back().name, "Editor");
    EXPECT_EQ(apps.back().pid, 101);
    // The services outlive the manager from here on. They have to notice that it is gone and
    // answer with an empty status and no apps.
    rig.reset();
    EXPECT_EQ(services.currentStatus(), PaneStatus{});
    EXPECT_TRUE(services.currentRunningApps().empty());
    services.setTiling(true); // does nothing, and does not crash
}

} // namespace
} // namespace settings_panes_live_tests
