/*
 * Checks how the engine comes to manage a window that appears while tiling runs, using a fake
 * system and a clock the tests move by hand. Each test starts from a settled desk and puts windows
 * into the fake system. It then reports them through windowCreated or discoverWindow, or lets
 * lookForMissed find them. Questions, waits and retries run on that clock, so tests that expect a
 * window to join move it before they look. Results are read from the engine's records and strips,
 * and from the questions, overlay calls and log lines the fakes kept.
 */
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace new_windows_tests {
namespace {

using trackertest::kMain;
using trackertest::LogCapture;
using trackertest::Rig;

using State = ManagedWindow::State;

// An app with three tiled windows, the first focused, tiling running.
struct Desk : Rig {
    std::vector<WindowID> ids;
    explicit Desk(Config config = Config{}) : Rig(std::move(config)) {
        platform.addAppWithWindows(10, "com.example.editor", "Editor", 3);
        startAndSettle();
        ids = stripWindows(kMain);
        wm->strips[kMain].focusWindow(ids.at(0));
        // Drops the overlay calls made while starting, so a test sees only what its own window
        // causes.
        overlays().clear();
    }
};

// A window that is not yet a standard window when it is created is read again, 0.15 s after each
// answer, up to three times.
TEST(NewWindows, AWindowThatBecomesStandardLaterIsReadAgain) {
    struct Case {
        int standardAtRead; // 1 = the first read already sees a standard window
        bool tracked;
    };
    // Read n comes 0.15 (n - 1) s after the report, and the change is made 0.05 s before it. For 4
    // the window turns standard at 0.40 s, in time for the last read at 0.45 s; for 5 it turns at
    // 0.55 s, when no read is left, so it stays untracked after 4 reads.
    for (const auto& c : std::vector<Case>{{1, true}, {2, true}, {4, true}, {5, false}}) {
        Desk rig;
        TestWindow w{.id = 0,
                     .pid = 10,
                     .title = "new",
                     .frame = {100, 100, 400, 300},
                     .standard = c.standardAtRead == 1};
        const WindowID id = rig.system().addWindow(w).id;
        const double t0 = rig.now();
        rig.tracker().windowCreated(testHandle(id), 10, 3, 0);
        for (int read = 2; read <= 5; ++read) {
            rig.platform.scheduler->advanceTo(t0 + 0.15 * (read - 1) - 0.05);
            if (read == c.standardAtRead) rig.system().window(id)->standard = true;
        }
        rig.advance(2);
        EXPECT_EQ(rig.window(id) != nullptr, c.tracked) << c.standardAtRead;
        EXPECT_EQ(rig.desk->factsCount(id), std::min(c.standardAtRead, 4)) << c.standardAtRead;
        if (c.tracked) {
            EXPECT_EQ(rig.stripWindows(kMain).size(), 4u);
        }
    }
}

TEST(NewWindows, ElementsThatAreNoWindowsAreNotReadAgain) {
    Desk rig;
    TestWindow sheet{.id = 0, .pid = 10, .title = "", .frame = {100, 100, 400, 300}, .isWindow = false};
    const WindowID id = rig.system().addWindow(sheet).id;
    rig.tracker().windowCreated(testHandle(id), 10, 3, 0);
    // Well past 0.45 s, when a non-standard window would get its last read, so a count of 1 shows
    // that no reread was planned.
    rig.advance(2);
    EXPECT_EQ(rig.desk->factsCount(id), 1);
    EXPECT_FALSE(rig.window(id));
}

// A busy app is waited for, 1.0 s after each failed answer, at most 60 times.
TEST(NewWindows, ABusyAppIsWaitedForAboutAMinute) {
    struct Case {
        double answersAgainAt; // seconds after the creation
        bool tracked;
    };
    // The app takes 0.5 s to fail each question, so question n (from 0) goes out at 1.5 n s.
    for (const auto& c : std::vector<Case>{{30.2, true}, {90.2, true}, {90.6, false}}) {
        Desk rig;
        const WindowID id = rig.system().addWindow(10, "new", {100, 100, 400, 300}).id;
        rig.system().setUnresponsive(10, true);
        LogCapture log;
        const double t0 = rig.now();
        rig.tracker().windowCreated(testHandle(id), 10, 3, 0);
        // Question 60, the last, goes out at 90.0 s and would fail at 90.5 s. An app that recovers
        // at 90.2 s still answers it; one that recovers at 90.6 s is not asked again, and its
        // window stays untracked.
        rig.platform.scheduler->advanceTo(t0 + c.answersAgainAt);
        rig.system().setUnresponsive(10, false);
        rig.advance(10);
        EXPECT_EQ(rig.window(id) != nullptr, c.tracked) << c.answersAgainAt;
        EXPECT_EQ(log.count("Editor made a window but doesn't answer yet", "windows"), 1) << c.answersAgainAt;
        if (!c.tracked) {
            EXPECT_EQ(rig.desk->factsCount(id), 61) << "60 waits, 61 questions";
        }
        // The 0.5 s until a question fails plus the 1.0 s wait give 1.5 s: the wait starts at the
        // failed answer, not at the question.
        const auto& asked = rig.desk->factsAsked.at(id);
        for (std::size_t i = 1; i < asked.size(); ++i)
            EXPECT_NEAR(asked[i] - asked[i - 1], 1.5, 1e-6);
    }
}

TEST(NewWindows, AnAppThatIsNotConnectedIsNotWaitedFor) {
    Desk rig;
    rig.system().addApp(20, "com.other", "Other");
    const WindowID id = rig.system().addWindow(20, "new", {100, 100, 400, 300}).id;
    rig.system().setUnresponsive(20, true);
    rig.tracker().windowCreated(testHandle(id), 20, 3, 0);
    // At 1.5 s apart there would be room for six more questions in this time, yet the app gets
    // only the first.
    rig.advance(10);
    EXPECT_EQ(rig.desk->factsCount(id), 1);
}

TEST(NewWindows, ATiledWindowJoinsItsStripBesideTheFocus) {
    // Whether the app is in front decides only the focus: the new window lands right of the
    // focused one either way, but takes the focus only from a frontmost app.
    for (const bool front : {true, false}) {
        Desk rig;
        if (front) rig.system().setFrontmost(10);
        const WindowID id = rig.system().addWindow(10, "new", {100, 100, 400, 300}).id;
        rig.tracker().discoverWindow(testHandle(id), 10);
        rig.advance(1);
        const Strip* strip = rig.findStrip(kMain);
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->windows(), (std::vector<WindowID>{rig.ids[0], id, rig.ids[1], rig.ids[2]})) << front;
        EXPECT_EQ(strip->focusedWindow(), front ? id : rig.ids[0]) << front;
        const auto shown = rig.overlays().last("showStrip");
        ASSERT_TRUE(shown) << front;
        EXPECT_EQ(shown->key, kMain);
        EXPECT_EQ(shown->flag, false) << "not held";
        EXPECT_TRUE(rig.written(id)) << "laid out";
    }
}

TEST(NewWindows, AFloatingWindowGoesToItsPlaceAndTheOverlaysRefresh) {
    Config config;
    config.appRules.push_back(AppRule("com.example.editor", std::string("palette"), true));
    Desk rig(config);
    // Fractions of the display's visible frame, which is 1440 x 875 from y 25, so the halves come
    // to 720 x 437.5. The place is stored once the desk runs, so it has to be read when the window
    // is placed.
    rig.defaults->setValue("learnedFloatPlaces", json::Value({{"com.example.editor", {0.0, 0.0, 0.5, 0.5}}}));
    const WindowID id = rig.system().addWindow(10, "Palette", {100, 100, 400, 300}).id;
    rig.tracker().discoverWindow(testHandle(id), 10);
    rig.advance(1);
    ASSERT_TRUE(rig.window(id));
    EXPECT_EQ(rig.window(id)->state, State::floating);
    EXPECT_EQ(rig.written(id), Rect(0, 25, 720, 438)); // 437.5 high, made integral
    EXPECT_GE(rig.overlays().count("refresh"), 1);
    EXPECT_EQ(rig.overlays().count("showStrip"), 0);
    EXPECT_EQ(rig.stripWindows(kMain), rig.ids);
}

TEST(NewWindows, AWindowReportedTwiceIsTrackedOnce) {
    Desk rig;
    const WindowID id = rig.system().addWindow(10, "new", {100, 100, 400, 300}).id;
    // Two reports before the clock moves, then a third once the window is tracked: neither a
    // pending nor a finished report may add it again.
    rig.tracker().windowCreated(testHandle(id), 10, 3, 0);
    rig.tracker().discoverWindow(testHandle(id), 10);
    rig.advance(1);
    rig.tracker().discoverWindow(testHandle(id), 10);
    rig.advance(1);
    const auto windows = rig.stripWindows(kMain);
    EXPECT_EQ(std::count(windows.begin(), windows.end(), id), 1);
    EXPECT_EQ(windows.size(), 4u);
}

TEST(NewWindows, NothingIsTrackedWhileTilingIsStopped) {
    Desk rig;
    const WindowID id = rig.system().addWindow(10, "new", {100, 100, 400, 300}).id;
    rig.tracker().discoverWindow(testHandle(id), 10);
    // The stop falls between the report and the next move of the clock, so whatever is still under
    // way then must not add a window.
    rig.wm->stop();
    rig.advance(1);
    EXPECT_TRUE(rig.wm->windows.empty());
}

// Activations look for windows nobody reported at most once every 5 s per app.
TEST(NewWindows, MissedWindowsAreLookedForOnActivation) {
    Desk rig;
    const WindowID missed = rig.system().addWindow(10, "missed", {100, 100, 400, 300}).id;
    // Not a standard window, so it is left out of the count: the log speaks of 1 window, not 2.
    TestWindow sheet{.id = 0, .pid = 10, .title = "", .frame = {100, 100, 400, 300}, .standard = false};
    rig.system().addWindow(sheet);
    const int asked = rig.requestsFor("windows", 10);
    LogCapture log;
    rig.tracker().lookForMissed(10);
    rig.advance(1);
    EXPECT_EQ(rig.requestsFor("windows", 10), asked + 1);
    ASSERT_TRUE(rig.window(missed));
    EXPECT_TRUE(rig.findStrip(kMain)->contains(missed));
    EXPECT_EQ(log.count("Editor has 1 window(s) Varandel wasn't told about", "windows"), 1);

    const double first = rig.now() - 1;
    struct Step {
        double at;
        int asks;
    };
    // Only a look that goes through starts the 5 s. The ones refused at 3 and 4.9 s don't put it
    // off, so 6 is allowed; 8 comes 2 s after that and is refused, 11.5 comes 5.5 s after it and
    // is allowed.
    for (const auto& step : std::vector<Step>{{3, 0}, {4.9, 0}, {6, 1}, {8, 0}, {11.5, 1}}) {
        rig.platform.scheduler->advanceTo(first + step.at);
        const int before = rig.requestsFor("windows", 10);
        rig.tracker().lookForMissed(10);
        EXPECT_EQ(rig.requestsFor("windows", 10) - before, step.asks) << step.at;
    }
    EXPECT_EQ(log.count("Editor has 1 window(s) Varandel wasn't told about", "windows"), 1)
        << "nothing new since";
}

TEST(NewWindows, LookingOverIsRememberedAcrossAStop) {
    Desk rig;
    rig.tracker().lookForMissed(10);
    rig.advance(1);
    rig.wm->stop();
    rig.startAndSettle();
    const int before = rig.requestsFor("windows", 10);
    rig.tracker().lookForMissed(10);
    EXPECT_EQ(rig.requestsFor("windows", 10), before);
    EXPECT_TRUE(rig.tracker().lookedOver.contains(10));
    // With the 1 s before the stop and the time the restart took, this gets past the 5 s.
    rig.advance(3);
    rig.tracker().lookForMissed(10);
    EXPECT_EQ(rig.requestsFor("windows", 10), before + 1);
}

TEST(NewWindows, AppsThatAreNotConnectedAreNotLookedOver) {
    Desk rig;
    rig.system().addApp(20, "com.other", "Other");
    rig.tracker().lookForMissed(20);
    // A refused app leaves no entry, so its 5 s have not started.
    EXPECT_FALSE(rig.tracker().lookedOver.contains(20));
    EXPECT_EQ(rig.requestsFor("windows", 20), 0);
}

} // namespace
} // namespace new_windows_tests
} // namespace varandel
