/*
 * Drives the focus controller over a desktop of two apps and checks which window ends up focused
 * and how often an app was asked to focus one. Two paths meet here: request() moves the engine's
 * focus at once and keeps the wish in pendingFocus for a limited time, while focusChanged() asks
 * the reporting app for its focused window and applies the answer unless something newer overrules
 * it. Further tests cover the stored list of slow apps, focus by pointer and click, and reports
 * about a window on a hidden level. Time moves only when a test runs the scheduler, so the order
 * of changing the desktop, reporting and advancing matters.
 */
#include "ActionsTestSupport.h"

#include "VarandelEngine/DragController.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varandel {
namespace focus_controller_tests {
namespace {

using namespace actionstest;
using wmtest::column;

// kMain is a display here, not a strip key; the strip is stored under the key made from it.
const StripKey kMainKey = keyOf(kMain);
const ProcessID kQuick = 10; // answers at once, never slow
const ProcessID kOther = 20;
const char* const kOtherID = "com.example.other";

// Two apps on one display, Q1 Q2 of the quick one and P1 P2 of the other, one strip of four
// columns. Apps do not echo focus requests: each test says itself what the apps report.
struct FocusDesk {
    wmtest::Engine e;
    WindowID q1, q2, p1, p2;

    // `slow` is the stored list of slow apps, with nothing stored when it is left out. Passing no
    // `otherID` gives the second app no identifier of its own.
    explicit FocusDesk(Config config = Config{}, std::optional<json::Value> slow = std::nullopt,
                       std::optional<std::string> otherID = kOtherID)
        : e(std::move(config)) {
        // Stored before tiling starts, so the list is in place before a test makes its first
        // request.
        if (slow) e.defaults->setValue(FocusController::slowToActivateKey, *slow);
        e.system().setDisplays({kMain});
        e.system().addApp(kQuick, "com.example.quick", "Quick");
        e.system().addApp(TestApp{kOther, otherID, "Other"});
        q1 = e.system().addWindow(kQuick, "q1", {20, 45, 600, 500}).id;
        q2 = e.system().addWindow(kQuick, "q2", {60, 45, 600, 500}).id;
        p1 = e.system().addWindow(kOther, "p1", {100, 45, 600, 500}).id;
        p2 = e.system().addWindow(kOther, "p2", {140, 45, 600, 500}).id;
        e.system().setEchoesFocus(false);
        e.startAndSettle();
        // The strip is set outright, so that the tests do not depend on the order or widths that
        // discovery gave.
        put(Strip({column({q1}, 0.5), column({q2}, 0.5), column({p1}, 0.5), column({p2}, 0.5)}, 0));
    }

    WindowManager& wm() { return *e.wm; }
    FocusController& focus() { return e.wm->focus(); }
    double now() const { return e.platform.scheduler->now(); }
    ProcessID pidOf(WindowID id) { return e.system().window(id)->pid; }

    // Makes this strip the active one and lays it out without animation. The second that follows
    // lets its writes finish, so that none is under way when the test goes on.
    void put(Strip strip) {
        e.wm->strips[kMainKey] = std::move(strip);
        e.wm->activeKey = kMainKey;
        e.wm->relayout({kMainKey}, false, WindowManager::ScrollPolicy::reveal, false, false);
        e.platform.advance(1);
    }

    // The app of `id` says, without being asked, that `id` has its focus and is in front.
    void appFocuses(WindowID id) {
        // Changes what the desktop would answer and nothing more: the engine hears of it through a
        // report, or when it asks for reasons of its own.
        const ProcessID pid = pidOf(id);
        e.system().raise(testHandle(id), pid);
        e.system().setFrontmost(pid);
    }
    // ... and reports it, as an activation or as a change inside the frontmost app.
    void report(WindowID id, bool activated) {
        appFocuses(id);
        // The report makes the controller ask the app, and running what is due delivers an answer
        // that has no delay.
        focus().focusChanged(pidOf(id), activated, true);
        e.platform.runDue();
    }

    // Counts from the last clearRequests(), so a test clears first where earlier requests would
    // spoil the number.
    int asked(WindowID id) {
        int n = 0;
        for (const auto& r : e.system().requests("focus"))
            if (r.window == id) ++n;
        return n;
    }

    // Windows of the strip slide: the columns swap places, animated.
    void slide() {
        // moveColumnBy() moves the focused column, hence the focus on the second one first: Q1 Q2
        // P1 P2 becomes Q2 Q1 P1 P2.
        e.wm->strips[kMainKey].focusColumn(1);
        e.wm->strips[kMainKey].moveColumnBy(-1);
        e.wm->relayout({kMainKey}, true, WindowManager::ScrollPolicy::reveal, false, false);
    }
};

// A window drag under way, as the drag controller keeps it.
void startDrag(FocusDesk& desk, WindowID id) {
    // The record is set directly, without pointer events or a held button; the fields not filled
    // in here keep their defaults.
    DragController::Drag drag;
    drag.id = id;
    drag.key = kMainKey;
    desk.wm().drag().drag = drag;
}

// ---- Answers and bounces -----------------------------------------------------------------------

TEST(FocusControllerReports, AnAnswerOlderThanOneAppliedIsDropped) {
    FocusDesk desk;
    desk.appFocuses(desk.q1);
    // The delays make the two answers arrive in the reverse of the order in which they were asked
    // for.
    desk.e.system().setAnswerDelay(kQuick, 0.5);
    desk.focus().focusChanged(kQuick, false, true); // number n, answered at 0.5 s
    desk.e.system().setAnswerDelay(kQuick, 0.1);
    desk.focus().focusChanged(kQuick, false, true); // number n + 1, answered at 0.1 s
    desk.e.platform.advance(0.2);
    EXPECT_EQ(desk.wm().focusedID(), desk.q1);
    // The number of the newest question whose answer was taken; an answer to a lower number comes
    // too late to count.
    const int applied = desk.focus().applied;

    // Meanwhile the app moved on; the late answer would say q2 but it is the older question.
    desk.appFocuses(desk.q2);
    // Takes the time to 0.6 s, past the 0.5 s at which the first question is answered.
    desk.e.platform.advance(0.4);
    EXPECT_EQ(desk.wm().focusedID(), desk.q1);
    EXPECT_EQ(desk.focus().applied, applied);
}

// A report or answer about an app the focus has left since says nothing of where the focus is:
// a late activation notice of the app left behind, and an app's late answer that comes after
// another app came forward, both leave the focus where it went.
TEST(FocusControllerReports, OneAboutAnAppNoLongerInFrontIsDropped) {
    {
        SCOPED_TRACE("a late activation notice");
        FocusDesk desk;
        desk.report(desk.q1, true);
        ASSERT_EQ(desk.wm().focusedID(), desk.q1);
        desk.report(desk.p1, true);
        ASSERT_EQ(desk.wm().focusedID(), desk.p1);
        // The notice calls Quick activated while the desktop has the other app in front, so
        // nothing may be taken from it.
        desk.focus().focusChanged(kQuick, true, true);
        desk.e.platform.advance(0.5);
        EXPECT_EQ(desk.wm().focusedID(), desk.p1);
    }
    {
        SCOPED_TRACE("a late answer");
        FocusDesk desk;
        desk.report(desk.q1, true);
        desk.appFocuses(desk.q2);
        desk.e.system().setAnswerDelay(kQuick, 0.3);
        desk.focus().focusChanged(kQuick, false, true); // answered at 0.3 s: q2
        // The other app comes forward before the answer; its own notice is still to come.
        desk.appFocuses(desk.p1);
        desk.e.platform.advance(0.5);
        // Neither q2, whose answer came after its app had left the front, nor p1, whose own notice
        // has not been given yet.
        EXPECT_EQ(desk.wm().focusedID(), desk.q1);
    }
}

TEST(FocusControllerReports, AFocusHandedBackIsAskedForOnceMoreUnlessTheUserClicked) {
    struct Case {
        const char* name;
        std::optional<double> clickedAgo; // before the report
        // A request holds for 1.2 s, so 1.25 s lies just past its end.
        double after;                     // seconds after the request
        bool activated;
        bool applied;
        int asks; // focus requests for P1 in all
    };
    const std::vector<Case> cases{
        {"bounce by activation", std::nullopt, 0.3, true, false, 2},
        {"bounce inside the app", std::nullopt, 0.3, false, false, 2},
        {"a click just before", 0.3, 0.3, true, true, 1},
        {"a click long before", 0.7, 0.3, true, false, 2},
        {"after the request ran out", std::nullopt, 1.25, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusDesk desk;
        desk.report(desk.q1, true);
        ASSERT_EQ(desk.wm().focusedID(), desk.q1);
        desk.e.system().clearRequests();

        desk.focus().request(desk.p1, false);
        ASSERT_EQ(desk.wm().focusedID(), desk.p1); // at once
        ASSERT_TRUE(desk.focus().pendingFocus);
        // The window the focus came from is kept with the request; the reports below name this
        // one, which makes them bounces.
        EXPECT_EQ(desk.focus().pendingFocus->previous, desk.q1);
        desk.e.platform.advance(c.after);
        // Counted back from the report, not from the request: with 0.3 s the click falls at the
        // moment of the request, with 0.7 s it comes 0.4 s before it.
        if (c.clickedAgo) desk.wm().lastClick = desk.now() - *c.clickedAgo;

        desk.report(desk.q1, c.activated);
        EXPECT_EQ(desk.wm().focusedID(), c.applied ? desk.q1 : desk.p1);
        EXPECT_EQ(desk.asked(desk.p1), c.asks);
        if (c.applied) continue;

        // A second bounce within the same request is dropped without asking again.
        desk.report(desk.q1, c.activated);
        EXPECT_EQ(desk.wm().focusedID(), desk.p1);
        EXPECT_EQ(desk.asked(desk.p1), c.asks);

        // Once the request has run out, the app's word counts.
        desk.e.platform.advance(1.25 - c.after);
        // This makes 1.25 s since the first request, although P1 was asked for again in between.
        desk.report(desk.q1, true);
        EXPECT_EQ(desk.wm().focusedID(), desk.q1);
    }
}

// The first confirmation comes after confirmDelay, and each one that finds the app busy asks again
// and sets another after busyRetryDelay. Three busy seconds cover two confirmations and the third
// ends the request, so there are 1 + 2 asks. An app busy for good gets 1 + 8, and the ninth
// confirmation ends the request although the app is still busy.
TEST(FocusControllerReports, ABusyAppIsAskedAgainEverySecondAtMostEightTimes) {
    struct Case {
        const char* name;
        double busyFor; // seconds from the activation the app keeps failing writes
        int retries;
    };
    const std::vector<Case> cases{
        {"never busy", 0, 0},
        {"busy for three seconds", 3.0, 2},
        {"busy for five seconds", 5.0, 4},
        {"busy for good", 100, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusDesk desk;
        desk.report(desk.q1, true);
        desk.e.system().clearRequests();
        // Marks renewed every half second make the app count as busy until busyFor + 3 s; the
        // last mark is placed so that busyness ends at busyFor.
        std::vector<std::shared_ptr<ScheduledTask>> marks;
        // Taken before the marks and the request, so that both are timed from the same moment.
        const double start = desk.now();
        // The row that is never busy places no mark. The tiny allowance keeps rounding from
        // dropping the last mark.
        for (double t = 0; c.busyFor > 0 && t <= c.busyFor - TestFrameWriter::busyFor + 1e-9; t += 0.5)
            marks.push_back(
                desk.e.platform.scheduler->after(t, [&desk] { desk.e.writer().markBusy(kOther); }));
        // The mark due now has to land before the request, so that the app counts as busy from the
        // start.
        desk.e.platform.runDue();

        desk.focus().request(desk.p1, false);
        EXPECT_EQ(desk.asked(desk.p1), 1);
        // Nine rounds are enough: eight confirmations that ask again and one that ends the
        // request.
        for (int k = 1; k <= 9; ++k) {
            const double at =
                start + FocusController::confirmDelay + (k - 1) * FocusController::busyRetryDelay;
            desk.e.platform.scheduler->advanceTo(at - 0.01);
            // The request itself is the first ask, so there have been k of them before
            // confirmation k.
            EXPECT_EQ(desk.asked(desk.p1), std::min(k, c.retries + 1)) << "before confirmation " << k;
            if (k == c.retries + 1) {
                // The last confirmation ends the request and follows the app's own word.
                EXPECT_TRUE(desk.focus().pendingFocus);
                // P2 is raised instead of P1, so the result shows that the app's answer is
                // followed and not the window that was wanted.
                desk.e.system().raise(testHandle(desk.p2), kOther);
                desk.e.platform.scheduler->advanceTo(at + 0.01);
                EXPECT_FALSE(desk.focus().pendingFocus);
                EXPECT_EQ(desk.wm().focusedID(), desk.p2);
                break;
            }
            desk.e.platform.scheduler->advanceTo(at + 0.01);
            EXPECT_EQ(desk.asked(desk.p1), k + 1) << "after confirmation " << k;
        }
        // Five more seconds show that no further retry was left waiting.
        desk.e.platform.advance(5);
        EXPECT_EQ(desk.asked(desk.p1), c.retries + 1);
    }
}

// ---- Slow apps ---------------------------------------------------------------------------------

TEST(FocusControllerSlowApps, ASlowAppIsFocusedOnlyAfterTheWindowsStopSliding) {
    // The request to the app is put off only when the app is on the slow list and windows are
    // sliding. The engine's own focus moves at once in each row.
    struct Case {
        const char* name;
        bool slow;
        bool sliding;
        bool waits;
    };
    const std::vector<Case> cases{
        {"slow and sliding", true, true, true},
        {"slow, nothing moves", true, false, false},
        {"quick and sliding", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Left without a value for the quick app, so that nothing is stored, not even an empty
        // list.
        std::optional<json::Value> list;
        if (c.slow) list = json::Value::array({kOtherID});
        FocusDesk desk(Config{}, list);
        ASSERT_EQ(desk.focus().slowToActivate.contains(kOtherID), c.slow);
        desk.e.system().clearRequests();
        if (c.sliding) desk.slide();
        ASSERT_EQ(desk.wm().animator->clockRunning(), c.sliding);

        const double start = desk.now();
        const double slide = desk.wm().config.animationDuration;
        desk.focus().request(desk.p1, false);
        EXPECT_EQ(desk.wm().focusedID(), desk.p1);
        ASSERT_TRUE(desk.focus().pendingFocus);
        // The limit grows by the length of the slide, so a request that waits still leaves the app
        // its full 1.2 s afterwards.
        EXPECT_DOUBLE_EQ(desk.focus().pendingFocus->until, start + 1.2 + (c.waits ? slide : 0));
        EXPECT_EQ(desk.asked(desk.p1), c.waits ? 0 : 1);
        // A waiting request is still held back 0.02 s after the slide's nominal end and has gone
        // out by 0.04 s. One that did not wait stays at a single ask at both points.
        desk.e.platform.scheduler->advanceTo(start + slide + 0.02);
        EXPECT_EQ(desk.asked(desk.p1), c.waits ? 0 : 1);
        desk.e.platform.scheduler->advanceTo(start + slide + 0.04);
        EXPECT_EQ(desk.asked(desk.p1), 1);
    }
}

TEST(FocusControllerSlowApps, ADelayedFocusGivesWayToANewerRequest) {
    // Q2 belongs to the quick app, so its request goes out during the slide while the one for P1
    // is still waiting. The newer request has to cancel the waiting one, or P1 would take the
    // focus back once the slide ends.
    FocusDesk desk(Config{}, json::Value::array({kOtherID}));
    desk.e.system().clearRequests();
    desk.slide();
    desk.focus().request(desk.p1, false);
    desk.focus().request(desk.q2, false);
    desk.e.platform.advance(1);
    EXPECT_EQ(desk.asked(desk.p1), 0);
    EXPECT_EQ(desk.asked(desk.q2), 1);
    EXPECT_EQ(desk.wm().focusedID(), desk.q2);
}

// Sluggishness soon after the engine activates an app is put down to the activation, and the app
// joins the stored list. A mark at 0.55 s still counts; one set a second before the activation
// does not.
TEST(FocusControllerSlowApps, AnAppSluggishRightAfterActivationIsLearnedOnce) {
    struct Case {
        const char* name;
        double markedAt; // seconds from the activation
        bool learned;
    };
    const std::vector<Case> cases{
        {"sluggish at once", 0.1, true},
        {"sluggish just in time", 0.55, true},
        {"sluggish long before", -1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusDesk desk;
        // Two seconds ahead, so that set-up is well past and the mark at -1.0 s still lies in the
        // future.
        const double start = desk.now() + 2;
        // Gives start - 1 for the early mark and start itself for the others, so that the early
        // one alone is set before the request.
        desk.e.platform.scheduler->advanceTo(start + std::min(0.0, c.markedAt));
        if (c.markedAt < 0) desk.e.writer().markSluggish(kOther);
        desk.e.platform.scheduler->advanceTo(start);
        desk.focus().request(desk.p1, false);
        if (c.markedAt >= 0) {
            desk.e.platform.scheduler->advanceTo(start + c.markedAt);
            desk.e.writer().markSluggish(kOther);
        }
        desk.e.platform.advance(1);
        EXPECT_EQ(desk.focus().slowToActivate.contains(kOtherID), c.learned);
        const auto stored = desk.e.defaults->value(FocusController::slowToActivateKey);
        // Nothing learned also means nothing written: the key has no value, rather than an empty
        // list.
        if (!c.learned) {
            EXPECT_FALSE(stored);
            continue;
        }
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, json::Value::array({kOtherID}));

        // Again: still one entry.
        desk.focus().request(desk.p2, false);
        // A second sluggish activation, now through the app's other window, must not add a
        // duplicate.
        desk.e.writer().markSluggish(kOther);
        desk.e.platform.advance(2);
        EXPECT_EQ(desk.e.defaults->value(FocusController::slowToActivateKey), json::Value::array({kOtherID}));
    }
}

// The system hands out process ids anew, so a stored "pid.20" could later stand for a different
// app.
TEST(FocusControllerSlowApps, AnAppKnownOnlyByItsProcessIdIsNeverLearned) {
    // An app with no identifier of its own is filed under "pid.20".
    FocusDesk desk(Config{}, std::nullopt, std::nullopt);
    ASSERT_EQ(desk.wm().windows.at(desk.p1)->bundleID, "pid.20");
    const double start = desk.now() + 2;
    desk.e.platform.scheduler->advanceTo(start);
    desk.focus().request(desk.p1, false);
    // The same timing as the row above that is learned at 0.1 s, which leaves the identifier as
    // the difference.
    desk.e.platform.scheduler->advanceTo(start + 0.1);
    desk.e.writer().markSluggish(kOther);
    desk.e.platform.advance(1);
    EXPECT_TRUE(desk.focus().slowToActivate.empty());
    EXPECT_FALSE(desk.e.defaults->value(FocusController::slowToActivateKey));
}

// A value that is not a list reads as no apps, and one element that is not text discards the whole
// list, "a.b" included. Forgetting is written to the defaults too: naming an app keeps the others,
// naming none leaves an empty list.
TEST(FocusControllerSlowApps, TheStoredListIsReadLeniantlyAndForgotten) {
    struct Case {
        const char* name;
        json::Value stored;
        std::set<std::string> read;
    };
    const std::vector<Case> cases{
        {"a list", json::Value::array({"a.b", "c.d"}), {"a.b", "c.d"}},
        {"not a list", json::Value("a.b"), {}},
        {"a list with a number", json::Value::array({"a.b", 3}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusDesk desk(Config{}, c.stored);
        EXPECT_EQ(desk.focus().slowToActivate, c.read);
    }
    FocusDesk desk(Config{}, json::Value::array({"a.b", "c.d"}));
    desk.focus().forgetSlow("a.b");
    EXPECT_EQ(desk.e.defaults->value(FocusController::slowToActivateKey), json::Value::array({"c.d"}));
    desk.focus().forgetSlow(std::nullopt);
    EXPECT_TRUE(desk.focus().slowToActivate.empty());
    EXPECT_EQ(desk.e.defaults->value(FocusController::slowToActivateKey), json::Value::array());
}

// ---- The mouse ---------------------------------------------------------------------------------

TEST(FocusControllerMouse, FocusFollowsThePointerWithoutScrollingTheStrip) {
    Config config;
    config.focusFollowsMouse = true;
    FocusDesk desk(config);
    desk.report(desk.q1, true);
    // Compared exactly further down, so even the start of a scroll would show.
    const double scroll = desk.wm().strips.at(kMainKey).scroll;
    // Q2 is the second half-width column: partly visible at the right.
    const Rect q2 = desk.e.system().window(desk.q2)->frame;
    // The pointer goes to Q2's centre, which therefore has to lie in the visible part of the
    // window.
    ASSERT_TRUE(kMain.visible.contains(q2.center()));

    desk.e.platform.advance(0.1);
    desk.e.input().setPointer(q2.center());
    desk.focus().pointerMoved();
    EXPECT_EQ(desk.wm().focusedID(), desk.q2);
    EXPECT_EQ(desk.wm().strips.at(kMainKey).focusedWindow(), desk.q2);
    // The app's report of it does not slide the strip away under the pointer.
    desk.report(desk.q2, false);
    // Gives a scroll set off by the report time to show.
    desk.e.platform.advance(0.01);
    EXPECT_EQ(desk.wm().strips.at(kMainKey).scroll, scroll);

    // No second look within 0.08 s.
    const Rect q1 = desk.e.system().window(desk.q1)->frame;
    desk.e.input().setPointer({q1.x() + 5, q1.y() + 5});
    // This comes 0.01 s after the last look and is ignored. Another 0.09 s makes 0.1 s, and the
    // same position is then acted on.
    desk.focus().pointerMoved();
    EXPECT_EQ(desk.wm().focusedID(), desk.q2);
    desk.e.platform.advance(0.09);
    desk.focus().pointerMoved();
    EXPECT_EQ(desk.wm().focusedID(), desk.q1);
}

// In the first two rows the window under the pointer is looked up and turned down, which counts as
// a check and starts the 0.08 s pause. A held button or a drag stops the check before it counts,
// so lastPointerCheck stays as it was and the next move need not wait.
TEST(FocusControllerMouse, ThePointerOverWindowsThatCannotTakeFocusChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(FocusDesk&)> arrange;
        bool checkedAgainSoon; // the check did not count as made
    };
    const std::vector<Case> cases{
        {"a floating window",
         [](FocusDesk& d) { d.wm().windows.at(d.q2)->state = ManagedWindow::State::floating; }, false},
        {"a hidden level",
         [](FocusDesk& d) {
             // Q2 keeps its frame under the pointer and its place in the strip; its key alone puts
             // it on another level.
             d.wm().windows.at(d.q2)->key = StripKey{"main", 0, 1};
         },
         false},
        {"a button held", [](FocusDesk& d) { d.e.input().setPressedButtons(1); }, true},
        {"a window drag", [](FocusDesk& d) { startDrag(d, d.q1); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        config.focusFollowsMouse = true;
        FocusDesk desk(config);
        desk.report(desk.q1, true);
        desk.e.platform.advance(0.1);
        c.arrange(desk);
        desk.e.system().clearRequests();
        desk.e.input().setPointer(desk.e.system().window(desk.q2)->frame.center());
        const double before = desk.focus().lastPointerCheck;
        desk.focus().pointerMoved();
        EXPECT_EQ(desk.wm().focusedID(), desk.q1);
        EXPECT_EQ(desk.e.system().count("focus"), 0);
        EXPECT_EQ(desk.focus().lastPointerCheck, c.checkedAgainSoon ? before : desk.now());
    }
}

// A scroll while the button is down would pull the window from under the pointer, so the focus
// moves at once and the window waits in revealAfterClick. mouseReleased() scrolls to it unless a
// drag has begun or the focus has moved on, and clears it in each of these cases.
TEST(FocusControllerMouse, AClickedWindowIsScrolledToOnlyWhenTheButtonComesUp) {
    struct Case {
        const char* name;
        std::function<void(FocusDesk&)> meanwhile;
        bool reveals;
    };
    const std::vector<Case> cases{
        {"a plain click", [](FocusDesk&) {}, true},
        {"a drag began", [](FocusDesk& d) { startDrag(d, d.p2); }, false},
        {"focus moved on", [](FocusDesk& d) { d.report(d.q1, true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusDesk desk;
        desk.report(desk.q1, true);
        const double scroll = desk.wm().strips.at(kMainKey).scroll;
        desk.e.input().setPressedButtons(1);
        desk.report(desk.p2, true); // the last column, out of view
        desk.e.platform.advance(0.5);
        EXPECT_EQ(desk.wm().focusedID(), desk.p2);
        EXPECT_EQ(desk.wm().strips.at(kMainKey).scroll, scroll);
        EXPECT_EQ(desk.focus().revealAfterClick, desk.p2);
        // The expected result, worked out with the engine's own layout code on a copy of the strip
        // that has P2 focused but is not scrolled yet.
        Strip revealed = desk.wm().strips.at(kMainKey);
        Layout::ensureVisible(revealed, kMain.visible.width(), desk.wm().layoutConfig(), desk.wm().minWidths);
        // Without a difference here, revealing the window could not be told from leaving the strip
        // alone.
        ASSERT_NE(revealed.scroll, scroll);

        desk.e.input().setPressedButtons(0);
        c.meanwhile(desk);
        // Read after the interruption, because the report about Q1 may scroll the strip itself;
        // the release must then leave it where that put it.
        const double settled = desk.wm().strips.at(kMainKey).scroll;
        desk.focus().mouseReleased();
        desk.e.platform.advance(0.5);
        EXPECT_FALSE(desk.focus().revealAfterClick);
        EXPECT_EQ(desk.wm().strips.at(kMainKey).scroll, c.reveals ? revealed.scroll : settled);
    }
}

// ---- Hidden levels -----------------------------------------------------------------------------

TEST(FocusControllerLevels, RightAfterTheStripLostWindowsAnAppCannotSwitchLevels) {
    struct Case {
        const char* name;
        bool hold;
        bool shownEmpty;
        std::optional<int> focused; // 0 = F, 1 = H; none: no focused window
        int shownLevel;
    };
    const std::vector<Case> cases{
        {"held: back to the shown strip", true, false, 0, 0},
        {"held over an empty strip", true, true, std::nullopt, 0},
        {"no hold: the level comes forward", false, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusDesk desk;
        const WindowID f = desk.q1, h = desk.q2;
        const StripKey hidden{"main", 0, 1};
        Strip shown({column({f}, 0.5), column({desk.p1}, 0.5), column({desk.p2}, 0.5)}, 0);
        if (c.shownEmpty) {
            // The windows taken off the strip are set floating, as a tiled window that no strip
            // holds would be a broken state.
            shown = Strip{};
            for (WindowID id : {f, desk.p1, desk.p2})
                desk.wm().windows.at(id)->state = ManagedWindow::State::floating;
        }
        desk.wm().strips[hidden] = Strip({column({h}, 0.5)}, 0);
        // The key has to follow the window to its new strip, since it names the level the window
        // is on.
        desk.wm().windows.at(h)->key = hidden;
        desk.wm().relayout({hidden}, false, WindowManager::ScrollPolicy::reveal, false, false);
        // Comes after the hidden level's layout, because put() makes the main strip the active one
        // again.
        desk.put(shown);
        desk.e.platform.advance(1);
        // Set once the clock has run: the hold lasts one second, which the waits above would have
        // used up.
        if (c.hold) desk.focus().holdNextUntil = desk.now() + 1.0;

        desk.report(h, false);
        desk.e.platform.runDue();
        const std::vector<WindowID> fh{f, h};
        EXPECT_EQ(desk.wm().focusedID(), c.focused ? std::optional(fh[*c.focused]) : std::nullopt);
        EXPECT_EQ(desk.wm().shownLevel(kMainKey), c.shownLevel);
        // One report uses up the hold, well before its second is over.
        EXPECT_FALSE(desk.focus().holdNextUntil);
        // The window is noted as held back only over the empty strip; in the other held row the
        // focus had a window to return to.
        EXPECT_EQ(desk.focus().heldBack, c.shownEmpty ? std::optional(h) : std::nullopt);
    }
}

} // namespace
} // namespace focus_controller_tests
} // namespace varandel
