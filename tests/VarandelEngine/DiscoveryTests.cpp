/*
 * Runs a window tracker against a simulated desktop whose clock moves when a test advances it, and
 * checks which windows are taken in, when, and where they end up. A test adds apps and windows,
 * sets delays or refusals, starts a discovery or an observation, advances the clock, then reads
 * the records, strips, written frames and log. Delays and refusals are set before the clock runs,
 * since they shape the answers that follow. Windows that answer in time go to the completion
 * callback, while later ones are adopted by the tracker itself, and many of the checks turn on
 * that split.
 */
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace discovery_tests {
namespace {

using trackertest::kMain;
using trackertest::LogCapture;
using trackertest::Rig;

using State = ManagedWindow::State;

// Ids keep the order in which the tracker handed the windows over, so a test comparing several of
// them sorts first.
std::vector<WindowID> idsOf(const WindowTracker::Found& found) {
    std::vector<WindowID> out;
    for (const auto& w : found)
        out.push_back(w->id);
    return out;
}

// A running rig with no apps yet, so each test runs discoveries of its own. Their completions only
// note what was found and place nothing, so the windows found stay tiled outside any strip: the
// promises of a manager that places what it finds are not checked here.
struct Running : Rig {
    Running() {
        checksInvariants = false;
        // Start-up settles while there is nothing to find, so the connects and completions counted
        // later come from the test's own calls.
        startAndSettle();
    }

    struct Result {
        // Stays empty until the completion runs, which tells a missing completion from one at 0 s.
        std::optional<double> at; // seconds after the call
        std::vector<WindowID> found;
        // A second run would overwrite the time and the ids, so this count is what would reveal
        // it.
        int calls = 0;
    };
    std::shared_ptr<Result> discover(const std::vector<ProcessID>& pids) {
        // Shared with the callback, because the completion may run before this method returns or
        // long after it. The callback also holds the rig itself, so the rig has to outlive any
        // pending completion.
        auto result = std::make_shared<Result>();
        // Read before the call, so a completion that runs inside it is timed at exactly 0.
        const double started = now();
        tracker().discover(pids, [this, result, started](const WindowTracker::Found& found) {
            ++result->calls;
            result->at = now() - started;
            result->found = idsOf(found);
        });
        return result;
    }
};

TEST(Discovery, NoAppsCompletesAtOnceAndSchedulesNothing) {
    Running rig;
    // Compared as a difference, since the rig may have timers of its own.
    const int timers = rig.platform.scheduler->pendingTimers();
    auto result = rig.discover({});
    // The clock is not advanced after the call, so the completion must have run inside it.
    EXPECT_EQ(result->calls, 1);
    EXPECT_EQ(result->at, 0.0);
    EXPECT_TRUE(result->found.empty());
    EXPECT_EQ(rig.platform.scheduler->pendingTimers(), timers);
}

// When the completion runs, with what, and what happens to answers that come after it.
TEST(Discovery, TimingOfTheCompletion) {
    struct Case {
        const char* name;
        std::vector<double> delays; // one app each, pids 10, 20, 30
        // The earlier of the slowest answer and the 1.5 s time-out: delays of 0.1, 0.2 and 0.15
        // give 0.2, while 0.1, 2.0 and 0.2 give 1.5.
        double completesAt;
        std::vector<int> foundApps; // apps whose windows reach the completion
    };
    const std::vector<Case> cases{
        {"all answer quickly", {0.1, 0.2, 0.15}, 0.2, {0, 1, 2}},
        {"one answers after the time-out", {0.1, 2.0, 0.2}, 1.5, {0, 2}},
        {"none answers in time", {1.6, 1.7, 3.0}, 1.5, {}},
    };
    for (const auto& c : cases) {
        Running rig;
        std::vector<ProcessID> pids;
        std::vector<WindowID> windows;
        for (std::size_t i = 0; i < c.delays.size(); ++i) {
            const ProcessID pid = static_cast<ProcessID>(10 * (i + 1));
            pids.push_back(pid);
            rig.system().addApp(pid, "com.app" + std::to_string(i), "App" + std::to_string(i));
            // Windows are added in pid order and the expected list below keeps that order, so
            // comparing it with sorted ids relies on later windows getting higher ids.
            windows.push_back(
                rig.system().addWindow(pid, "w", {100.0 + 300.0 * static_cast<double>(i), 100, 400, 300}).id);
            rig.system().setAnswerDelay(pid, c.delays[i]);
        }
        auto result = rig.discover(pids);
        // Runs past the slowest answer, 3.0 s, so a late answer that ran the completion again
        // would show as a second call.
        rig.advance(5);
        EXPECT_EQ(result->calls, 1) << c.name;
        ASSERT_TRUE(result->at) << c.name;
        EXPECT_NEAR(*result->at, c.completesAt, 1e-9) << c.name;
        std::vector<WindowID> expected;
        for (int i : c.foundApps)
            expected.push_back(windows[static_cast<std::size_t>(i)]);
        std::sort(result->found.begin(), result->found.end());
        EXPECT_EQ(result->found, expected) << c.name;

        // Windows that came too late are adopted on their own and laid out; the completion's are
        // left to whoever called.
        std::vector<WindowID> late;
        // Late windows are the complement of the found ones: with delays of 0.1, 2.0 and 0.2 that
        // is index 1 alone, and in the last case all three.
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (std::find(c.foundApps.begin(), c.foundApps.end(), static_cast<int>(i)) == c.foundApps.end())
                late.push_back(windows[i]);
        auto inStrip = rig.stripWindows(kMain);
        std::sort(inStrip.begin(), inStrip.end());
        EXPECT_EQ(inStrip, late) << c.name;
        for (WindowID id : late)
            EXPECT_TRUE(rig.written(id)) << c.name << ": late window " << id << " laid out";
        // No frame is written for these, because the completion used here places nothing.
        for (WindowID id : expected)
            EXPECT_FALSE(rig.written(id)) << c.name;
    }
}

TEST(Discovery, OnlyTiledWindowsReachTheCompletionButAllAreTracked) {
    Running rig;
    rig.system().addApp(10, "com.a", "A");
    const WindowID tiled = rig.system().addWindow(10, "t", {100, 100, 400, 300}).id;
    TestWindow fixed{.id = 0, .pid = 10, .title = "f", .frame = {200, 100, 400, 300}, .fixedSize = true};
    TestWindow docked{.id = 0, .pid = 10, .title = "m", .frame = {300, 100, 400, 300}, .minimized = true};
    TestWindow panel{.id = 0, .pid = 10, .title = "p", .frame = {300, 100, 400, 300}, .standard = false};
    const WindowID floating = rig.system().addWindow(fixed).id;
    const WindowID minimized = rig.system().addWindow(docked).id;
    const WindowID other = rig.system().addWindow(panel).id;
    auto result = rig.discover({10});
    rig.advance(2);
    // Four windows were added to one app, yet the completion gets just the one that can be tiled.
    EXPECT_EQ(result->found, std::vector<WindowID>{tiled});
    EXPECT_EQ(rig.window(floating)->state, State::floating);
    EXPECT_EQ(rig.window(minimized)->state, State::minimized);
    // A window that isn't standard gets no record at all, which is why the count below is three of
    // the four.
    EXPECT_FALSE(rig.window(other));
    EXPECT_EQ(rig.wm->windows.size(), 3u);
    EXPECT_TRUE(rig.system().isWatched(tiled));
    // The handle has to lead back to the id as well, besides the window being watched.
    EXPECT_EQ(rig.wm->handles.at(testHandle(tiled)), tiled);
}

TEST(Discovery, AnAppThatCannotBeConnectedIsRetriedWithoutHoldingTheCompletion) {
    Running rig;
    rig.system().addApp(10, "com.a", "A");
    rig.system().addApp(20, "com.b", "B");
    const WindowID a = rig.system().addWindow(10, "a", {100, 100, 400, 300}).id;
    const WindowID b = rig.system().addWindow(20, "b", {600, 100, 400, 300}).id;
    // Set before the discovery, whose first connect would otherwise succeed.
    rig.system().setRefusesConnection(20, true);
    // Makes the completion time telling: 0.2 s means it waited for the first app alone, whereas
    // waiting for the refusing one would have taken it to the 1.5 s time-out.
    rig.system().setAnswerDelay(10, 0.2);
    auto result = rig.discover({10, 20});
    rig.advance(0.2);
    EXPECT_EQ(result->calls, 1);
    EXPECT_NEAR(*result->at, 0.2, 1e-9);
    EXPECT_EQ(result->found, std::vector<WindowID>{a});

    EXPECT_EQ(rig.requestsFor("connect", 20), 2) << "discovery's own try and the first retry";

    // Retried every 0.25 s; it lets itself be connected at the third retry.
    rig.advance(0.25);
    EXPECT_EQ(rig.requestsFor("connect", 20), 3);
    EXPECT_FALSE(rig.window(b));
    rig.system().setRefusesConnection(20, false);
    rig.advance(0.25);
    EXPECT_EQ(rig.requestsFor("connect", 20), 4);
    // This window came through a retry after the completion had run, so the tracker places it
    // itself. The first app's window was handed to the completion, which places nothing, so the
    // strip below holds just this one.
    ASSERT_TRUE(rig.window(b));
    EXPECT_EQ(rig.window(b)->state, State::tiled);
    EXPECT_EQ(rig.stripWindows(kMain), std::vector<WindowID>{b}) << "inserted as a launched app's window";
    // Long enough for many more retries at 0.25 s, had connecting not ended them.
    rig.advance(10);
    EXPECT_EQ(rig.requestsFor("connect", 20), 4) << "connected: no more tries";
}

TEST(Discovery, ConnectingGivesUpAfterItsLastTry) {
    struct Case {
        const char* name;
        bool launched;
        // Counts differ with the try number that observing starts from: from 0 it makes 21 tries,
        // from 1 it makes 20, so both end at number 20.
        int tries;
    };
    for (const auto& c : std::vector<Case>{{"launched", true, 21}, {"missed by discovery", false, 20}}) {
        Running rig;
        rig.system().addApp(10, "com.a", "A");
        // With a window present, an empty record list shows that the app was never connected, not
        // that it had nothing to offer.
        rig.system().addWindow(10, "a", {100, 100, 400, 300});
        rig.system().setRefusesConnection(10, true);
        LogCapture log;
        rig.tracker().observe(10, c.launched ? 0 : 1, c.launched);
        // Far longer than 21 tries at the 0.25 s spacing seen above, so a try too many would be
        // counted.
        rig.advance(60);
        EXPECT_EQ(rig.requestsFor("connect", 10), c.tries) << c.name;
        EXPECT_TRUE(rig.wm->windows.empty()) << c.name;
        // Giving up adds no message to this log category.
        EXPECT_TRUE(log.messages("windows").empty()) << c.name;
    }
}

TEST(Discovery, OnlyRegularAppsThatAreNotConnectedAreObserved) {
    Running rig;
    rig.system().addApp(TestApp{.pid = 10, .bundleID = "com.agent", .name = "Agent", .isRegular = false});
    // This app exists but is not a regular one; pid 99 below belongs to no app that was added.
    // Neither may lead to a connect.
    rig.tracker().observe(10, 0, true);
    rig.tracker().observe(99, 0, true);
    rig.advance(1);
    EXPECT_EQ(rig.system().count("connect"), 0);
}

// A launched app's windows are tracked when it answers; its floating ones may go to the place
// remembered for their app, which windows found by discovery never do.
TEST(Discovery, ALaunchedAppsFloatingWindowOpensAtItsRememberedPlace) {
    for (const bool launched : {true, false}) {
        Config config;
        // The window is an ordinary one, so it is this rule that makes it float.
        config.appRules.push_back(AppRule("com.example.palette", std::nullopt, true));
        Rig rig(config);
        // Written before start-up. The four fractions apply to the display's visible frame: 0.5
        // and 0.25 of 1440 give x 720 and width 360, and 25 + 0.5 × 875 gives y 462.5 with a
        // height of 0.2 × 875 = 175.
        rig.defaults->setValue("learnedFloatPlaces",
                               json::Value({{"com.example.palette", {0.5, 0.5, 0.25, 0.2}}}));
        TestApp app{.pid = 10, .bundleID = "com.example.palette", .name = "Palette"};
        if (launched) {
            // Starting before the app exists makes it a launch. The other branch adds the app
            // first, so start-up discovers it, and that order is the whole difference between the
            // two runs.
            rig.startAndSettle();
            // Refusing for a while shows that the app still counts as launched when a retry
            // connects it.
            rig.system().setRefusesConnection(10, true);
            rig.system().launchApp(app);
            rig.system().addWindow(10, "p", {100, 100, 300, 200});
            rig.advance(0.75); // refused three times
            rig.system().setRefusesConnection(10, false);
            rig.advance(0.25);
        } else {
            rig.system().addApp(app);
            rig.system().addWindow(10, "p", {100, 100, 300, 200});
            rig.startAndSettle();
        }
        ASSERT_EQ(rig.wm->windows.size(), 1u) << launched;
        const WindowID id = rig.wm->windows.begin()->first;
        EXPECT_EQ(rig.window(id)->state, State::floating);
        // 462.5 to 637.5, made integral; a window found by discovery stays where it is.
        EXPECT_EQ(rig.written(id), launched ? std::optional(Rect(720, 462, 360, 176)) : std::nullopt);
    }
}

TEST(Discovery, ALaunchedFrontmostAppsWindowsAreFocusedAndRevealed) {
    for (const bool front : {true, false}) {
        Rig rig;
        rig.platform.addAppWithWindows(10, "com.a", "A", 3);
        rig.startAndSettle();
        const auto before = rig.stripWindows(kMain);
        ASSERT_EQ(before.size(), 3u);
        // Fixes the insertion point: the new column goes right after the focused one, whether or
        // not its app is frontmost.
        rig.wm->strips[kMain].focusWindow(before[0]);

        rig.system().launchApp(TestApp{.pid = 20, .bundleID = "com.b", .name = "B"});
        const WindowID b = rig.system().addWindow(20, "b", {100, 100, 400, 300}).id;
        // Done before the clock moves, so the app is already frontmost when its window is taken
        // in.
        if (front) rig.system().setFrontmost(20);
        rig.advance(1);
        const Strip* strip = rig.findStrip(kMain);
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->windows(), (std::vector<WindowID>{before[0], b, before[1], before[2]})) << front;
        EXPECT_EQ(strip->focusedWindow(), front ? b : before[0]) << front;
    }
}

TEST(Discovery, AnAppWithoutAnIdentifierIsFiledUnderItsProcess) {
    Running rig;
    rig.system().addApp(TestApp{.pid = 812, .bundleID = std::nullopt, .name = "Tool"});
    const WindowID id = rig.system().addWindow(812, "t", {100, 100, 400, 300}).id;
    // Without a name as well, the app is still filed by its pid.
    rig.system().addApp(TestApp{.pid = 813, .bundleID = std::nullopt, .name = ""});
    const WindowID nameless = rig.system().addWindow(813, "u", {600, 100, 400, 300}).id;
    LogCapture log;
    rig.discover({812, 813});
    rig.advance(1);
    EXPECT_EQ(rig.window(id)->bundleID, "pid.812");
    EXPECT_EQ(rig.window(id)->appName, "Tool");
    EXPECT_EQ(rig.window(nameless)->bundleID, "pid.813");
    EXPECT_EQ(log.count("tracking Tool#" + std::to_string(id) + ": tiled", "windows"), 1);
}

TEST(Discovery, AdoptionOrdersByLeftEdgeAndAppendsAfterExistingColumns) {
    Rig rig;
    rig.system().addApp(10, "com.a", "A");
    const WindowID existing = rig.system().addWindow(10, "e", {50, 100, 400, 300}).id;
    rig.startAndSettle();
    ASSERT_EQ(rig.stripWindows(kMain), std::vector<WindowID>{existing});

    rig.system().addApp(20, "com.b", "B");
    const WindowID right = rig.system().addWindow(20, "r", {900, 100, 400, 300}).id;
    const WindowID left = rig.system().addWindow(20, "l", {100, 100, 400, 300}).id;
    // At x 700 this window would sort between the other two; losing its known frame below moves it
    // to the front instead.
    const WindowID early = rig.system().addWindow(20, "n", {700, 100, 400, 300}).id;
    WindowTracker::Found found;
    rig.checksInvariants = false; // what this discovery finds waits for the adoption by hand below
    rig.tracker().discover({20}, [&](const WindowTracker::Found& f) { found = f; });
    rig.advance(1);
    ASSERT_EQ(found.size(), 3u);
    // A window the animator knows no frame for sorts first; one already in its strip is skipped.
    rig.wm->animator->invalidate(early);
    // Added to the list by hand, as discovery just returned the three new windows. Skipping it
    // keeps it from appearing twice in the strip, and the focus stays on it.
    found.push_back(rig.window(existing));
    rig.tracker().adopt(found);
    const Strip* strip = rig.findStrip(kMain);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->windows(), (std::vector<WindowID>{existing, early, left, right}));
    EXPECT_EQ(strip->focusedWindow(), existing);
    // These windows are 400 pt wide, well under half the display, so the column width does not
    // come from their frames.
    for (const auto& column : strip->columns)
        EXPECT_DOUBLE_EQ(column.width, 0.5);
}

TEST(Discovery, ReadingFactsRetriesThenReportsOnce) {
    Running rig;
    rig.system().addApp(10, "com.a", "A");
    const WindowID id = rig.system().addWindow(10, "a", {100, 100, 400, 300}).id;
    rig.discover({10});
    rig.advance(1);
    auto w = rig.window(id);
    ASSERT_TRUE(w);

    // Made unreadable after it was tracked, since the record has to exist before its facts can be
    // read again.
    rig.system().window(id)->unreadable = true;
    LogCapture log;
    int calls = 0;
    const double t0 = rig.now();
    // Discovery has asked for this window's facts already, so the list is cut at this count to
    // leave the times of the three tries below: t0, t0 + 0.3 and t0 + 0.6.
    const auto before = static_cast<std::ptrdiff_t>(rig.desk->factsCount(id));
    rig.tracker().readFacts(w, 3, [&](const WindowFacts&) { ++calls; });
    rig.advance(5);
    EXPECT_EQ(calls, 0);
    const auto& all = rig.desk->factsAsked.at(id);
    const std::vector<double> asked(all.begin() + before, all.end());
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NEAR(asked[0], t0, 1e-9);
    EXPECT_NEAR(asked[1] - asked[0], 0.3, 1e-9);
    EXPECT_NEAR(asked[2] - asked[1], 0.3, 1e-9);
    EXPECT_EQ(log.count("A#" + std::to_string(id) + " isn't answering", "windows"), 1);

    // Readable again: the callback runs with the facts, on the first try.
    rig.system().window(id)->unreadable = false;
    std::optional<WindowFacts> got;
    rig.tracker().readFacts(w, 3, [&](const WindowFacts& f) { got = f; });
    rig.advance(1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->id, id);

    // A record the manager no longer holds gets no callback.
    rig.tracker().readFacts(w, 3, [&](const WindowFacts&) { ++calls; });
    // Replaces the record before the answer is handled. The id is still present, so checking the
    // id alone would let the callback run; it has to be the same record.
    rig.wm->windows[id] = std::make_shared<ManagedWindow>(id, 10, testHandle(id), "com.a", "A", "a");
    rig.advance(1);
    EXPECT_EQ(calls, 0);
}

// Answers of a run of tiling that ended change nothing, whether tiling stays stopped or starts
// again before they come.
TEST(Discovery, AnswersAfterAStopAdoptNothing) {
    for (const bool restart : {false, true}) {
        Rig rig;
        rig.system().addApp(10, "com.a", "A");
        const WindowID id = rig.system().addWindow(10, "a", {100, 100, 400, 300}).id;
        // First-run answers are due at 1.0 s and the time-out at 1.5 s, both after the stop at 0.5
        // s.
        rig.system().setAnswerDelay(10, 1.0);
        int completions = 0;
        rig.wm->start();
        rig.tracker().discover({10}, [&](const WindowTracker::Found&) { ++completions; });
        rig.advance(0.5);
        rig.wm->stop();
        if (restart) {
            // Shifts the second run by 0.6 s, so its answer is due at 1.6 s. A window present at
            // 1.3 s, when the first check is made, could then come just from the ended run.
            rig.advance(0.1);
            rig.wm->start();
        }
        rig.advance(0.7); // the first run's answers arrive now
        EXPECT_TRUE(rig.wm->windows.empty()) << restart;
        EXPECT_TRUE(rig.wm->strips.empty() || rig.stripWindows(kMain).empty()) << restart;
        rig.advance(0.5); // the first run's time-out passes
        EXPECT_EQ(completions, 0) << restart;
        rig.advance(2);
        // The restarted run takes the window in as usual, so ending the first run did not put the
        // app out of reach.
        if (restart) {
            EXPECT_EQ(rig.stripWindows(kMain), std::vector<WindowID>{id});
        } else {
            EXPECT_TRUE(rig.wm->windows.empty());
        }
    }
}

} // namespace
} // namespace discovery_tests
} // namespace varandel
