/*
 * Runs a live window manager on a private X server split into three monitors, then removes the
 * middle one and adds it again. The test opens real client windows, lets the manager tile them,
 * and follows the strips through the manager's own maps while checking window frames on the
 * server. Each xrandr call is followed by syncApp, so that the manager has handled the change
 * before its state is read. Strip keys, window order and frames are saved before the unplugging
 * and serve as the expected state after the return.
 */
#include "Host/Desktop/support/Spawn.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Live.h"
#include "Varandel/X11/Displays.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

namespace varandel {
namespace display_hotplug_tests {
namespace {

// Varandel tiling three RandR monitors of the private server, one of which is unplugged and
// plugged in again while it runs.
class DisplayChangesDesktop : public AppDesktopTest {
  protected:
    // The manager is stopped and released before the base class tears down the desktop it was
    // built on. It is null when a test fails before Live::build.
    void TearDown() override {
        if (live.manager) live.manager->stop();
        live = Live{};
        AppDesktopTest::TearDown();
    }

    // One xrandr call on the private server; true when it ran and succeeded.
    bool xrandr(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xrandr", "--display", display()};
        argv.insert(argv.end(), args.begin(), args.end());
        desktoptest::SpawnOptions options;
        options.quiet = true;
        std::string error;
        // A process that cannot start, or is not done within 10 seconds, counts as a failure. The
        // exit code is read only after a normal exit, since it means nothing for a process ended
        // by a signal.
        const pid_t pid = desktoptest::spawnProcess(argv, options, &error);
        int status = 0;
        if (pid <= 0 || !desktoptest::waitProcess(pid, 10.0, &status)) return false;
        x().sync();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::vector<std::string> displayNames() {
        std::vector<std::string> names;
        for (const auto& d : live.manager->displays)
            names.push_back(d.uuid);
        return names;
    }

    std::vector<WindowID> windowsOf(const StripKey& key) {
        // find is used rather than operator[], which would add an empty strip to the manager just
        // by asking. A missing strip and an empty one both give an empty list.
        auto it = live.manager->strips.find(key);
        return it == live.manager->strips.end() ? std::vector<WindowID>{} : it->second.windows();
    }

    std::optional<std::string> nameOf(const StripKey& key) {
        auto it = live.manager->strips.find(key);
        // No value means either that the strip does not exist or that it has no name.
        return it == live.manager->strips.end() ? std::nullopt : it->second.name;
    }

    // The window stands inside the display's frame on the server.
    bool standsOn(xcb_window_t window, const Rect& frame) {
        // Only the horizontal extent is compared, which is enough because the monitors stand side
        // by side. A zero width counts as not standing anywhere.
        const Rect now = frameOf(window);
        return now.width() > 0 && now.x() >= frame.x() && now.maxX() <= frame.maxX();
    }

    Live live;
};

TEST_F(DisplayChangesDesktop, AnUnpluggedDisplaysStripsComeBackAsTheyWereWithTheirNames) {
    // The three monitors fill 480 + 480 + 320 = 1280 points side by side.
    ASSERT_TRUE(desktoptest::setMonitors(x(), {{"LEFT", host::Rect(0, 0, 480, 800), true},
                                               {"MIDDLE", host::Rect(480, 0, 480, 800)},
                                               {"RIGHT", host::Rect(960, 0, 320, 800)}}));
    ASSERT_EQ(Displays::all(*desktop).size(), 3u) << "the monitors did not show";

    auto app = client();
    // The starting positions decide the display: home spans 40 to 340 on LEFT, while the others
    // begin at 500, 560 and 620 and end by 820, inside MIDDLE's 480 to 960.
    const xcb_window_t home = app->open("home", "title=Home x=40 y=60 w=300 h=300");
    const xcb_window_t mail = app->open("mail", "title=Mail x=500 y=60 w=200 h=300");
    const xcb_window_t inbox = app->open("inbox", "title=Inbox x=560 y=90 w=200 h=300");
    const xcb_window_t code = app->open("code", "title=Code x=620 y=120 w=200 h=300");
    const std::vector<xcb_window_t> all{home, mail, inbox, code};
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(std::all_of(all.begin(), all.end(), [&](xcb_window_t w) { return managed(w); }))
        << "the window server did not take the windows on";

    // Settings stay in memory and the session file goes in the test's folder, so the run starts
    // without saved state from elsewhere.
    live = Live::build(desktop, std::make_shared<host::InMemoryDefaults>(), folder / "session.json");
    live.manager->start();
    ASSERT_TRUE(live.manager->running);
    WindowManager& m = *live.manager;
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(m.tiledCount(), 4) << "the windows were not tiled";
    ASSERT_EQ(displayNames(), (std::vector<std::string>{"LEFT", "MIDDLE", "RIGHT"}));

    // The keys are copies and stay usable while MIDDLE is gone. The checks at the end rely on the
    // returning display giving its strips the same keys.
    const StripKey left = m.keyOn(*m.display("LEFT"));
    const StripKey middle = m.keyOn(*m.display("MIDDLE"));
    ASSERT_EQ(windowsOf(left), std::vector<WindowID>{home});
    ASSERT_EQ(windowsOf(middle).size(), 3u);
    // The middle display gets a second level with the code window, and both levels get names.
    m.sendToStrip(code, 1);
    m.name(middle, std::string("Mail"));
    m.name(middle.at(1), std::string("Code"));
    // The window order is saved here, as both the joined strip and the restored one must keep it.
    const std::vector<WindowID> mailStrip = windowsOf(middle);
    ASSERT_EQ(mailStrip.size(), 2u);
    ASSERT_EQ(windowsOf(middle.at(1)), std::vector<WindowID>{code});
    // The frame is copied because the display's record leaves the manager with the unplugging.
    const Rect middleFrame = m.display("MIDDLE")->frame;
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(standsOn(mail, middleFrame) && standsOn(inbox, middleFrame));

    // Unplugged: the strip in view joins the left display's, the hidden level becomes a level there.
    // A monitor the user defines goes: the server says so only by configuring the root window.
    ASSERT_TRUE(xrandr({"--delmonitor", "MIDDLE"}));
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(m.displays.size(), 2u) << "the change did not reach the engine";
    // The windows that arrive are appended after the ones already there, in their old order: home,
    // then the two of the mail strip.
    std::vector<WindowID> joined{home};
    joined.insert(joined.end(), mailStrip.begin(), mailStrip.end());
    EXPECT_EQ(windowsOf(left), joined);
    // LEFT had only its base level, so the hidden level lands at level 1 and brings its name
    // along.
    EXPECT_EQ(windowsOf(left.at(1)), std::vector<WindowID>{code});
    EXPECT_EQ(nameOf(left.at(1)), "Code");
    for (const auto& [key, strip] : m.strips)
        EXPECT_NE(key.display, "MIDDLE") << "no strip is left on a display that is gone";
    const Rect leftFrame = m.display("LEFT")->frame;
    // One of the two is enough: the joined strip holds three windows on a display 480 wide, so
    // part of it may be scrolled out of view.
    EXPECT_TRUE(standsOn(home, leftFrame) || standsOn(mail, leftFrame))
        << "the joined strip was not laid out on the left display";

    // Plugged in again: its strips come back as they were, names included.
    ASSERT_TRUE(xrandr({"--setmonitor", "MIDDLE", "480/120x800/200+480+0", "none"}));
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(m.displays.size(), 3u) << "the display did not come back";
    // LEFT must give back the windows it took in, not merely share them, so its strip is home
    // alone again.
    EXPECT_EQ(windowsOf(left), std::vector<WindowID>{home});
    EXPECT_EQ(windowsOf(middle), mailStrip);
    EXPECT_EQ(windowsOf(middle.at(1)), std::vector<WindowID>{code});
    EXPECT_EQ(nameOf(middle), "Mail");
    EXPECT_EQ(nameOf(middle.at(1)), "Code");
    EXPECT_FALSE(m.strips.count(left.at(1))) << "the level the code window left behind is gone";
    // Each name appears once, so no copy stayed behind on LEFT. The list is alphabetical here,
    // although Mail is on the lower level and was named first.
    EXPECT_EQ(m.stripNames(), (std::vector<std::string>{"Code", "Mail"}));
    EXPECT_TRUE(standsOn(home, leftFrame) && standsOn(mail, middleFrame) && standsOn(inbox, middleFrame))
        << "the windows did not go back to their displays";
}

} // namespace
} // namespace display_hotplug_tests
} // namespace varandel
