// The running app as pagers and the command line meet it: the varandel binary on a private X
// server, asked through the root window's properties and the built command line.
#include "AppProcessRig.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/support/Spawn.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace app_speed_tests {
namespace {

namespace fs = std::filesystem;

class AppSpeed : public apptest::AppProcessRig {
  protected:
    // Someone who has used this version before, with animations off: no window of the app's own
    // opens by itself (nor takes the focus), and every frame written is the last.
    std::string appConfig() const override { return R"({"animate": false, "hasCompletedOnboarding": true})"; }

    // One run of the built command line with the app's environment: its exit status and output.
    std::pair<int, std::string> varandel(const std::vector<std::string>& arguments) {
        const fs::path out = home / "out.txt";
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        desktoptest::SpawnOptions options;
        options.environment = environment();
        options.dupFds = {{fd, 1}};
        std::vector<std::string> all{VARANDEL_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::string error;
        const pid_t pid = desktoptest::spawnProcess(all, options, &error);
        ::close(fd);
        EXPECT_GT(pid, 0) << error;
        int status = 0;
        if (pid <= 0 || !desktoptest::waitProcess(pid, 20, &status)) return {-1, ""};
        std::ifstream in(out, std::ios::binary);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
    }

    std::vector<std::uint32_t> rootCardinals(xcb_atom_t property) {
        return host::propertyWords(watcher->x(), watcher->x().root(), property, XCB_ATOM_CARDINAL);
    }
};

// ---- The desktop's geometry -----------------------------------------------------------------------

using EwmhGeometry = AppSpeed;

// Pagers and `wmctrl -d` size the one desktop from the root's properties: the whole 1280×800
// screen, seen from its origin, with the work area less a dock's strut, kept as the dock comes and
// goes; the app lists all three among what it supports.
TEST_F(EwmhGeometry, TheDesktopsSizeViewportAndWorkAreaArePublishedAndKeptCurrent) {
    startApp();
    ASSERT_TRUE(syncApp()) << appOutput();
    const host::Atoms& a = watcher->x().atoms();
    const auto supported =
        host::propertyWords(watcher->x(), watcher->x().root(), a._NET_SUPPORTED, XCB_ATOM_ATOM);
    for (xcb_atom_t needed : {a._NET_DESKTOP_GEOMETRY, a._NET_DESKTOP_VIEWPORT, a._NET_WORKAREA})
        EXPECT_NE(std::find(supported.begin(), supported.end(), needed), supported.end())
            << host::atomName(watcher->x().raw(), needed);

    struct Step {
        const char* command;
        std::vector<std::uint32_t> workarea;
    };
    client = std::make_unique<desktoptest::TestClient>(server.display());
    for (const Step& step : {Step{nullptr, {0, 0, 1280, 800}},
                             Step{"open dock type=dock x=0 y=0 w=1280 h=30 strut=0,0,30,0", {0, 30, 1280, 770}},
                             Step{"destroy dock", {0, 0, 1280, 800}}}) {
        SCOPED_TRACE(step.command ? step.command : "at the start");
        if (step.command) {
            const std::string c = step.command;
            if (c.rfind("open ", 0) == 0)
                client->open("dock", c.substr(std::string("open dock ").size()));
            else
                client->command(c);
            ASSERT_TRUE(syncApp());
        }
        EXPECT_EQ(rootCardinals(a._NET_DESKTOP_GEOMETRY), (std::vector<std::uint32_t>{1280, 800}));
        EXPECT_EQ(rootCardinals(a._NET_DESKTOP_VIEWPORT), (std::vector<std::uint32_t>{0, 0}));
        EXPECT_EQ(rootCardinals(a._NET_WORKAREA), step.workarea);
    }
}

// ---- State from the app's own record --------------------------------------------------------------

using StateFromMemory = AppSpeed;

// `varandel state` reports where each window stands from the app's own record of the frames it
// wrote and the server reported: the same frames the X server gives, after the app tiled them and
// after one was moved by the focus going right.
TEST_F(StateFromMemory, TheReportedFramesAreWhereTheServerHasTheWindows) {
    openWindows();
    startApp();
    ASSERT_TRUE(syncApp()) << appOutput();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "tiled" : "after the focus moved right");
        if (round == 1) {
            ASSERT_EQ(varandel({"focusRight"}).first, 0);
            ASSERT_TRUE(syncApp());
        }
        const auto [status, text] = varandel({"state"});
        ASSERT_EQ(status, 0) << text;
        // "<app> — <title> | target <frame> | actual <x>,<y> <w>×<h>" for each tiled window.
        std::map<std::string, std::string> actual;
        const std::regex line("\u2014 ([a-z]+) \\| target [^|]* \\| actual ([-0-9]+,[-0-9]+ [0-9]+\u00D7[0-9]+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            actual[(*it)[1]] = (*it)[2];
        ASSERT_EQ(actual.size(), 2u) << text;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const host::Rect r = desktoptest::geometryOf(watcher->x(), windows[i]);
            const std::string expected = std::to_string(int(r.x())) + "," + std::to_string(int(r.y())) + " " +
                                         std::to_string(int(r.width())) + "\u00D7" + std::to_string(int(r.height()));
            EXPECT_EQ(actual[i == 0 ? "a" : "b"], expected) << text;
        }
    }
}

// ---- Shortcut presses -----------------------------------------------------------------------------

using NoLostKeys = AppSpeed;

// The move and focus shortcuts pressed as fast as the server takes them (the modifiers down, the
// key tapped, the modifiers up, without waiting for the app in between), alternately right and
// left, a hundred and fifty times each: every press moves the focused window or focuses another.
// The chord's modifiers and its key reach the app on different connections; a press counted for
// the chord before its own made that chord's release look like a tap, which pinned the timeline,
// and the pinned timeline took the next press.
TEST_F(NoLostKeys, FastShortcutPressesAreEachAnswered) {
    startApp();
    ASSERT_TRUE(syncApp()) << appOutput();
    ASSERT_NO_FATAL_FAILURE(openWhileRunning({"a", "b", "c"}));
    desktoptest::keysDoNotRepeat(watcher->x());
    desktoptest::FakeInput keys(watcher->x());
    constexpr xcb_keysym_t control = 0xffe3, alt = 0xffe9, shift = 0xffe1, left = 0xff51, right = 0xff53;
    for (const bool focus : {false, true}) {
        SCOPED_TRACE(focus ? "focus pair" : "move pair");
        int unanswered = 0;
        bool wentRight = false;
        for (int i = 0; i < 150; ++i) {
            const xcb_window_t focused = desktoptest::inputFocus(watcher->x());
            ASSERT_NE(std::find(windows.begin(), windows.end(), focused), windows.end())
                << "press " << i << ": the focus left the windows for " << focused << " \""
                << host::readWindow(watcher->x(), focused, host::readAll).title << "\"\n" << appOutput();
            // Away from an end, else back the way the last press went: back and forth.
            const auto order = leftToRight();
            const bool goRight = order.front() == focused || (order.back() != focused && !wentRight);
            wentRight = goRight;
            const host::Rect before = desktoptest::geometryOf(watcher->x(), focused);
            if (focus)
                keys.chord({control, alt}, goRight ? right : left);
            else
                keys.chord({control, alt, shift}, goRight ? right : left);
            ASSERT_TRUE(syncApp());
            const bool answered = focus ? desktoptest::inputFocus(watcher->x()) != focused
                                        : !(desktoptest::geometryOf(watcher->x(), focused) == before);
            if (!answered) ++unanswered;
        }
        EXPECT_EQ(unanswered, 0) << appOutput();
    }
}

} // namespace
} // namespace app_speed_tests
