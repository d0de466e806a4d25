/*
 * Drives the app's window system over X11 against windows that separate client processes open on a
 * test server. The fixture builds a frame writer on the desktop and the window system on that
 * writer; a test calls in, pumps with syncApp(), and only then looks, because most answers and
 * events come through the main queue. Frames go the other way, through the writer's app queues to
 * the server, and are checked both in the writer's own record and on the server. The last test
 * needs no server: it checks the arithmetic that fits a size to a window's resize steps.
 */
#include "Varandel/AppDesktopTest.h"
#include "Varandel/X11/DesktopElementCalls.h"
#include "Varandel/X11/ElementHandle.h"
#include "Varandel/X11/FrameWriter.h"
#include "Varandel/X11/X11WindowSystem.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace varandel {
namespace window_system_tests {
namespace {

using desktoptest::TestClient;

// Building the system does not start it. Tests call start() themselves, since one of them checks
// what happens before it and others need no events at all.
class X11WindowSystemTest : public AppDesktopTest {
  protected:
    void SetUp() override {
        AppDesktopTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp, so without this check
        // the lines below would build on a desktop that may not be there.
        if (HasFatalFailure()) return;
        // The test keeps the same writer that the system writes through, so it can ask it about
        // busy apps, pending frames and applied frames after calls made on the system.
        writer = FrameWriter::create(std::make_shared<DesktopElementCalls>(desktop));
        system = X11WindowSystem::create(writer, desktop);
    }
    void TearDown() override {
        // The system is null when SetUp returned early. Otherwise it is stopped before it is
        // released, because the handler given in start() captures this fixture.
        if (system) system->stop();
        system.reset();
        writer.reset(); // its app queues finish first: nothing more reaches the main queue
        // Completions still queued capture the finished test's locals: they are dropped, never run
        // by the pumping that follows.
        host::MainQueue::shared().clear();
        // The base goes last: everything released above was built on the desktop it provides.
        AppDesktopTest::TearDown();
    }

    // Collects every event in order of arrival. The thread check latches: one event on another
    // thread turns onMainThread false for the rest of the test.
    void start() {
        system->start([this](const SystemEvent& e) {
            events.push_back(e);
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        });
    }

    // Turns the asynchronous connect into a call that returns its answer, by pumping until the app
    // is in sync. An empty result means the connection was refused; if the completion never ran,
    // the result is empty too, but the test has then already failed on the done flag.
    std::optional<std::vector<WindowFacts>> connect(ProcessID pid) {
        // Shared with the completion, which owns what it writes.
        struct Answer {
            // Tells an answer without a list from no answer at all, which the list alone could
            // not.
            bool done = false;
            std::optional<std::vector<WindowFacts>> list;
        };
        auto answer = std::make_shared<Answer>();
        system->connect(pid, [answer](std::optional<std::vector<WindowFacts>> list) {
            answer->list = std::move(list);
            answer->done = true;
        });
        EXPECT_TRUE(syncApp());
        EXPECT_TRUE(answer->done) << "connect did not complete";
        return answer->list;
    }

    // The pointer leads into the caller's list, so it holds only while that list lives unchanged.
    // An id that is not in the list gives null.
    const WindowFacts* find(const std::vector<WindowFacts>& list, WindowID id) {
        for (const auto& f : list)
            if (f.id == id) return &f;
        return nullptr;
    }

    // Counts over the whole test, as nothing empties the events in between. Events of other kinds
    // give an empty value from as() and are passed over.
    int count(WindowEvent kind, WindowID id) {
        int n = 0;
        for (const auto& e : events)
            if (auto w = e.as<SystemEvent::Window>();
                w && w->event == kind && unwrapElement(w->handle).windowID() == id)
                ++n;
        return n;
    }

    // Makes a new element on each call, so comparing the result with a handle from the system
    // tests equality by value, not by object.
    WindowHandle handleOf(xcb_window_t window, ProcessID pid) {
        return wrapElement(host::Element::window(desktop, window, pid));
    }

    std::shared_ptr<FrameWriter> writer;
    std::shared_ptr<X11WindowSystem> system;
    std::vector<SystemEvent> events;
    // Taken while the fixture is constructed, on the thread that goes on to run the test body.
    const std::thread::id mainThread = std::this_thread::get_id();
    // Starts true and so says nothing by itself when no event came; the test that reads it also
    // counts events.
    bool onMainThread = true;
};

// The same connect is tried before and after start(), so the difference in the answers comes from
// start() alone.
TEST_F(X11WindowSystemTest, ConnectListsEveryWindowOfTheAppWithItsFactsOnlyWhileStarted) {
    auto app = client();
    const ProcessID pid = app->pid();
    const xcb_window_t main =
        app->open("main", "title=" + TestClient::encode("Main Window") + " x=20 y=30 w=300 h=200");
    const xcb_window_t dialog = app->open("dialog", "type=dialog w=120 h=80");
    // Equal minimum and maximum sizes leave the user nothing to resize, which is what fixedSize
    // reports.
    const xcb_window_t fixed = app->open("fixed", "min=200x100 max=200x100 w=200 h=100");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(main) && managed(dialog) && managed(fixed));

    // connect() itself expects the completion to run, so this is an answer without a list and not
    // a missing one.
    EXPECT_FALSE(connect(pid).has_value()) << "connected while not started";
    EXPECT_FALSE(system->isConnected(pid));

    start();
    auto list = connect(pid);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(system->isConnected(pid));
    ASSERT_EQ(list->size(), 3u);

    const WindowFacts* m = find(*list, main);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isWindow && m->standard);
    EXPECT_EQ(m->title, "Main Window");
    EXPECT_EQ(m->frame, Rect(20, 30, 300, 200));
    EXPECT_FALSE(m->fixedSize);
    EXPECT_FALSE(m->minimized || m->fullScreen || m->onTop);
    EXPECT_EQ(m->handle, handleOf(main, pid)) << "handles made apart for one window are equal";

    // The dialog was opened 120 by 80, yet its frame stays empty: for a window that is not
    // standard these facts are not filled in.
    const WindowFacts* d = find(*list, dialog);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isWindow);
    EXPECT_FALSE(d->standard);
    EXPECT_EQ(d->title, "") << "only the basics of a window that is not standard";
    EXPECT_FALSE(d->frame.has_value());

    const WindowFacts* f = find(*list, fixed);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->fixedSize);

    // The inner optional is empty until the completion runs, which keeps "not answered yet" apart
    // from "answered with 0 windows".
    auto answered = std::make_shared<std::optional<std::size_t>>();
    system->windows(pid, [answered](std::vector<WindowFacts> again) { *answered = again.size(); });
    EXPECT_FALSE(answered->has_value()) << "a connected app answers on the main queue, later";
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(*answered, std::optional<std::size_t>(3));

    // No syncApp() stands between this call and its check, so the completion has to run inside the
    // call itself.
    auto atOnce = std::make_shared<std::optional<std::size_t>>();
    system->windows(pid + 100000, [atOnce](std::vector<WindowFacts> none) { *atOnce = none.size(); });
    EXPECT_EQ(*atOnce, std::optional<std::size_t>(0)) << "an app that is not connected answers at once";

    system->disconnect(pid);
    EXPECT_FALSE(system->isConnected(pid));
}

// Follows one window through a rename, a move by the app, a drag by the user and its end, with the
// event counts checked after each step.
TEST_F(X11WindowSystemTest, WindowNotificationsBecomeEventsOnTheMainThreadAndMovesOnlyWhileDragged) {
    auto app = client();
    const ProcessID pid = app->pid();
    const xcb_window_t main = app->open("main", "x=100 y=100 w=300 h=200");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(main));
    start();
    ASSERT_TRUE(connect(pid));
    system->watch(handleOf(main, pid), pid);
    system->watch(handleOf(main, pid), pid); // twice changes nothing
    ASSERT_TRUE(syncApp());

    app->command("title main Renamed");
    ASSERT_TRUE(syncApp());
    // At least one, not exactly one: the test fixes that a change is reported, not how many events
    // it turns into.
    EXPECT_GE(count(WindowEvent::titleChanged, main), 1);

    const xcb_window_t second = app->open("second", "x=500 y=100 w=200 h=200");
    ASSERT_TRUE(syncApp());
    EXPECT_GE(count(WindowEvent::created, second), 1);

    // Our own move, with no button held, is not the user moving the window.
    system->setFrame(handleOf(main, pid), pid, Rect(150, 120, 320, 220));
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(frameOf(main), Rect(150, 120, 320, 220));
    EXPECT_GE(count(WindowEvent::resized, main), 1);
    // The origin did change, from (100, 100) to (150, 120), so a count of zero shows the move was
    // held back and not that nothing moved.
    EXPECT_EQ(count(WindowEvent::moved, main), 0);

    // The user drags it: moves come while the left button is down.
    desktoptest::FakeInput input(x());
    input.keyDown(0xffeb); // Super
    // The frame now spans x 150 to 470 and y 120 to 340, so the press at (200, 200) lands on the
    // window.
    input.moveTo(200, 200);
    input.press(1);
    input.moveTo(230, 215);
    input.moveTo(260, 230);
    // The outcome is stored and asserted later, because an ASSERT that returned here would skip
    // the button release and the key-up below.
    const bool synced = syncApp();
    // Counted before the release, so any move found here was delivered while the button was down.
    const bool movedWhileHeld = count(WindowEvent::moved, main) > 0;
    input.release(1);
    input.keyUp(0xffeb);
    ASSERT_TRUE(synced);
    EXPECT_TRUE(movedWhileHeld);
    ASSERT_TRUE(syncApp());
    // The pointer went from (200, 200) to (260, 230), which is 60 right and 30 down: (150, 120)
    // becomes (210, 150), and the size stays 320 by 220.
    EXPECT_EQ(frameOf(main), Rect(210, 150, 320, 220)) << "the drag moved the window";

    app->command("destroy main");
    ASSERT_TRUE(syncApp());
    EXPECT_GE(count(WindowEvent::destroyed, main), 1);
    EXPECT_TRUE(onMainThread);
}

TEST_F(X11WindowSystemTest, QuestionsAboutOneWindowAnswerOnTheMainQueue) {
    auto app = client();
    const ProcessID pid = app->pid();
    const xcb_window_t main = app->open("main", "title=Notes x=40 y=50 w=300 h=200");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(main));
    start();
    ASSERT_TRUE(connect(pid));
    // Made while the window exists and used again after it is destroyed, as a caller holding an
    // old handle would do.
    const WindowHandle h = handleOf(main, pid);

    // Shared with the completions, which own what they write.
    struct Answers {
        // The outer optional says whether the completion ran, the inner one is the answer it gave.
        // Both are needed, since "no frame" is a valid answer.
        std::optional<std::optional<Rect>> frame;
        std::optional<std::optional<std::string>> title;
        std::optional<bool> full;
        std::optional<std::optional<WindowFacts>> facts;
        std::optional<std::pair<std::optional<WindowHandle>, std::optional<WindowID>>> focused;
    };
    auto answers = std::make_shared<Answers>();
    system->frame(h, pid, [answers](std::optional<Rect> r) { answers->frame = r; });
    system->title(h, pid, [answers](std::optional<std::string> t) { answers->title = t; });
    system->isFullScreen(h, pid, [answers](bool f) { answers->full = f; });
    system->facts(h, pid, [answers](std::optional<WindowFacts> f) { answers->facts = f; });
    EXPECT_FALSE(answers->frame || answers->title || answers->full || answers->facts)
        << "answers come later, on the main queue";
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(answers->frame, std::optional<std::optional<Rect>>(Rect(40, 50, 300, 200)));
    EXPECT_EQ(answers->title, std::optional<std::optional<std::string>>("Notes"));
    // An unanswered question would hold an empty optional, which is not equal to false, so this
    // also checks that the answer came.
    EXPECT_EQ(answers->full, false);
    ASSERT_TRUE(answers->facts && answers->facts->has_value());
    EXPECT_EQ((*answers->facts)->id, main);

    app->command("activate main");
    ASSERT_TRUE(syncApp());
    // Checked on the desktop first, so that a failed activation is not mistaken for a wrong answer
    // about the focus.
    ASSERT_EQ(desktop->activeWindow(), main);
    system->focusedWindow(pid, [answers](std::optional<WindowHandle> handle, std::optional<WindowID> id) {
        answers->focused = std::make_pair(handle, id);
    });
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(answers->focused.has_value());
    EXPECT_EQ(answers->focused->first, h);
    EXPECT_EQ(answers->focused->second, std::optional<WindowID>(main));

    // Starts false and turns true only if the completion runs within the call and both of its
    // values are empty.
    auto atOnce = std::make_shared<bool>(false);
    system->focusedWindow(pid + 100000, [atOnce](std::optional<WindowHandle> handle,
                                                 std::optional<WindowID> id) { *atOnce = !handle && !id; });
    EXPECT_TRUE(*atOnce);

    // A closed window gives the empty answers.
    app->command("destroy main");
    ASSERT_TRUE(syncApp());
    ASSERT_FALSE(host::readWindow(x(), main, 0).exists);
    // The earlier answers are cleared, or they would pass for new ones if a completion never ran.
    answers->facts.reset();
    answers->frame.reset();
    system->facts(h, pid, [answers](std::optional<WindowFacts> f) { answers->facts = f; });
    system->frame(h, pid, [answers](std::optional<Rect> r) { answers->frame = r; });
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(answers->facts.has_value());
    EXPECT_FALSE(answers->facts->has_value());
    ASSERT_TRUE(answers->frame.has_value());
    EXPECT_FALSE(answers->frame->has_value());
}

// Release works from handle, process and area alone: the system is neither started nor connected
// to the app here.
TEST_F(X11WindowSystemTest, ReleaseFitsEveryWindowIntoItsAreaAndLeavesOnesInsideAlone) {
    auto app = client();
    const ProcessID pid = app->pid();
    const xcb_window_t outside = app->open("outside", "x=1279 y=10 w=625 h=780");
    const xcb_window_t inside = app->open("inside", "x=100 y=100 w=300 h=200");
    const xcb_window_t huge = app->open("huge", "x=-50 y=0 w=1500 h=900");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(outside) && managed(inside) && managed(huge));
    const Rect area(0, 0, 1280, 800);

    system->releaseAll({}, 5.0); // nothing to wait for
    // The first window fits the area, so it keeps its size and slides left until its right edge
    // meets the area's: 1280 - 625 = 655. The second already lies inside. The third is larger than
    // the area both ways, so it is cut from 1500 by 900 to 1280 by 800 and put at the origin.
    system->releaseAll({{handleOf(outside, pid), pid, area},
                        {handleOf(inside, pid), pid, area},
                        {handleOf(huge, pid), pid, area}},
                       5.0);
    // releaseAll returned after the writes: the server has them now.
    EXPECT_EQ(frameOf(outside), Rect(655, 10, 625, 780));
    EXPECT_EQ(frameOf(inside), Rect(100, 100, 300, 200));
    EXPECT_EQ(frameOf(huge), Rect(0, 0, 1280, 800));
}

TEST_F(X11WindowSystemTest, RaiseAndTheWindowListAnswerFrontToBack) {
    auto app = client();
    auto other = client();
    const ProcessID pid = app->pid();
    const xcb_window_t back = app->open("back", "x=100 y=100 w=300 h=300");
    const xcb_window_t front = other->open("front", "x=150 y=150 w=300 h=300");
    // This window claims the test's own process id, and it covers x and y from 180 to 230, so it
    // lies over the point asked about below.
    const xcb_window_t mine =
        other->open("mine", "pid=" + std::to_string(::getpid()) + " x=180 y=180 w=50 h=50");
    const xcb_window_t iconic = app->open("iconic", "x=600 y=100 w=100 h=100 iconic=1");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(back) && managed(front) && managed(mine) && managed(iconic));

    EXPECT_EQ(system->topWindow({200, 200}), std::optional<WindowID>(front))
        << "our own window is never the answer";
    // Asked for one app, the answer is that app's front window on screen: neither the other
    // client's window above it nor its own iconic window, opened later, takes its place.
    EXPECT_EQ(system->frontWindow(pid), std::optional<WindowID>(back));
    EXPECT_FALSE(system->topWindow({1000, 700}).has_value());

    system->raise(handleOf(back, pid), pid);
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(system->topWindow({200, 200}), std::optional<WindowID>(back));
    EXPECT_FALSE(writer->isBusy(pid)) << "a raise that was answered is no failure";

    const auto order = system->stackingOrder();
    EXPECT_NE(std::find(order.begin(), order.end(), iconic), order.end())
        << "iconic windows are in the order";
    // The order runs front to back, so the raised window now comes before the ones opened after
    // it.
    EXPECT_EQ(order.front(), back);
    // Without this flag the loop would pass just as well if the raised window were missing from
    // the list.
    bool listed = false;
    for (const auto& f : system->onScreenFrames()) {
        EXPECT_NE(f.id, iconic) << "iconic windows are not on screen";
        if (f.id == back) {
            listed = true;
            EXPECT_EQ(f.frame, Rect(100, 100, 300, 300));
        }
    }
    EXPECT_TRUE(listed);
}

TEST_F(X11WindowSystemTest, ASizeTheWindowRefusesComesBackThroughTheFrameWriter) {
    auto app = client();
    const ProcessID pid = app->pid();
    const xcb_window_t w = app->open("w", "x=10 y=10 w=600 h=500 min=500x400 max=900x700");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(w));
    // The size given to the writer, and the size the window ended up with.
    struct Report {
        Size asked, kept;
    };
    // Shared with the writer, which reports on the main queue.
    auto reports = std::make_shared<std::vector<Report>>();
    writer->onResize = [reports, w](WindowID id, Size asked, Size kept, std::optional<Size>) {
        if (id == w) reports->push_back({asked, kept});
    };
    struct Case {
        Size asked, kept;
    };
    // The limits are 500x400 and 900x700. So 300x200 grows to the minimum, 1000x800 is cut to the
    // maximum, and 640x480 lies between them and is kept; that last write is reported as well,
    // with both sizes equal.
    for (Case c :
         {Case{{300, 200}, {500, 400}}, Case{{1000, 800}, {900, 700}}, Case{{640, 480}, {640, 480}}}) {
        // Emptied for each case, so that the size check below counts the reports of this one
        // write.
        reports->clear();
        writer->write(w, pid, handleOf(w, pid), Rect(Point{20, 30}, c.asked), true);
        ASSERT_TRUE(syncApp());
        ASSERT_EQ(reports->size(), 1u);
        EXPECT_EQ((*reports)[0].asked, c.asked);
        EXPECT_EQ((*reports)[0].kept, c.kept);
        // The writer's record has to hold the size the window kept, not the one asked for, and
        // agree with the server.
        EXPECT_EQ(writer->appliedFrame(w), Rect(Point{20, 30}, c.kept));
        EXPECT_EQ(frameOf(w), Rect(Point{20, 30}, c.kept));
    }
}

TEST_F(X11WindowSystemTest, AFrameWrittenKeepsToTheWindowsResizeStepsInOneConfigure) {
    // The window server fits the size to the steps it keeps for the window; nothing is read first.
    auto app = client();
    const ProcessID pid = app->pid();
    const xcb_window_t w = app->open("w", "x=10 y=10 w=600 h=500 inc=7x13 base=20x10");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(w));
    auto kept = std::make_shared<std::optional<Size>>();
    writer->onResize = [kept, w](WindowID id, Size, Size size, std::optional<Size>) {
        if (id == w) *kept = size;
    };
    writer->write(w, pid, handleOf(w, pid), Rect(Point{20, 30}, Size{625, 780}), true);
    ASSERT_TRUE(syncApp());
    // Width: 625 - 20 leaves 605, which holds 86 steps of 7, so 602 + 20 = 622. Height: 780 - 10
    // leaves 770, which holds 59 steps of 13, so 767 + 10 = 777.
    EXPECT_EQ(*kept, (Size{622, 777}));
    EXPECT_EQ(writer->appliedFrame(w), Rect(Point{20, 30}, Size{622, 777}));
    EXPECT_EQ(frameOf(w), Rect(Point{20, 30}, Size{622, 777}));
}

// Windows close while frames for them are on their way: the write fails once and is not tried
// again, and the app is not taken for a busy one.
TEST_F(X11WindowSystemTest, AFrameForAWindowThatClosedIsNotTriedAgain) {
    auto app = client();
    const ProcessID pid = app->pid();
    const xcb_window_t w = app->open("w", "x=10 y=10 w=300 h=200");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(w));
    const WindowHandle handle = handleOf(w, pid);
    app->command("destroy w");
    ASSERT_TRUE(syncApp());
    writer->write(w, pid, handle, Rect(40, 50, 320, 240), true);
    // An empty job run in step on the app's queue returns after the write queued before it;
    // syncApp() then handles what that write sent to the main queue.
    writer->queue(pid)->sync([] {});
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(writer->pendingCount(), 0) << "a retry waits for a window that is gone";
    EXPECT_FALSE(writer->appliedFrame(w).has_value());
    EXPECT_FALSE(writer->isBusy(pid));
}

TEST_F(X11WindowSystemTest, AnAppThatQuitsIsReportedTerminated) {
    auto app = client();
    const ProcessID pid = app->pid();
    const xcb_window_t main = app->open("main", "x=10 y=10 w=200 h=200");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(managed(main));
    start();
    ASSERT_TRUE(connect(pid));
    app->quit();
    // The end of a process is heard from its descriptor, not from X: the main loop runs until it
    // comes, with a guard against one that never does.
    auto terminated = [&] {
        for (const auto& e : events)
            if (auto t = e.as<SystemEvent::AppTerminated>(); t && t->pid == pid) return true;
        return false;
    };
    ASSERT_TRUE(pumpUntil(terminated));
    // Disconnecting still has to work once the process is gone.
    system->disconnect(pid);
    EXPECT_FALSE(system->isConnected(pid));
}

TEST(DesktopElementCallsSteps, SizesAreRoundedDownToTheWindowsResizeSteps) {
    auto hints = [](std::uint32_t flags, std::uint32_t minW, std::uint32_t minH, std::uint32_t incW,
                    std::uint32_t incH, std::uint32_t baseW, std::uint32_t baseH) {
        // Laid out as the 18 words of WM_NORMAL_HINTS: flags first, the minimum size at 5 and 6,
        // the increments at 9 and 10, the base size at 15 and 16. The words not set here stay
        // zero.
        std::vector<std::uint32_t> h(18, 0);
        h[0] = flags;
        h[5] = minW;
        h[6] = minH;
        h[9] = incW;
        h[10] = incH;
        h[15] = baseW;
        h[16] = baseH;
        return h;
    };
    // The flag bits that say which fields count: a field whose bit is missing is to be ignored
    // whatever its words hold.
    constexpr std::uint32_t minimum = 16, steps = 64, base = 256;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> hints;
        Size asked, taken;
    };
    // Steps count from the base, else from the minimum, else from zero: with minimum 30 and step
    // 10, 625 gives 30 + 590 = 620. A size below the base has no whole step to round to and stays.
    // Rounding to whole points comes first: 629.6 becomes 630 and is kept, where stepping down
    // first would give 620.
    const Case cases[] = {
        {"no hints", {}, {625, 780}, {625, 780}},
        {"no steps", hints(minimum, 100, 100, 0, 0, 0, 0), {625, 780}, {625, 780}},
        {"steps from the base", hints(steps | base, 0, 0, 7, 13, 20, 10), {625, 780}, {622, 777}},
        {"steps from the minimum without a base",
         hints(steps | minimum, 30, 40, 10, 10, 0, 0),
         {625, 785},
         {620, 780}},
        {"steps from zero", hints(steps, 0, 0, 8, 16, 0, 0), {625, 780}, {624, 768}},
        {"below the base stays", hints(steps | base, 0, 0, 8, 8, 300, 300), {200, 250}, {200, 250}},
        {"steps of one change nothing", hints(steps, 0, 0, 1, 1, 0, 0), {625, 780}, {625, 780}},
        {"fractions are rounded first", hints(steps, 0, 0, 10, 10, 0, 0), {629.6, 780.2}, {630, 780}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopElementCalls::steppedSize(c.asked, c.hints), c.taken) << c.name;
}

} // namespace
} // namespace window_system_tests
} // namespace varandel
