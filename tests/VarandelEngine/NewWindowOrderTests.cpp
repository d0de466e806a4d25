// New windows reported in quick succession join the strip in the order they were reported, however
// their apps' answers come back; and a window that took the focus as it opened, or through an
// action, stands in view once the layout settles.

#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace varandel {
namespace new_window_order_tests {
namespace {

using trackertest::kMain;
using trackertest::Rig;

// One app with two tiled windows, the first focused; three more apps, connected, with no windows.
struct Desk : Rig {
    std::vector<WindowID> ids;
    Desk() {
        platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
        for (ProcessID pid : {20, 30, 40})
            system().addApp(pid, "com.example.app" + std::to_string(pid), "App " + std::to_string(pid));
        startAndSettle();
        ids = stripWindows(kMain);
        wm->strips[kMain].focusWindow(ids.at(0));
        system().userFocus(ids.at(0));
        advance(1);
    }

    // A window opened by the app, which the window server gives the focus as it maps it.
    WindowID open(ProcessID pid) {
        const WindowID id =
            system().openWindow(TestWindow{.pid = pid, .title = "new", .frame = {50, 50, 600, 400}});
        system().userFocus(id);
        return id;
    }
};

// Three windows of three apps opened one right after another, the apps answering after the
// delays given: they join right of the focus in the order they opened, and the last one opened
// has the focus, as the system says.
TEST(NewWindowOrder, ABurstJoinsInTheOrderItOpenedWhateverOrderTheAnswersComeIn) {
    const std::vector<std::vector<double>> delays = {
        {0.0, 0.0, 0.0}, {0.3, 0.2, 0.1}, {0.1, 0.3, 0.2}, {0.2, 0.0, 0.3}, {0.0, 0.4, 0.0}};
    for (const auto& d : delays) {
        SCOPED_TRACE(::testing::PrintToString(d));
        Desk rig;
        rig.system().setAnswerDelay(20, d[0]);
        rig.system().setAnswerDelay(30, d[1]);
        rig.system().setAnswerDelay(40, d[2]);
        const WindowID a = rig.open(20), b = rig.open(30), c = rig.open(40);
        rig.advance(3);
        EXPECT_EQ(rig.stripWindows(kMain), (std::vector<WindowID>{rig.ids[0], a, b, c, rig.ids[1]}));
        EXPECT_EQ(rig.strip(kMain).focusedWindow(), c);
        EXPECT_EQ(rig.wm->focusedID(), c);
        EXPECT_EQ(rig.system().focusedWindowNow(), c);
    }
}

// Windows of three apps that open together behind the focused window, the focus staying where it
// was: placed in one go, they still join right of the focus in the order they opened, not each
// pushed in before the one placed just before it.
TEST(NewWindowOrder, ABurstOpenedBehindTheFocusKeepsItsOrder) {
    Desk rig;
    const WindowID a =
        rig.system().openWindow(TestWindow{.pid = 20, .title = "new", .frame = {50, 50, 600, 400}});
    const WindowID b =
        rig.system().openWindow(TestWindow{.pid = 30, .title = "new", .frame = {50, 50, 600, 400}});
    const WindowID c =
        rig.system().openWindow(TestWindow{.pid = 40, .title = "new", .frame = {50, 50, 600, 400}});
    rig.advance(3);
    EXPECT_EQ(rig.stripWindows(kMain), (std::vector<WindowID>{rig.ids[0], a, b, c, rig.ids[1]}));
    EXPECT_EQ(rig.strip(kMain).focusedWindow(), rig.ids[0]);
    EXPECT_EQ(rig.wm->focusedID(), rig.ids[0]);
}

// A window that goes before its app describes it, or whose app is too busy to answer, holds the
// windows opened after it back only until its app's answer comes, not for the busy app's waits.
TEST(NewWindowOrder, AWindowThatGoesOrStallsHoldsTheOthersOnlyUntilItsAppAnswers) {
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "gone");
        Desk rig;
        rig.system().setAnswerDelay(20, 0.3);
        const WindowID a = rig.open(20);
        if (busy)
            rig.system().setUnresponsive(20, true);
        else
            rig.system().closeWindow(a);
        const WindowID b = rig.open(30), c = rig.open(40);
        rig.advance(0.9);
        EXPECT_EQ(rig.stripWindows(kMain), (std::vector<WindowID>{rig.ids[0], b, c, rig.ids[1]}))
            << "placed before the one that went or stalls is settled";
        EXPECT_EQ(rig.wm->focusedID(), c);
    }
}

// Its focus reported before its facts: the window still joins in its turn, not ahead of the
// windows opened before it.
TEST(NewWindowOrder, AFocusReportedFirstDoesNotJumpTheQueue) {
    Desk rig;
    rig.system().setAnswerDelay(20, 0.5);
    rig.system().setAnswerDelay(30, 0.0);
    const WindowID a = rig.open(20), b = rig.open(30);
    rig.advance(0.2);
    EXPECT_EQ(rig.stripWindows(kMain), (std::vector<WindowID>{rig.ids[0], rig.ids[1]})) << "b waits for a";
    rig.advance(2);
    EXPECT_EQ(rig.stripWindows(kMain), (std::vector<WindowID>{rig.ids[0], a, b, rig.ids[1]}));
    EXPECT_EQ(rig.wm->focusedID(), b);
}

// Seeded random runs of opening (with the focus, as the window server gives it), launching apps
// that start with a window, focusing,
// moving the focus by action and closing, with apps answering after random delays. After every
// step, once the layout settles: every tiled window is in exactly one strip, no column is empty,
// every frame written is finite, and the window with the focus, when tiled in the strip shown, is
// the engine's focused window and stands inside the visible frame.
TEST(FocusedInView, RandomRunsKeepTheFocusedWindowInView) {
    const std::vector<ProcessID> apps = {10, 20, 30, 40};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Desk rig;
        rig.system().setFocusesFrontOnClose(true);
        std::mt19937 random(seed);
        ProcessID nextApp = 100;
        std::vector<ProcessID> launched;
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 40; ++step) {
            for (ProcessID pid : apps)
                rig.system().setAnswerDelay(pid, 0.05 * pick(6));
            std::vector<WindowID> open;
            std::vector<ProcessID> all = apps;
            all.insert(all.end(), launched.begin(), launched.end());
            for (ProcessID pid : all)
                for (WindowID id : rig.system().windowsOf(pid))
                    open.push_back(id);
            const int what = pick(12);
            std::string did;
            if (what >= 10) {
                // A window whose client quits right after mapping it, before its app answers.
                const WindowID id = rig.open(apps[static_cast<std::size_t>(pick(4))]);
                rig.advance(0.01 * pick(3));
                rig.system().closeWindow(id);
                did = "opened and closed " + std::to_string(id);
            } else if (what == 3) {
                // An app that starts with a window, which takes the focus as it maps.
                const ProcessID pid = nextApp++;
                rig.system().launchApp(TestApp{pid, "com.example.new" + std::to_string(pid), "New"});
                rig.system().setAnswerDelay(pid, 0.05 * pick(6));
                rig.open(pid);
                launched.push_back(pid);
                did = "launched " + std::to_string(pid);
            } else if (what < 4 || open.size() < 2) {
                // One to four windows in quick succession, each taking the focus.
                const int count = 1 + pick(4);
                for (int i = 0; i < count; ++i)
                    rig.open(apps[static_cast<std::size_t>(pick(4))]);
                did = "opened " + std::to_string(count);
            } else if (what < 6) {
                const WindowID id = open[static_cast<std::size_t>(pick(static_cast<int>(open.size())))];
                rig.system().userFocus(id);
                did = "focused " + std::to_string(id);
            } else if (what < 8) {
                rig.wm->perform(pick(2) ? Action::focusLeft : Action::focusRight);
                did = "focus by action";
            } else {
                const WindowID id = open[static_cast<std::size_t>(pick(static_cast<int>(open.size())))];
                rig.system().closeWindow(id);
                did = "closed " + std::to_string(id);
            }
            rig.advance(5);
            SCOPED_TRACE("step " + std::to_string(step) + ": " + did);

            std::map<WindowID, int> seen;
            for (const auto& [key, strip] : rig.wm->strips)
                for (const auto& column : strip.columns) {
                    EXPECT_FALSE(column.windows.empty()) << "an empty column";
                    for (WindowID id : column.windows)
                        seen[id]++;
                }
            for (const auto& [id, window] : rig.wm->windows) {
                if (window->state != ManagedWindow::State::tiled) continue;
                EXPECT_EQ(seen[id], 1) << "window " << id << " is in " << seen[id] << " strips";
                if (auto f = rig.written(id)) {
                    EXPECT_TRUE(std::isfinite(f->x()) && std::isfinite(f->y()) && std::isfinite(f->width()) &&
                                std::isfinite(f->height()))
                        << id;
                }
            }

            const std::optional<WindowID> focused = rig.system().focusedWindowNow();
            if (!focused) continue;
            auto record = rig.window(*focused);
            if (!record || record->state != ManagedWindow::State::tiled || !record->key ||
                !rig.wm->isActive(*record->key))
                continue;
            EXPECT_EQ(rig.wm->focusedID(), focused) << "the engine and the system disagree on the focus";
            const auto frame = rig.written(*focused);
            ASSERT_TRUE(frame) << "never laid out";
            const Rect visible = TestPlatform::mainDisplay().visible;
            EXPECT_GE(frame->x(), visible.x() - 0.5) << "window " << *focused << " is out of view";
            EXPECT_LE(frame->maxX(), visible.maxX() + 0.5) << "window " << *focused << " is out of view";
        }
    }
}

} // namespace
} // namespace new_window_order_tests
} // namespace varandel
