// A window's end, however it falls among the questions the tracker asks about the window and its
// app: nothing is tracked for a window or an app that has gone, and nothing is asked again.
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace window_ends_tests {
namespace {

using trackertest::kMain;
using trackertest::Rig;

// An app with two tiled windows, the first focused, tiling running.
struct Desk : Rig {
    std::vector<WindowID> ids;
    Desk() {
        platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
        startAndSettle();
        ids = stripWindows(kMain);
        wm->strips[kMain].focusWindow(ids.at(0));
    }
    void destroyed(WindowID id, ProcessID pid) {
        desk->emit(SystemEvent::Window{WindowEvent::destroyed, testHandle(id), pid});
    }
};

// The app's process ends (the system says so) while its windows are still being read: the
// answer, which still lists the window as it was, tracks nothing; the app is not kept connected
// and not asked again.
TEST(WindowEnds, AnAppThatEndsWhileItIsConnectedLeavesNothingTracked) {
    Desk rig;
    rig.system().addApp(20, "com.example.doomed", "Doomed");
    rig.system().addWindow(TestWindow{.id = 500, .pid = 20, .title = "Doomed", .frame = {50, 50, 600, 400}});
    rig.system().setAnswerDelay(20, 0.5);
    rig.system().emit(SystemEvent::AppLaunched{20});
    ASSERT_EQ(rig.requestsFor("connect", 20), 1);
    rig.desk->emit(SystemEvent::AppTerminated{20});
    rig.advance(10);
    EXPECT_FALSE(rig.window(500)) << "no record of a window of an app that ended";
    EXPECT_EQ(rig.stripWindows(kMain), rig.ids);
    EXPECT_EQ(rig.requestsFor("connect", 20), 1) << "not connected again";
    EXPECT_FALSE(rig.system().isConnected(20)) << "the answer that came after the end is let go";
}

// A window reported created while its app is too busy to describe it, then reported gone: it is
// not asked about again, where a window still there would be, every second for a minute.
TEST(WindowEnds, AGoneWindowIsNotAskedAboutAgain) {
    struct Case {
        const char* name;
        bool standard; // a window that is not standard yet is read again too
        bool busy;
        double answered; // seconds after the report its first answer is in
    };
    for (const Case& c :
         std::vector<Case>{{"busy app", true, true, 0.6}, {"not standard yet", false, false, 0.05}}) {
        SCOPED_TRACE(c.name);
        Desk rig;
        const WindowID id =
            rig.system()
                .addWindow(TestWindow{
                    .pid = 10, .title = "new", .frame = {100, 100, 400, 300}, .standard = c.standard})
                .id;
        rig.system().setUnresponsive(10, c.busy);
        rig.tracker().windowCreated(testHandle(id), 10, 3, 0);
        rig.advance(c.answered); // none (busy) or not standard
        ASSERT_EQ(rig.desk->factsCount(id), 1);
        rig.destroyed(id, 10);
        rig.system().setUnresponsive(10, false);
        rig.advance(10);
        EXPECT_EQ(rig.desk->factsCount(id), 1) << "not read again";
        EXPECT_FALSE(rig.window(id));
    }
}

// A window of an app that ends waits for its facts while windows of other apps opened after it
// wait for their turn behind it: they are placed at once, without waiting for its answer.
TEST(WindowEnds, WindowsOpenedAfterOneOfAnEndedAppDoNotWaitForIt) {
    Desk rig;
    for (ProcessID pid : {20, 30})
        rig.system().addApp(pid, "com.example.app" + std::to_string(pid), "App " + std::to_string(pid));
    rig.system().setAnswerDelay(20, 5.0);
    const WindowID a =
        rig.system().addWindow(TestWindow{.pid = 20, .title = "a", .frame = {50, 50, 600, 400}}).id;
    const WindowID b =
        rig.system().addWindow(TestWindow{.pid = 30, .title = "b", .frame = {50, 50, 600, 400}}).id;
    rig.desk->emit(SystemEvent::Window{WindowEvent::created, testHandle(a), 20});
    rig.desk->emit(SystemEvent::Window{WindowEvent::created, testHandle(b), 30});
    rig.advance(0.5);
    ASSERT_FALSE(rig.window(b)) << "b waits for a, opened before it";
    rig.desk->emit(SystemEvent::AppTerminated{20});
    rig.advance(0.5);
    EXPECT_TRUE(rig.window(b)) << "placed without waiting for the ended app's answer";
    rig.advance(10);
    EXPECT_FALSE(rig.window(a)) << "the ended app's answer tracks nothing";
    EXPECT_EQ(rig.stripWindows(kMain), (std::vector<WindowID>{rig.ids[0], b, rig.ids[1]}));
}

} // namespace
} // namespace window_ends_tests
} // namespace varandel
