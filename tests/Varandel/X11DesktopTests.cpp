/*
 * Checks the layer that reads windows, desktops and displays from X11 and passes on what happens
 * to an app's windows. Most tests take one path: a client opens or changes a window, syncApp()
 * waits for the desktop to handle it, and a reader's answer is compared with the options the
 * window was opened with. Observers run the other way, calling from an event thread into recorders
 * that the test waits on, so a recorder has to outlive its observers. Process ids such as 3500 are
 * only claimed through the windows' pid option.
 */
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/EventHub.h"
#include "Host/Foundation/Queues.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/X11/AppObserver.h"
#include "Varandel/X11/Desktops.h"
#include "Varandel/X11/Displays.h"
#include "Varandel/X11/Elements.h"
#include "Varandel/X11/X11Scheduler.h"

#include <deque>

namespace x11_desktop_tests {

using desktoptest::Recorder;
using desktoptest::TestClient;
using varandel::AppObserver;
using varandel::Rect;
namespace Desktops = varandel::Desktops;
using varandel::SpaceID;
namespace WindowClassifier = varandel::WindowClassifier;
using varandel::WindowFacts;

namespace {

// The desktop of the app's platform layer, holding the private server's screen; a test looks at
// what a new window or a change led to once the desktop has answered a sync request.
class X11Desktop : public varandel::AppDesktopTest {
  protected:
    // Observers are released while the desktop they were created on is still up; the recorders
    // they write to go later, with the fixture.
    void TearDown() override {
        observers.clear();
        AppDesktopTest::TearDown();
    }
    host::Element window(xcb_window_t w) { return host::Element::window(desktop, w); }
    // Reads the attributes from the server on each call instead of asking the desktop what it
    // remembers.
    bool viewable(xcb_window_t w) { return host::readWindow(x(), w, host::readAttributes).viewable(); }
    // Once every event the server had sent before has been handled and passed on.
    void catchUp() { ASSERT_TRUE(syncApp()); }

    struct Seen {
        std::string name;
        std::uint32_t window;
        varandel::ProcessID pid;
        // Name of the thread the handler ran on, taken inside the handler itself.
        std::string thread;
    };
    // The handler keeps a reference to the recorder, so pass one from recorder() and not a local.
    // The fixture holds a second reference to each observer, so dropping the returned pointer
    // alone does not release it. Null comes back when creation is refused.
    std::shared_ptr<AppObserver> observe(varandel::ProcessID pid, Recorder<Seen>& into) {
        auto o = AppObserver::create(
            desktop, pid, [&into](const std::string& n, const host::Element& e, varandel::ProcessID p) {
                into.push({n, e.windowID(), p, host::currentThreadName()});
            });
        if (o) observers.push_back(o);
        return o;
    }
    // Builds a condition for waitFor(), with the name and window copied in so that it can outlive
    // this call. It can also be applied directly to a list, to check that something was not seen.
    static std::function<bool(const std::vector<Seen>&)> has(std::string name, std::uint32_t window) {
        return [name, window](const std::vector<Seen>& list) {
            return std::any_of(list.begin(), list.end(),
                               [&](const Seen& s) { return s.name == name && s.window == window; });
        };
    }

    // A recorder that outlives every observer calling into it: the fixture keeps it until the test
    // object goes, after TearDown has released the observers.
    Recorder<Seen>& recorder() { return recorders.emplace_back(); }

    // A deque, because adding at its end leaves references to earlier elements valid; a test may
    // hold one recorder while it asks for the next.
    std::deque<Recorder<Seen>> recorders; // declared first: destroyed last
    std::vector<std::shared_ptr<AppObserver>> observers;
};

TEST_F(X11Desktop, WindowFactsAreReadFieldByField) {
    auto c = client();
    // Publishes two desktops with the first one current. Desktop numbers in the options count from
    // 0 while space ids count from 1, so desktop=1 is expected as space 2.
    c->command("desktops 2 0");
    struct Case {
        std::string options;
        bool isWindow, standard, fixedSize, onTop;
        std::vector<SpaceID> spaces;
    };
    // Each row changes one thing: the desktop, equal size limits, the layer, or the window type.
    // The two rows that are not standard expect no spaces, even where the window names a desktop.
    const std::vector<Case> cases = {
        {"desktop=1", true, true, false, false, {2}},
        {"min=300x200 max=300x200 desktop=0", true, true, true, false, {1}},
        {"states=above desktop=4294967295", true, true, false, true, {1, 2}}, // on every desktop
        {"type=dialog desktop=0", true, false, false, false, {}},             // nothing else read
        {"type=utility", true, false, false, false, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        xcb_window_t w = c->open("w" + std::to_string(i),
                                 "pid=3100 x=20 y=40 w=300 h=200 title=" +
                                     TestClient::encode("Facts " + std::to_string(i)) + " " + k.options);
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(viewable(w));
        auto facts = varandel::readWindowFacts(window(w));
        ASSERT_TRUE(facts) << k.options;
        EXPECT_EQ(facts->id, w);
        EXPECT_EQ(facts->handle, varandel::handleFor(window(w))); // a handle made apart is equal
        EXPECT_EQ(facts->isWindow, k.isWindow) << k.options;
        EXPECT_EQ(facts->standard, k.standard) << k.options;
        EXPECT_EQ(facts->fixedSize, k.fixedSize) << k.options;
        EXPECT_EQ(facts->onTop, k.onTop) << k.options;
        EXPECT_EQ(facts->spaces, k.spaces) << k.options;
        // Every window here was given a title and a frame, so the empty values in the other branch
        // show that the reader left them out.
        if (k.standard) {
            EXPECT_EQ(facts->title, "Facts " + std::to_string(i));
            EXPECT_EQ(facts->frame, Rect(20, 40, 300, 200));
        } else {
            EXPECT_EQ(facts->title, "");
            EXPECT_FALSE(facts->frame.has_value());
        }
        EXPECT_FALSE(facts->minimized);
        EXPECT_FALSE(facts->fullScreen);
    }
    // Minimized and full screen read as they are.
    xcb_window_t m = c->open("m", "pid=3100");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(m));
    ASSERT_TRUE(desktop->setMinimized(m, true));
    EXPECT_TRUE(varandel::readWindowFacts(window(m))->minimized);
    // Restored before going full screen, so that each state is read on its own.
    ASSERT_TRUE(desktop->setMinimized(m, false));
    ASSERT_TRUE(desktop->setFullScreen(m, true));
    auto full = varandel::readWindowFacts(window(m));
    EXPECT_TRUE(full->fullScreen);
    // The frame is the whole screen, not the one the window was opened with.
    EXPECT_EQ(full->frame, Rect(0, 0, 1280, 800));
}

TEST_F(X11Desktop, NoWindowNumberMeansNoFacts) {
    auto c = client();
    xcb_window_t w = c->open("w", "pid=3200");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(w));
    c->command("destroy w");
    // No syncApp() follows the destroy, so the reader has to find out that the window is gone
    // without the desktop being brought up to date first.
    EXPECT_FALSE(varandel::readWindowFacts(window(w)).has_value()); // closed
    // The other ways to have no window: the number 0, an element that stands for an app, and an
    // element made from nothing.
    EXPECT_FALSE(varandel::readWindowFacts(window(0)).has_value());
    EXPECT_FALSE(varandel::readWindowFacts(host::Element::application(desktop, 3200)).has_value());
    EXPECT_FALSE(varandel::readWindowFacts(host::Element()).has_value());
}

TEST_F(X11Desktop, OnTopFollowsTheLayerOfTheWindowList) {
    auto c = client();
    struct Case {
        std::string options;
        bool onTop;
    };
    // The name w0 is free again in each round because the window is destroyed at the end of it. A
    // dock counts as on top without asking for the state, and a desktop window does not.
    for (const Case& k : {Case{"", false}, Case{"states=above", true}, Case{"states=below", false},
                          Case{"type=dock", true}, Case{"type=desktop", false}}) {
        xcb_window_t w = c->open("w0", "pid=3300 " + k.options);
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(viewable(w));
        EXPECT_EQ(WindowClassifier::isOnTop(*desktop, w), k.onTop) << k.options;
        c->command("destroy w0");
    }
    // A number that is not in the window list answers false and is no error.
    EXPECT_FALSE(WindowClassifier::isOnTop(*desktop, 0x7ffffff0)); // not in the list
}

TEST_F(X11Desktop, ReadersGiveTheEmptyValueForAnyFailure) {
    auto c = client();
    xcb_window_t w = c->open("w", "pid=3400 title=Readers");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(w));
    auto e = window(w);
    EXPECT_EQ(varandel::readAttribute::string(e, "title"), "Readers");
    EXPECT_EQ(varandel::readAttribute::string(e, "minimized"), std::nullopt); // a value of another kind
    EXPECT_EQ(varandel::readAttribute::boolean(e, "title"), std::nullopt);
    EXPECT_EQ(varandel::readAttribute::boolean(e, "nothing"), std::nullopt);
    // Lists have no separate value for failure: a value of the wrong kind gives an empty list.
    EXPECT_TRUE(varandel::readAttribute::elements(e, "title").empty());
    EXPECT_EQ(varandel::readAttribute::elements(host::Element::application(desktop, 3400), "windows").size(),
              1u);
    // The window was opened without a geometry, so this is the place and size windows get when
    // their options name none.
    EXPECT_EQ(varandel::readAttribute::position(e), (varandel::Point{10, 10}));
    EXPECT_EQ(varandel::readAttribute::size(e), (varandel::Size{200, 150}));
    c->command("destroy w");
    EXPECT_EQ(varandel::readAttribute::position(e), std::nullopt);
    EXPECT_EQ(varandel::readAttribute::size(e), std::nullopt);
    EXPECT_EQ(varandel::readAttribute::windowNumber(e), std::nullopt);
}

TEST_F(X11Desktop, AppObserversDeliverOnTheEventThreadWithThePid) {
    Recorder<Seen>& seen = recorder();
    auto c = client();
    auto o = observe(3500, seen);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->pid(), 3500);
    EXPECT_EQ(o->app(), host::Element::application(desktop, 3500));
    // Opened after the observer was created, and not watched yet: creation and the focus changes
    // are reported for the app as a whole.
    xcb_window_t w = c->open("w", "pid=3500");
    ASSERT_TRUE(seen.waitFor(has("windowCreated", w)));
    EXPECT_TRUE(seen.waitFor(has("focusedWindowChanged", w)));
    EXPECT_TRUE(seen.waitFor(has("mainWindowChanged", w)));
    o->watch(window(w));
    o->watch(window(w)); // twice: harmless
    c->command("move w 100 120");
    ASSERT_TRUE(seen.waitFor(has("windowMoved", w)));
    c->command("title w Again");
    ASSERT_TRUE(seen.waitFor(has("titleChanged", w)));
    // Gives a second report of the move time to arrive before the count below, which has to be 1
    // although the window was watched twice.
    catchUp();
    auto items = seen.items();
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const Seen& s) { return s.name == "windowMoved"; }), 1);
    for (const Seen& s : items) {
        EXPECT_EQ(s.pid, 3500);
        // Handlers run on this event thread and not on the test's, so what they touch has to be
        // guarded or handed over.
        EXPECT_EQ(s.thread, "varandel.app-ev");
    }
    // Other apps' windows are not this observer's business.
    xcb_window_t other = c->open("other", "pid=3501");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(other));
    catchUp();
    // The absence is checked only after the window is known to be on screen and its events have
    // been passed on; earlier it would prove nothing.
    EXPECT_FALSE(has("windowCreated", other)(seen.items()));
}

TEST_F(X11Desktop, AReleasedObserverIsNeverCalledAgain) {
    Recorder<Seen>& released = recorder();
    Recorder<Seen>& witness = recorder();
    auto c = client();
    xcb_window_t w = c->open("w", "pid=3600");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(w));
    auto gone = observe(3600, released);
    // A second observer for the same app and window, which has to go on working when the first is
    // released.
    auto stays = observe(3600, witness);
    gone->watch(window(w));
    stays->watch(window(w));
    c->command("move w 30 30");
    // Shows that the first observer did receive moves, so its later silence comes from the
    // release.
    ASSERT_TRUE(released.waitFor(has("windowMoved", w)));
    // Released while notifications keep coming: from then on nothing reaches it.
    observers.erase(observers.begin());
    // The fixture's list and this pointer each hold the observer, so both have to let go. The one
    // erased above is the right one because it was created first.
    gone.reset();
    // Emptied after the release, so whatever is found in it at the end arrived too late.
    released.clear();
    for (int i = 0; i < 5; ++i)
        c->command("move w " + std::to_string(40 + i) + " 40");
    ASSERT_TRUE(witness.waitFor(has("windowMoved", w)));
    catchUp();
    EXPECT_TRUE(released.items().empty());
}

// A missing handler, a missing desktop and process id 0 each give null, so callers have to check
// the result before using it.
TEST_F(X11Desktop, AnObserverNeedsAHandler) {
    EXPECT_EQ(AppObserver::create(desktop, 3700, nullptr), nullptr);
    EXPECT_EQ(AppObserver::create(nullptr, 3700,
                                  [](const std::string&, const host::Element&, varandel::ProcessID) {}),
              nullptr);
    EXPECT_EQ(
        AppObserver::create(desktop, 0, [](const std::string&, const host::Element&, varandel::ProcessID) {}),
        nullptr);
}

TEST_F(X11Desktop, SpacesAreThePublishedDesktops) {
    auto c = client();
    xcb_window_t w = c->open("w", "pid=3800 desktop=2");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(w));
    // Nothing is published yet, so the answers are empty even though the window names desktop 2.
    // Space 0 stands for none, which works because real ids start at 1.
    EXPECT_FALSE(Desktops::isAvailable());
    EXPECT_EQ(Desktops::activeSpace(), 0u);
    EXPECT_TRUE(Desktops::spaces(w).empty());
    c->command("desktops 3 1");
    EXPECT_TRUE(Desktops::isAvailable());
    // The command publishes three desktops with number 1 current, and number 1 is space 2.
    EXPECT_EQ(Desktops::activeSpace(), 2u);
    EXPECT_EQ(Desktops::currentSpace("screen"), 2u);
    // The current space does not depend on the display: a name that matches none gets the same
    // answer.
    EXPECT_EQ(Desktops::currentSpace("no such display"), 2u);
    EXPECT_EQ(Desktops::spaces(w), (std::vector<SpaceID>{3}));
    c->command("desktop w 4294967295");
    // The highest 32-bit number means every desktop, so the window is in all three spaces.
    EXPECT_EQ(Desktops::spaces(w), (std::vector<SpaceID>{1, 2, 3}));
    c->command("desktops 3 0");
    EXPECT_EQ(Desktops::activeSpace(), 1u);
    c->command("no-desktops");
}

TEST_F(X11Desktop, FocusingAWindowThatCannotBeFocusedAnswersFalse) {
    auto c = client();
    xcb_window_t mine = c->open("mine", "pid=3900");
    xcb_window_t other = c->open("other", "pid=3901");
    xcb_window_t iconic = c->open("iconic", "pid=3900 iconic=1");
    xcb_window_t gone = c->open("gone", "pid=3900");
    c->command("destroy gone");
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(viewable(other));
    struct Case {
        varandel::ProcessID pid;
        xcb_window_t window;
        bool focused;
    };
    // Refused are a window that belongs to another process, an iconic one, one already destroyed,
    // and process id 0. The first and last rows succeed on different windows, so the focus has to
    // move for the last one to pass.
    for (const Case& k : {Case{3900, mine, true}, Case{3901, mine, false}, Case{3900, iconic, false},
                          Case{3900, gone, false}, Case{0, other, false}, Case{3901, other, true}}) {
        EXPECT_EQ(Desktops::focus(k.pid, k.window), k.focused) << k.pid << " " << k.window;
        // A true answer has to match what the desktop then holds as its active window.
        if (k.focused) {
            EXPECT_EQ(desktop->activeWindow(), k.window);
        }
    }
}

TEST_F(X11Desktop, DisplaysWithVisibleFramesAndTheFrameRate) {
    // Splits the 1280 by 800 screen into two monitors side by side, 800 and 480 wide.
    ASSERT_TRUE(desktoptest::setMonitors(
        x(), {{"MAIN", host::Rect(0, 0, 800, 800), true}, {"SIDE", host::Rect(800, 0, 480, 800)}}));
    auto c = client();
    // The strut reserves 24 points at the top, for x from 0 to 799 only. So the first display's
    // visible part starts at 24 and is 800 - 24 = 776 high, while the second, which starts at x
    // 800, keeps its full height.
    c->open("bar", "type=dock x=0 y=0 w=800 h=24 strut=0,0,24,0,0,0,0,0,0,799,0,0");
    ASSERT_TRUE(syncApp());
    auto displays = varandel::Displays::all(*desktop);
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].uuid, "MAIN");
    EXPECT_EQ(displays[0].frame, Rect(0, 0, 800, 800));
    EXPECT_EQ(displays[0].visible, Rect(0, 24, 800, 776));
    EXPECT_EQ(displays[1].uuid, "SIDE");
    EXPECT_EQ(displays[1].visible, Rect(800, 0, 480, 800));
    EXPECT_EQ(varandel::Coords::flipHeight(displays), 800);
    // The shared desktop answers the same; it is the process's for this block only.
    {
        struct Shared {
            explicit Shared(std::shared_ptr<host::Desktop> d) { host::Desktop::setShared(std::move(d)); }
            // Runs however the block is left, so no later test finds this desktop still shared.
            ~Shared() { host::Desktop::setShared(nullptr); }
        } shared(desktop);
        // Called without a desktop, it goes by the shared one.
        EXPECT_EQ(varandel::Displays::all(), displays);
        desktop->warpPointer({300, 200});
        EXPECT_EQ(varandel::Coords::mouse(), (varandel::Point{300, 200}));
    }
    // The virtual screen names no refresh rate: frames follow 60 Hz.
    host::RunLoop loop;
    varandel::X11Scheduler scheduler(host::MainQueue::shared(), loop, desktop);
    EXPECT_DOUBLE_EQ(scheduler.frameInterval(), 1.0 / 60.0);
}

} // namespace
} // namespace x11_desktop_tests
