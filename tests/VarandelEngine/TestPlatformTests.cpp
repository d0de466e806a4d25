/*
 * Checks the in-memory platform that the engine's tests run on: its clock, desktop, frame writer,
 * input source and overlays. The desktop and the writer answer through the clock, and scheduled
 * work does not run inside the call that asks for it; a test makes its calls, sees that no answer
 * has come, then lets runDue or advance deliver. runDue stays at the present moment, while advance
 * also moves the clock. Callbacks write into locals or fixture members by reference, so those have
 * to outlive the clock steps that run them.
 */
#include "VarandelEngine/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace varandel {
namespace test_platform_tests {
namespace {

// ---- Scheduler ----

TEST(TestPlatformScheduler, WorkRunsLaterInTimeOrderNeverInsideTheCall) {
    TestScheduler clock(50.0);
    std::vector<std::string> ran;
    clock.after(0.5, [&] { ran.push_back("half"); });
    clock.after(0, [&] { ran.push_back("now-1"); });
    // A negative delay counts as none. It does not put the work ahead of what was scheduled before
    // it, so now-2 follows now-1.
    clock.after(-3, [&] { ran.push_back("now-2"); });
    clock.after(0.5, [&] { ran.push_back("half-2"); });
    // The chained work falls due at 50.2, the moment its parent runs, and so comes before the two
    // due at 50.5. Work due at one moment runs in the order it was scheduled.
    clock.after(0.2, [&] {
        ran.push_back("fifth");
        clock.after(0, [&] { ran.push_back("chained"); });
    });
    EXPECT_TRUE(ran.empty());
    clock.runDue();
    EXPECT_EQ(ran, (std::vector<std::string>{"now-1", "now-2"}));
    EXPECT_EQ(clock.now(), 50.0);
    clock.advance(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now-1", "now-2", "fifth", "chained", "half", "half-2"}));
    EXPECT_EQ(clock.now(), 51.0);
    EXPECT_TRUE(clock.idle());
}

TEST(TestPlatformScheduler, TimeSeenByWorkIsItsDueTime) {
    TestScheduler clock(10.0);
    std::vector<double> at;
    clock.after(0.3, [&] { at.push_back(clock.now()); });
    clock.after(0.1, [&] { at.push_back(clock.now()); });
    // One advance of five seconds still runs each piece at its own moment: the clock reads 10.1
    // and 10.3 on the way, not 15.
    clock.advance(5);
    EXPECT_EQ(at, (std::vector<double>{10.1, 10.3}));
}

TEST(TestPlatformScheduler, CancellingIsHarmlessTwiceOrAfterRunning) {
    TestScheduler clock;
    int a = 0, b = 0;
    auto first = clock.after(0.1, [&] { ++a; });
    auto second = clock.after(0.1, [&] { ++b; });
    first->cancel();
    first->cancel();
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advance(1);
    second->cancel();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Dropping a handle does not cancel.
    int c = 0;
    clock.after(0.1, [&] { ++c; });
    clock.advance(1);
    EXPECT_EQ(c, 1);
}

TEST(TestPlatformScheduler, RepeatingWorkUntilCancelledFromInside) {
    TestScheduler clock(0.0);
    int runs = 0;
    std::shared_ptr<ScheduledTask> task;
    // The work reaches its own handle through the reference to task. That handle is assigned
    // before the first run, as every does not call the work itself. The runs fall at 0.25, 0.5 and
    // 0.75, and the third cancels.
    task = clock.every(0.25, [&] {
        if (++runs == 3) task->cancel();
    });
    clock.advance(10);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(clock.pendingTimers(), 0);
    // A bad interval cannot spin the clock.
    int spins = 0;
    // An interval of 0 is raised to a small step: ten runs in 0.01 s make it one millisecond.
    // Without such a floor the clock would not get past the present moment.
    auto fast = clock.every(0, [&] { ++spins; });
    clock.advance(0.01);
    fast->cancel();
    EXPECT_EQ(spins, 10);
}

TEST(TestPlatformScheduler, FramesTickOnTheRefreshGridAfterSubscribing) {
    TestScheduler clock(1.0, 0.1);
    std::vector<double> ticks;
    auto frames = clock.frames([&] { ticks.push_back(clock.now()); });
    EXPECT_TRUE(ticks.empty());
    clock.advance(0.35);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_NEAR(ticks[0], 1.1, 1e-9);
    EXPECT_NEAR(ticks[2], 1.3, 1e-9);
    // Timers due at a frame's moment run before it.
    std::vector<std::string> order;
    // 0.05 s after 1.35 is 1.4, which is also the next frame, so both fall on one moment.
    clock.after(0.05, [&] { order.push_back("timer"); });
    auto second = clock.frames([&] { order.push_back("frame"); });
    clock.nextFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "frame"}));
    frames->cancel();
    second->cancel();
    EXPECT_EQ(clock.frameSubscribers(), 0);
    EXPECT_TRUE(clock.runUntilIdle());
}

TEST(TestPlatformScheduler, RunawayWorkIsReportedNotHung) {
    TestScheduler clock;
    // Each run puts the next one at the same moment, so runDue can only end by giving up, which it
    // does with an exception.
    std::function<void()> again = [&] { clock.after(0, again); };
    clock.after(0, again);
    EXPECT_THROW(clock.runDue(), std::runtime_error);
}

TEST(TestPlatformScheduler, RunUntilIdleStopsAtTheLimit) {
    TestScheduler clock(0.0);
    int ran = 0;
    clock.after(5, [&] { ++ran; });
    clock.after(50, [&] { ++ran; });
    // The work at 5 s runs, the one at 50 s stays queued, and the clock is left at the limit and
    // not at the last work done.
    EXPECT_FALSE(clock.runUntilIdle(10));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(clock.now(), 10.0);
    EXPECT_EQ(clock.nextTimerDue(), 50.0);
    EXPECT_TRUE(clock.runUntilIdle(100));
}

// ---- Desktop ----

struct TestPlatformDesktop : ::testing::Test {
    TestPlatform p;
    std::vector<SystemEvent> events;
    void SetUp() override {
        // The app and its two windows are there before start, and the app is left unconnected; a
        // test that needs window events connects it first.
        p.system->setDisplays({TestPlatform::mainDisplay()});
        ids = p.addAppWithWindows(100, "org.example.editor", "Editor", 2);
        p.system->start([this](const SystemEvent& e) { events.push_back(e); });
    }
    std::vector<WindowID> ids;
};

TEST_F(TestPlatformDesktop, AnswersComeLaterThanTheCall) {
    bool answered = false;
    std::optional<std::vector<WindowFacts>> got;
    p.system->connect(100, [&](std::optional<std::vector<WindowFacts>> facts) {
        answered = true;
        got = std::move(facts);
    });
    EXPECT_FALSE(answered);
    EXPECT_FALSE(p.system->isConnected(100));
    p.runDue();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_TRUE(p.system->isConnected(100));
    EXPECT_EQ((*got)[0].handle, testHandle((*got)[0].id));
    EXPECT_TRUE((*got)[0].standard);
    EXPECT_EQ((*got)[0].title, "Editor 1");
}

TEST_F(TestPlatformDesktop, UnconnectedAppsAnswerEmptyButStillLater) {
    struct Probe {
        bool windowsAnswered = false, focusedAnswered = false;
        // The start values are the opposite of what is expected, so an empty answer can be told
        // from a field that was left alone.
        std::vector<WindowFacts> windows{WindowFacts{}};
        std::optional<WindowHandle> handle = testHandle(1);
        std::optional<WindowID> id = 1;
    } probe;
    p.system->windows(100, [&](std::vector<WindowFacts> w) {
        probe.windowsAnswered = true;
        probe.windows = std::move(w);
    });
    p.system->focusedWindow(100, [&](std::optional<WindowHandle> h, std::optional<WindowID> id) {
        probe.focusedAnswered = true;
        probe.handle = h;
        probe.id = id;
    });
    EXPECT_FALSE(probe.windowsAnswered || probe.focusedAnswered);
    p.runDue();
    EXPECT_TRUE(probe.windowsAnswered && probe.focusedAnswered);
    EXPECT_TRUE(probe.windows.empty());
    EXPECT_EQ(probe.handle, std::nullopt);
    EXPECT_EQ(probe.id, std::nullopt);
}

TEST_F(TestPlatformDesktop, SilentAppsFailAfterTheMessagingTimeOut) {
    p.system->setUnresponsive(100, true);
    const double asked = p.scheduler->now();
    // The outer optional says whether an answer came, the inner one whether it held a frame. A
    // silent app gives an answer with no frame.
    std::optional<std::optional<Rect>> frame;
    double answeredAt = 0;
    p.system->frame(testHandle(ids[0]), 100, [&](std::optional<Rect> r) {
        frame = r;
        answeredAt = p.scheduler->now();
    });
    p.advance(0.4);
    EXPECT_FALSE(frame.has_value());
    p.advance(0.2);
    ASSERT_TRUE(frame.has_value());
    EXPECT_FALSE(frame->has_value());
    EXPECT_DOUBLE_EQ(answeredAt - asked, TestWindowSystem::messagingTimeout);
    EXPECT_FALSE(p.system->focus(ids[0], 100));
}

TEST_F(TestPlatformDesktop, WindowEventsFlowOnlyForConnectedAppsAndWatchedWindows) {
    p.system->closeWindow(ids[1]); // not connected, not watched: nothing
    EXPECT_TRUE(events.empty());
    p.system->connect(100, [](auto) {});
    p.runDue();
    // A created event needs the app connected but no watch, since a window cannot be watched
    // before it is there.
    WindowID opened = p.system->openWindow({.pid = 100, .title = "New"});
    p.system->userMoveWindow(ids[0], {5, 5, 800, 600}); // not watched yet
    p.system->watch(testHandle(ids[0]), 100);
    // From 800 wide to 700 and from 5,5 to 9,9: place and size both change, so one move gives two
    // events, moved before resized.
    p.system->userMoveWindow(ids[0], {9, 9, 700, 600});
    p.system->retitle(ids[0], "Renamed");
    p.system->closeWindow(ids[0]);
    std::vector<std::pair<WindowEvent, WindowID>> seen;
    for (const auto& e : events)
        if (auto w = e.as<SystemEvent::Window>()) seen.push_back({w->event, *testWindowID(w->handle)});
    EXPECT_EQ(seen, (std::vector<std::pair<WindowEvent, WindowID>>{{WindowEvent::created, opened},
                                                                   {WindowEvent::moved, ids[0]},
                                                                   {WindowEvent::resized, ids[0]},
                                                                   {WindowEvent::titleChanged, ids[0]},
                                                                   {WindowEvent::destroyed, ids[0]}}));
    p.system->stop();
    p.system->openWindow({.pid = 100});
    p.system->emit(SystemEvent::SpaceChanged{});
    // events still has as many entries as seen, so stop silenced the desktop, and no event other
    // than the window ones came before.
    EXPECT_EQ(events.size(), seen.size());
    EXPECT_FALSE(p.system->isConnected(100));
}

TEST_F(TestPlatformDesktop, FocusIsEchoedAsTheSystemWould) {
    p.system->addApp(200, "org.example.mail", "Mail");
    WindowID mail = p.system->addWindow(200, "Inbox", {0, 0, 500, 500}).id;
    p.system->connect(200, [](auto) {});
    p.runDue();
    events.clear();
    // The desktop's own state changes within the call, so frontmostApp and the stacking order are
    // right at once; the events follow on the next run, activation first.
    ASSERT_TRUE(p.system->focus(mail, 200));
    EXPECT_EQ(p.system->frontmostApp(), 200);
    EXPECT_EQ(p.system->stackingOrder().front(), mail);
    EXPECT_TRUE(events.empty()); // notifications arrive later
    p.runDue();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], SystemEvent(SystemEvent::AppActivated{200}));
    ASSERT_TRUE(events[1].is<SystemEvent::Window>());
    EXPECT_EQ(events[1].as<SystemEvent::Window>()->event, WindowEvent::focusChanged);
    EXPECT_EQ(p.system->topWindow({10, 10}), mail);
    EXPECT_EQ(p.system->count("focus"), 1);
}

// ---- Frame writer ----

TEST(TestPlatformWriter, LatestWriteWinsAndTheDesktopFollows) {
    TestPlatform p;
    auto ids = p.addAppWithWindows(100, "org.example.editor", "Editor", 1);
    int notices = 0;
    p.writer->onApplied = [&] { ++notices; };
    p.writer->write(ids[0], 100, testHandle(ids[0]), {10, 10, 500, 400}, true);
    // The second write takes the place of the first for the same window: two calls, one pending,
    // one applied and one notice. Its frame wins, but the first one's request for a size carries
    // over.
    p.writer->write(ids[0], 100, testHandle(ids[0]), {20, 10, 500, 400}, false);
    EXPECT_EQ(p.writer->pendingCount(), 1);
    EXPECT_EQ(p.writer->appliedFrame(ids[0]), std::nullopt);
    p.runDue();
    ASSERT_EQ(p.writer->applied().size(), 1u);
    EXPECT_EQ(p.writer->applied()[0].frame, (Rect{20, 10, 500, 400}));
    // A size asked by a replaced write is not lost.
    EXPECT_TRUE(p.writer->applied()[0].writeSize);
    EXPECT_EQ(p.writer->calls().size(), 2u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(p.system->window(ids[0])->frame, (Rect{20, 10, 500, 400}));
    EXPECT_TRUE(p.writer->resizedRecently(ids[0], 0.6));
    p.advance(1);
    EXPECT_FALSE(p.writer->resizedRecently(ids[0], 0.6));
}

TEST(TestPlatformWriter, RefusedSizesComeBackThroughOnResize) {
    TestPlatform p;
    auto ids = p.addAppWithWindows(100, "org.example.term", "Term", 2);
    struct Report {
        WindowID window;
        Size asked, kept;
        std::optional<Size> previous;
    };
    std::vector<Report> reports;
    p.writer->onResize = [&](WindowID w, Size asked, Size kept, std::optional<Size> previous) {
        reports.push_back({w, asked, kept, previous});
    };
    // A minimum works on each side by itself: 500 x 300 against 600 x 100 becomes 600 x 300.
    // keepSize holds the other window at 640 x 480 although 500 x 300 is asked.
    p.writer->setMinimumSize(ids[0], {600, 100});
    p.writer->keepSize(ids[1], {640, 480});
    p.writer->write(ids[0], 100, testHandle(ids[0]), {0, 0, 500, 300}, true);
    p.writer->write(ids[1], 100, testHandle(ids[1]), {0, 0, 500, 300}, true);
    p.runDue();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].window, ids[0]);
    EXPECT_EQ(reports[0].kept, (Size{600, 300}));
    EXPECT_EQ(reports[0].previous, std::nullopt);
    EXPECT_EQ(reports[1].kept, (Size{640, 480}));
    EXPECT_EQ(p.writer->appliedFrame(ids[0]), (Rect{0, 0, 600, 300}));

    // A move keeps the size the window has; a size that is taken reports nothing.
    p.writer->write(ids[0], 100, testHandle(ids[0]), {50, 0, 100, 100}, false);
    p.writer->write(ids[0], 100, testHandle(ids[0]), {50, 0, 700, 300}, false);
    p.runDue();
    EXPECT_EQ(p.writer->appliedFrame(ids[0]), (Rect{50, 0, 600, 300}));
    // 700 x 300 clears the minimum of 600 x 100, so it is taken and the count of reports stays at
    // two.
    p.writer->write(ids[0], 100, testHandle(ids[0]), {50, 0, 700, 300}, true);
    p.runDue();
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(p.writer->appliedFrame(ids[0]), (Rect{50, 0, 700, 300}));
}

TEST(TestPlatformWriter, DrainForgetAndHeldWrites) {
    TestPlatform p;
    auto ids = p.addAppWithWindows(100, "a", "A", 1);
    p.writer->setAutoApply(false);
    p.writer->write(ids[0], 100, testHandle(ids[0]), {1, 1, 100, 100}, true);
    // With automatic applying off, time alone does not apply the write; it waits for applyPending.
    p.advance(5);
    EXPECT_EQ(p.writer->pendingCount(), 1);
    // drain throws the waiting write away, so applyPending then has nothing to do.
    p.writer->drain();
    p.writer->applyPending();
    EXPECT_TRUE(p.writer->applied().empty());
    p.writer->noteApplied(ids[0], {3, 3, 30, 30});
    EXPECT_EQ(p.writer->appliedFrame(ids[0]), (Rect{3, 3, 30, 30}));
    p.writer->forgetWindow(ids[0]);
    EXPECT_EQ(p.writer->appliedFrame(ids[0]), std::nullopt);
    // Busy is a mark that stays until forget, while sluggish is judged by age: after 2 s it is
    // older than the 1 s asked about.
    p.writer->markBusy(100);
    p.writer->markSluggish(100);
    EXPECT_TRUE(p.writer->isBusy(100));
    EXPECT_TRUE(p.writer->wasSluggish(100, 1));
    p.advance(2);
    EXPECT_TRUE(p.writer->isBusy(100));
    EXPECT_FALSE(p.writer->wasSluggish(100, 1));
    p.writer->forget(100);
    EXPECT_FALSE(p.writer->isBusy(100));
}

// ---- Input ----

TEST(TestPlatformInput, DeliversOnlyWhatTheOptionsAllow) {
    TestInputSource input;
    std::vector<InputEvent> got;
    EXPECT_FALSE(input.mouseDown({1, 1})); // not started
    input.start([&](const InputEvent& e) { got.push_back(e); });
    struct Case {
        const char* what;
        InputEvent event;
        // Whether send reports the event delivered, under the options a start leaves and under
        // those set by configure.
        bool beforeConfigure, afterConfigure;
    };
    const Case cases[] = {
        {"mouse down", InputEvent::MouseDown{{3, 4}}, true, true},
        {"modifiers", InputEvent::ModifiersChanged{Modifiers::control()}, true, true},
        {"pointer", InputEvent::PointerMoved{}, false, true},
        {"swipe", InputEvent::SwipeMoved{0.1}, false, true},
        {"scroll", InputEvent::ScrollMoved{5}, false, false},
        {"strip step", InputEvent::StripStepped{1}, false, false},
        {"key", InputEvent::KeyDown{}, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(input.send(c.event), c.beforeConfigure) << c.what;
    input.configure({4, true, false});
    for (const auto& c : cases)
        EXPECT_EQ(input.send(c.event), c.afterConfigure) << c.what;
    input.watchKeys(true);
    EXPECT_TRUE(input.pressKey());
    // Two events passed before configure, four after it, and then the one key press: seven reached
    // the handler.
    EXPECT_EQ(int(got.size()), 2 + 4 + 1);
    // stop also puts the options and the key watch back to their start values, while warping the
    // pointer still works.
    input.stop();
    EXPECT_FALSE(input.send(InputEvent::MouseUp{}));
    EXPECT_EQ(input.options(), InputOptions{});
    EXPECT_FALSE(input.watchingKeys());
    input.warpPointer({40, 50});
    EXPECT_EQ(input.pointer(), (Point{40, 50}));
    EXPECT_EQ(input.warps().size(), 1u);
}

// ---- Overlays ----

TEST(TestPlatformOverlays, ShowLevelsWithoutANoteAndTransientState) {
    TestOverlays overlays;
    OverlayPresenter& presenter = overlays;
    StripKey key{"main", 0, 1};
    // Called through the base class, where the note may be left out; it then arrives as nullopt
    // and not as an empty text.
    presenter.showLevels(key);
    auto call = overlays.last("showLevels");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->key, key);
    EXPECT_EQ(call->note, std::nullopt);

    presenter.beginTimelinePeek(key);
    // true pins the timeline, so it stays open past the end of the peek until clickedElsewhere
    // closes it together with the labels.
    presenter.endTimelinePeek(true);
    EXPECT_TRUE(presenter.timelinePinned());
    presenter.showJumpLabels({JumpLabel{"a", 7, {0, 0, 10, 10}, {5, 5}}});
    EXPECT_TRUE(presenter.jumpLabelsOpen());
    presenter.clickedElsewhere();
    EXPECT_FALSE(presenter.timelineOpen());
    EXPECT_FALSE(presenter.jumpLabelsOpen());

    presenter.showOverview(key);
    presenter.beginTimelinePeek(key); // ignored while the Overview is open
    EXPECT_FALSE(presenter.timelineOpen());
    presenter.hideAll();
    EXPECT_FALSE(presenter.overviewOpen());

    EXPECT_EQ(presenter.reservedHeight(3, TestPlatform::mainDisplay()), 0);
    overlays.setReservedHeight([](int columns, const Display&) { return columns > 2 ? 30.0 : 0.0; });
    EXPECT_EQ(presenter.reservedHeight(3, TestPlatform::mainDisplay()), 30);
    // Calls are counted even when ignored: the peek turned away by the open Overview is the
    // second.
    EXPECT_EQ(overlays.count("beginTimelinePeek"), 2);
}

} // namespace
} // namespace test_platform_tests
} // namespace varandel
