/*
 * Runs a live window server and checks from outside what it does as an X window manager: the lists
 * and hints it publishes, the frames it grants, focus, stacking, drags and its hand-over with
 * another manager. Test clients open windows and send requests, and fake input stands in for the
 * user. The results are read back over the fixture's own connection, not from the server object.
 * Since the server works on a thread of its own, effects of client requests and input are polled
 * for with waitUntil, while direct calls such as setFrames are mostly checked on return. The last
 * test covers an event that arrives together with a reply.
 */
#include "Host/Desktop/SyncPoint.h"
#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/WindowServer.h"
#include "Host/Desktop/support/DesktopTest.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

namespace window_server_tests {

using desktoptest::DesktopTest;
using desktoptest::FakeInput;
using desktoptest::geometryOf;
using desktoptest::TestClient;
using host::Rect;
using host::WindowServer;
using host::WmState;

namespace {

// The X keysym of the left Super key, held down around a drag to make it the window manager's.
constexpr std::uint32_t superL = 0xffeb;

// Creates the window server but leaves starting it to each test, so that monitors or a rival
// window manager can be set up first. The read helpers ask the X server anew at each call, which
// is what lets them be used as conditions in waitUntil.
class WindowServerTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        host::WindowServerOptions options;
        options.displayName = display();
        // Kept short because one test waits for a second attempt at taking the screen, and others
        // wait for control.
        options.retryInterval = 0.05;
        server = std::make_unique<WindowServer>(options);
    }
    // The window server goes first, while the base class has not yet begun to take down what it
    // set up. A test that has already called stop() passes through here as well.
    void TearDown() override {
        server.reset();
        DesktopTest::TearDown();
    }

    // start() answering true does not mean control of the screen: while another window manager
    // holds it, start() succeeds and isGranted() stays false. Hence the second wait. A failed
    // ASSERT here leaves this helper only, not the test that called it.
    void startGranted() {
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(server->waitUntilGranted(true, 10.0));
    }
    std::vector<xcb_window_t> rootList(xcb_atom_t property) {
        return host::propertyWords(x(), x().root(), property, XCB_ATOM_WINDOW);
    }
    // A property that is missing and one that holds no window both come out as XCB_WINDOW_NONE, so
    // callers cannot tell them apart.
    xcb_window_t activeWindow() {
        auto w = host::propertyWord(x(), x().root(), x().atoms()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        return w.value_or(XCB_WINDOW_NONE);
    }
    // The focus the X server itself holds, as against activeWindow(), which is what the window
    // manager announces. The two are set by separate requests, so tests check both. No reply
    // counts as no focus.
    xcb_window_t inputFocus() {
        auto r = host::XReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(x().raw(), xcb_get_input_focus(x().raw()), nullptr));
        return r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
    }
    host::WindowRecord record(xcb_window_t w) { return host::readWindow(x(), w, host::readAll); }
    bool hasState(xcb_window_t w, xcb_atom_t state) { return record(w).hasState(state); }
    // Topmost first, among the given windows.
    std::vector<xcb_window_t> frontToBack(std::vector<xcb_window_t> among) {
        std::vector<xcb_window_t> order;
        // X lists children bottom to top, so the walk runs backwards. Children {first, other,
        // second} asked among {first, second} give {second, first}; windows not asked about are
        // skipped.
        auto children = host::rootChildren(x());
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (std::find(among.begin(), among.end(), *it) != among.end()) order.push_back(*it);
        return order;
    }

    std::unique_ptr<WindowServer> server;
};

// One window has to carry the whole claim: the root names it, it names itself, and it owns the
// window manager selection.
TEST_F(WindowServerTest, TakesTheScreenAndPublishesTheSupportingCheck) {
    startGranted();
    const host::Atoms& a = x().atoms();
    auto check = host::propertyWord(x(), x().root(), a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
    ASSERT_TRUE(check.has_value());
    // The check window must point to itself. That is how a client tells a live window manager from
    // a root property left behind with an id that is gone or reused.
    EXPECT_EQ(host::propertyWord(x(), *check, a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW), check);
    EXPECT_EQ(host::propertyText(x(), *check, a._NET_WM_NAME), "Varandel");
    auto owner = host::XReply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner_reply(x().raw(), xcb_get_selection_owner(x().raw(), a.wmSelection), nullptr));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->owner, *check);
    // The order of the supported atoms does not matter here, and further ones may be present; the
    // loop only asks that these are among them.
    auto supported = host::propertyWords(x(), x().root(), a._NET_SUPPORTED, XCB_ATOM_ATOM);
    for (xcb_atom_t needed :
         {a._NET_CLIENT_LIST, a._NET_CLIENT_LIST_STACKING, a._NET_ACTIVE_WINDOW, a._NET_WORKAREA,
          a._NET_WM_STATE_FULLSCREEN, a._NET_WM_STATE_HIDDEN, a._NET_WM_MOVERESIZE})
        EXPECT_NE(std::find(supported.begin(), supported.end(), needed), supported.end())
            << host::atomName(x().raw(), needed);

    // Leaving gives everything back.
    server->stop();
    EXPECT_FALSE(
        host::propertyWord(x(), x().root(), a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW).has_value());
    EXPECT_TRUE(rootList(a._NET_CLIENT_LIST).empty());
}

// Three windows cover an ordinary one, a dialog and one that asks to start iconic. The iconic one
// is managed and listed like the others, though it is not on screen.
TEST_F(WindowServerTest, MapsWindowsAsTheyAskAndKeepsTheLists) {
    startGranted();
    auto app = client();
    xcb_window_t first = app->open("first", "x=20 y=30 w=300 h=200");
    xcb_window_t second = app->open("second", "x=400 y=100 w=250 h=180 type=dialog");
    xcb_window_t hidden = app->open("hidden", "iconic=1");
    const host::Atoms& a = x().atoms();
    // The two lists are separate properties, so a reader can find one updated before the other;
    // both must be complete before anything is compared.
    ASSERT_TRUE(watcher().waitUntil([&] {
        return rootList(a._NET_CLIENT_LIST).size() == 3 && rootList(a._NET_CLIENT_LIST_STACKING).size() == 3;
    }));

    // The client list keeps the order in which the windows were mapped, whatever the stacking, and
    // so the order here is exact.
    EXPECT_EQ(rootList(a._NET_CLIENT_LIST), (std::vector<xcb_window_t>{first, second, hidden}));
    struct Case {
        xcb_window_t window;
        WmState state;
        bool viewable;
        Rect frame;
    };
    for (const Case& c : {Case{first, WmState::normal, true, Rect(20, 30, 300, 200)},
                          Case{second, WmState::normal, true, Rect(400, 100, 250, 180)},
                          Case{hidden, WmState::iconic, false, Rect(10, 10, 200, 150)}}) {
        host::WindowRecord r = record(c.window);
        EXPECT_EQ(r.wmState, c.state) << c.window;
        EXPECT_EQ(r.viewable(), c.viewable) << c.window;
        EXPECT_EQ(r.frame, c.frame) << c.window;
        // The hidden state must agree with what is on screen: set for the iconic window, absent
        // for the two that are shown.
        EXPECT_EQ(r.hasState(a._NET_WM_STATE_HIDDEN), !c.viewable) << c.window;
    }
    // The stacking list runs bottom to top as the server stacks them; the newest window on screen
    // has the focus.
    auto topFirst = frontToBack({first, second, hidden});
    EXPECT_EQ(rootList(a._NET_CLIENT_LIST_STACKING),
              std::vector<xcb_window_t>(topFirst.rbegin(), topFirst.rend()));
    // The iconic window is left out here: the test does not fix where it stands in the stack, only
    // that the stacking list agrees with the X server.
    EXPECT_EQ(frontToBack({first, second}), (std::vector<xcb_window_t>{second, first}));
    EXPECT_EQ(activeWindow(), second);
    EXPECT_EQ(inputFocus(), second);
}

// Each command changes one half of the frame. The wait ends only when both are in place, so a
// resize that put the position back, or the reverse, would fail.
TEST_F(WindowServerTest, GrantsClientsTheirOwnConfigureRequests) {
    startGranted();
    auto app = client();
    xcb_window_t w = app->open("w", "x=10 y=10 w=200 h=100");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(w).viewable(); }));
    app->command("move w 321 123");
    app->command("resize w 444 222");
    EXPECT_TRUE(watcher().waitUntil([&] { return geometryOf(x(), w) == Rect(321, 123, 444, 222); }))
        << geometryOf(x(), w).x() << "," << geometryOf(x(), w).y();
}

TEST_F(WindowServerTest, IconifiesOnRequestAndRestoresOnActivation) {
    startGranted();
    auto app = client();
    xcb_window_t below = app->open("below");
    xcb_window_t top = app->open("top", "x=300");
    const host::Atoms& a = x().atoms();
    // Waiting for the newest window to be active settles the focus before it is iconified;
    // otherwise the later change to the window below could be mistaken for the focus still on its
    // way.
    ASSERT_TRUE(watcher().waitUntil([&] { return activeWindow() == top; }));

    app->command("iconify top");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(top).wmState == WmState::iconic; }));
    // WM_STATE and the unmapping are polled for one after the other, as a reader may see the first
    // done and the second not yet.
    EXPECT_TRUE(watcher().waitUntil([&] { return !record(top).viewable(); }));
    EXPECT_TRUE(hasState(top, a._NET_WM_STATE_HIDDEN));
    // Focus passes to the window left on screen.
    EXPECT_TRUE(watcher().waitUntil([&] { return activeWindow() == below && inputFocus() == below; }));
    // Iconic windows stay managed.
    EXPECT_EQ(rootList(a._NET_CLIENT_LIST).size(), 2u);

    // Activation alone must undo the iconic state: the window is mapped again, its hidden state
    // goes and it takes the focus back from the window below.
    app->command("activate top");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(top).viewable(); }));
    EXPECT_EQ(record(top).wmState, WmState::normal);
    EXPECT_FALSE(hasState(top, a._NET_WM_STATE_HIDDEN));
    EXPECT_TRUE(watcher().waitUntil([&] { return activeWindow() == top && inputFocus() == top; }));
}

TEST_F(WindowServerTest, FullScreenFillsTheWindowsMonitorAndComesBack) {
    // Splits the 1280 by 800 screen into two halves before the window server starts, so that
    // filling the monitor and filling the screen give different frames.
    ASSERT_TRUE(desktoptest::setMonitors(
        x(), {{"LEFT", Rect(0, 0, 640, 800), true}, {"RIGHT", Rect(640, 0, 640, 800)}}));
    startGranted();
    auto app = client();
    const host::Atoms& a = x().atoms();
    struct Case {
        std::string name;
        std::string options;
        Rect before;
        Rect full;
    };
    // Each window lies wholly within one half: the left one spans x 50 to 350, the right one 700
    // to 1000. Going full screen must therefore give x 0 or x 640, each 640 wide.
    for (const Case& c :
         {Case{"left", "x=50 y=60 w=300 h=200", Rect(50, 60, 300, 200), Rect(0, 0, 640, 800)},
          Case{"right", "x=700 y=60 w=300 h=200", Rect(700, 60, 300, 200), Rect(640, 0, 640, 800)}}) {
        xcb_window_t w = app->open(c.name, c.options);
        ASSERT_TRUE(watcher().waitUntil([&] { return record(w).viewable(); }));
        app->command("fullscreen " + c.name + " on");
        EXPECT_TRUE(watcher().waitUntil([&] { return geometryOf(x(), w) == c.full; })) << c.name;
        EXPECT_TRUE(hasState(w, a._NET_WM_STATE_FULLSCREEN)) << c.name;
        app->command("fullscreen " + c.name + " off");
        // The frame from before must come back exactly, so it has to be kept while the window is
        // full screen.
        EXPECT_TRUE(watcher().waitUntil([&] { return geometryOf(x(), w) == c.before; })) << c.name;
        EXPECT_FALSE(hasState(w, a._NET_WM_STATE_FULLSCREEN)) << c.name;
    }
}

TEST_F(WindowServerTest, AWindowAskingFullScreenBeforeItMapsStartsFullScreen) {
    startGranted();
    auto app = client();
    // The state is on the window before it is mapped, so the window server gets no request to go
    // full screen. The frame the client asked for must still be remembered, as turning full screen
    // off returns to 50, 60 at 300 by 200.
    xcb_window_t w = app->open("w", "x=50 y=60 w=300 h=200 states=fullscreen");
    EXPECT_TRUE(watcher().waitUntil([&] { return geometryOf(x(), w) == Rect(0, 0, 1280, 800); }));
    app->command("fullscreen w off");
    EXPECT_TRUE(watcher().waitUntil([&] { return geometryOf(x(), w) == Rect(50, 60, 300, 200); }));
}

TEST_F(WindowServerTest, AClickFocusesAndRaisesAndStillReachesTheWindow) {
    startGranted();
    auto app = client();
    xcb_window_t back = app->open("back", "x=0 y=0 w=400 h=300");
    xcb_window_t front = app->open("front", "x=200 y=100 w=400 h=300");
    ASSERT_TRUE(watcher().waitUntil([&] { return activeWindow() == front; }));
    EXPECT_EQ(frontToBack({back, front}), (std::vector<xcb_window_t>{front, back}));

    FakeInput input(x());
    input.moveTo(50, 50); // only the back window is there
    input.press(1);
    input.release(1);
    // Active window, input focus and stacking list must hold at the same moment, since each is
    // updated on its own. The top of the stack is the last entry of the list.
    EXPECT_TRUE(watcher().waitUntil([&] {
        auto stacking = rootList(x().atoms()._NET_CLIENT_LIST_STACKING);
        return activeWindow() == back && inputFocus() == back && !stacking.empty() && stacking.back() == back;
    }));
    EXPECT_EQ(frontToBack({back, front}), (std::vector<xcb_window_t>{back, front}));
    // The click was replayed to the app, not swallowed.
    EXPECT_TRUE(watcher().waitUntil([&] { return app->command("clicks back") == "1"; }));
}

// The cases run on one window, each starting from the frame the last one left, so their order
// matters.
TEST_F(WindowServerTest, SuperDragMovesAndSuperRightDragResizes) {
    startGranted();
    auto app = client();
    xcb_window_t w = app->open("w", "x=100 y=100 w=300 h=200 min=120x80");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(w).viewable(); }));
    FakeInput input(x());
    // In the second case the window is at 150, 140 with size 300 by 200 and centre 300, 240, so a
    // press at 400, 300 takes the bottom-right quarter. In the third it reaches to 510, 370. The
    // drag by +440, +350 would leave less than nothing, so the minimum of 120 by 80 holds; the
    // bottom-right corner stays put, giving 510 - 120 = 390 and 370 - 80 = 290.
    struct Case {
        int button;
        host::Point from, to;
        Rect expected;
    };
    // Move by (+50, +40); then resize from the bottom-right quarter by (+60, +30); then shrink
    // from the top-left quarter past the minimum size, which holds.
    for (const Case& c : {Case{1, {150, 150}, {200, 190}, Rect(150, 140, 300, 200)},
                          Case{3, {400, 300}, {460, 330}, Rect(150, 140, 360, 230)},
                          Case{3, {160, 150}, {600, 500}, Rect(390, 290, 120, 80)}}) {
        // Super is down before the button is pressed and stays down until the drag has ended,
        // since it is what sets the drag apart from a plain click.
        input.keyDown(superL);
        input.drag(c.button, c.from, c.to);
        input.keyUp(superL);
        EXPECT_TRUE(watcher().waitUntil([&] { return geometryOf(x(), w) == c.expected; }))
            << "button " << c.button << ": " << geometryOf(x(), w).x() << "," << geometryOf(x(), w).y() << " "
            << geometryOf(x(), w).width() << "x" << geometryOf(x(), w).height();
    }
}

// Here the app sees the press first and then asks the window manager to take over the drag, as
// apps that draw their own title bar do.
TEST_F(WindowServerTest, MoveResizeRequestsFromClientDecoratedAppsDriveTheWindow) {
    startGranted();
    auto app = client();
    xcb_window_t w = app->open("w", "x=100 y=100 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(w).viewable(); }));
    FakeInput input(x());
    struct Case {
        int direction;
        host::Point from, to;
        Rect expected;
    };
    // The app's click count runs on over the cases, so the expected count has to grow with them.
    int clicks = 0;
    // The move by +60, +40 takes the window to 160, 140. It then ends at 460, 340, so the press at
    // 455, 335 is just inside its bottom-right corner, and +30, +20 makes it 330 by 220.
    for (const Case& c : {Case{8, {200, 110}, {260, 150}, Rect(160, 140, 300, 200)},    // move
                          Case{4, {455, 335}, {485, 355}, Rect(160, 140, 330, 220)}}) { // bottom-right corner
        input.moveTo(static_cast<int>(c.from.x), static_cast<int>(c.from.y));
        input.press(1);
        // As an app does, ask only once the press has reached the window.
        ++clicks;
        ASSERT_TRUE(watcher().waitUntil([&] { return app->command("clicks w") == std::to_string(clicks); }));
        app->command("moveresize w " + std::to_string(c.direction));
        // The pointer must not move before the drag has begun, or part of the way could be lost
        // and the final frame would be off.
        ASSERT_TRUE(watcher().waitUntil([&] { return server->isDragging(); })) << "direction " << c.direction;
        input.moveTo(static_cast<int>(c.to.x), static_cast<int>(c.to.y));
        input.release(1);
        // The next press must find the pointer free again.
        EXPECT_TRUE(watcher().waitUntil([&] { return !server->isDragging(); }));
        EXPECT_TRUE(watcher().waitUntil([&] { return geometryOf(x(), w) == c.expected; }))
            << "direction " << c.direction << ": " << geometryOf(x(), w).x() << "," << geometryOf(x(), w).y()
            << " " << geometryOf(x(), w).width() << "x" << geometryOf(x(), w).height();
    }
}

// Takes windows away in three ways, by unmapping, by destroying and by the client quitting, and
// follows the client list and the focus after each.
TEST_F(WindowServerTest, WithdrawnAndDestroyedWindowsLeaveTheListsAndFocusMovesOn) {
    startGranted();
    auto app = client();
    xcb_window_t a1 = app->open("a1");
    xcb_window_t a2 = app->open("a2");
    xcb_window_t a3 = app->open("a3");
    const host::Atoms& a = x().atoms();
    ASSERT_TRUE(watcher().waitUntil([&] { return activeWindow() == a3; }));

    app->command("unmap a3");
    EXPECT_TRUE(watcher().waitUntil([&] {
        return rootList(a._NET_CLIENT_LIST) == std::vector<xcb_window_t>{a1, a2};
    }));
    // A withdrawn window has no WM_STATE at all, which is different from an iconic one, whose
    // state stays set.
    EXPECT_FALSE(record(a3).wmState.has_value());
    EXPECT_TRUE(watcher().waitUntil([&] { return activeWindow() == a2; }));

    app->command("destroy a2");
    EXPECT_TRUE(
        watcher().waitUntil([&] { return rootList(a._NET_CLIENT_LIST) == std::vector<xcb_window_t>{a1}; }));
    EXPECT_TRUE(watcher().waitUntil([&] { return activeWindow() == a1; }));

    // Mapped again, a withdrawn window is managed afresh.
    app->command("map a3");
    // The window comes back at the end of the list, not at its old place: it counts as newly
    // mapped.
    EXPECT_TRUE(watcher().waitUntil([&] {
        return rootList(a._NET_CLIENT_LIST) == std::vector<xcb_window_t>{a1, a3};
    }));

    // A client that quits takes its windows along.
    app->quit();
    EXPECT_TRUE(watcher().waitUntil([&] { return rootList(a._NET_CLIENT_LIST).empty(); }));
    EXPECT_EQ(activeWindow(), XCB_WINDOW_NONE);
}

TEST_F(WindowServerTest, WorkareaLeavesOutDockStruts) {
    startGranted();
    auto app = client();
    // The property reads x, y, width, height, while a strut reads left, right, top, bottom. A top
    // strut of 30 gives 0, 30, 1280, 770; adding 40 on the left gives 40, 30, 1240, 770.
    auto workarea = [&] {
        return host::propertyWords(x(), x().root(), x().atoms()._NET_WORKAREA, XCB_ATOM_CARDINAL);
    };
    ASSERT_TRUE(watcher().waitUntil([&] {
        return workarea() == std::vector<std::uint32_t>{0, 0, 1280, 800};
    }));
    app->open("dock", "type=dock x=0 y=0 w=1280 h=30 strut=0,0,30,0");
    EXPECT_TRUE(watcher().waitUntil([&] {
        return workarea() == std::vector<std::uint32_t>{0, 30, 1280, 770};
    }));
    // Changing the strut of a dock that is already mapped must be noticed too, not just the dock
    // coming and going.
    app->command("strut dock 40 0 30 0");
    EXPECT_TRUE(watcher().waitUntil([&] {
        return workarea() == std::vector<std::uint32_t>{40, 30, 1240, 770};
    }));
    app->command("destroy dock");
    EXPECT_TRUE(watcher().waitUntil([&] {
        return workarea() == std::vector<std::uint32_t>{0, 0, 1280, 800};
    }));
}

TEST_F(WindowServerTest, AnotherWindowManagerMeansNoControlUntilItLeaves) {
    auto other = client();
    ASSERT_EQ(other->command("become-wm"), "");
    ASSERT_TRUE(server->start());
    // A second attempt shows that the first was refused and that the window server keeps trying,
    // so the checks below do not merely run before it has tried.
    ASSERT_TRUE(watcher().waitUntil([&] { return server->attempts() >= 2; }));
    EXPECT_FALSE(server->isGranted());
    EXPECT_FALSE(host::propertyWord(x(), x().root(), x().atoms()._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW)
                     .has_value());
    // Requests still work through the other window manager meanwhile.
    auto app = client();
    xcb_window_t w = app->open("w", "x=5 y=6 w=100 h=100");
    EXPECT_TRUE(watcher().waitUntil([&] { return record(w).viewable(); }));
    EXPECT_FALSE(record(w).wmState.has_value()); // not ours to manage

    // Nothing tells the window server to start again here; it has to gain control by itself once
    // the other window manager has let go.
    other->command("release-wm");
    ASSERT_TRUE(server->waitUntilGranted(true, 10.0));
    // What was already on screen is taken over.
    EXPECT_TRUE(watcher().waitUntil([&] {
        return record(w).wmState == WmState::normal &&
               rootList(x().atoms()._NET_CLIENT_LIST) == std::vector<xcb_window_t>{w};
    }));
}

// A batch may name one window several times and may hold entries that fail. Entries are applied in
// order, and a failed one neither stops the rest nor undoes what came before.
TEST_F(WindowServerTest, BatchFrameWritesAnswerPerWindow) {
    startGranted();
    auto app = client();
    xcb_window_t w1 = app->open("w1");
    xcb_window_t w2 = app->open("w2");
    xcb_window_t gone = app->open("gone");
    app->command("destroy gone");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(w2).viewable() && !record(gone).exists; }));
    using host::FrameChange;
    // The first window ends at 100, 110 from its first entry and 1 by 50 from its last, as 0.2 is
    // raised to one pixel. The second keeps its size of 200 by 150 and its place at -50, 20,
    // because X positions are 16-bit signed and 1e9 is turned down.
    std::vector<FrameChange> changes = {
        {w1, host::Point{100, 110}, host::Size{300, 310}},
        {w2, host::Point{-50, 20}, std::nullopt},      // position only
        {gone, host::Point{1, 1}, host::Size{10, 10}}, // no such window
        {w2, host::Point{1e9, 0}, std::nullopt},       // does not fit in X coordinates
        {w1, std::nullopt, host::Size{0.2, 50}},       // below one pixel: one pixel
    };
    // One answer for each entry in the order given, not one for each window: the second window
    // gets both true and false.
    EXPECT_EQ(server->setFrames(changes), (std::vector<bool>{true, true, false, false, true}));
    // Read right away on another connection: the writes are already applied.
    EXPECT_EQ(geometryOf(x(), w1), Rect(100, 110, 1, 50));
    EXPECT_EQ(geometryOf(x(), w2), Rect(-50, 20, 200, 150));
}

TEST_F(WindowServerTest, FocusAnswersFalseForWindowsThatCannotTakeIt) {
    startGranted();
    auto app = client();
    xcb_window_t normal = app->open("normal");
    xcb_window_t other = app->open("other");
    xcb_window_t iconic = app->open("iconic", "iconic=1");
    xcb_window_t noInput = app->open("noinput", "input=0");
    xcb_window_t overlay = app->open("overlay", "override=1");
    xcb_window_t gone = app->open("gone");
    app->command("destroy gone");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(overlay).viewable() && !record(gone).exists; }));
    struct Case {
        xcb_window_t window;
        bool focusable;
    };
    for (const Case& c : {Case{normal, true}, Case{other, true}, Case{iconic, false}, Case{noInput, false},
                          Case{overlay, false}, Case{gone, false}}) {
        // Read anew for each case, since the focusable ones change it. By the time the iconic
        // window is tried it is the second ordinary window, and a refused focus must leave it
        // there.
        xcb_window_t before = activeWindow();
        EXPECT_EQ(server->focus(c.window), c.focusable) << c.window;
        EXPECT_EQ(activeWindow(), c.focusable ? c.window : before) << c.window;
        if (c.focusable) {
            EXPECT_EQ(inputFocus(), c.window);
        }
    }
    // Taking focus through WM_TAKE_FOCUS only: the app focuses itself on the message.
    xcb_window_t polite = app->open("polite", "input=0 takefocus=1");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(polite).viewable(); }));
    // Puts the focus elsewhere first, so that the change seen afterwards comes from the call and
    // not from the new window having been focused as it mapped.
    EXPECT_TRUE(server->focus(normal));
    EXPECT_TRUE(server->focus(polite));
    // Polled for, because the answer true comes before the app has acted on the message and set
    // the input focus itself.
    EXPECT_TRUE(watcher().waitUntil([&] { return inputFocus() == polite && activeWindow() == polite; }));
}

TEST_F(WindowServerTest, StoppingBringsIconicWindowsBack) {
    startGranted();
    auto app = client();
    xcb_window_t w = app->open("w");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(w).viewable(); }));
    ASSERT_TRUE(server->setIconic(w, true));
    // Checked without waiting: the window is already off the screen when setIconic returns.
    EXPECT_FALSE(record(w).viewable());
    // Without a window manager nobody would answer a request to restore an iconic window, so
    // stopping has to map it again and set its state back to normal.
    server->stop();
    EXPECT_TRUE(watcher().waitUntil([&] { return record(w).viewable(); }));
    EXPECT_EQ(record(w).wmState, WmState::normal);
}

using WindowServerWaking = WindowServerTest;

// An event that xcb reads in while the window server waits for a reply, after the server last
// looked at its events, is handled then: it is no longer on the socket to wake the server, and
// nothing else may come that would.
TEST_F(WindowServerWaking, AnEventReadInWithAReplyIsHandledWithoutAnotherComing) {
    startGranted();
    // Shared with the window server's thread; the guard below takes the handler away however the
    // test ends.
    struct Shared {
        // Guards what was heard, the sent flag and the thread name, which the callbacks write and
        // the test reads. The connection and the id are set before any callback is handed over and
        // need no lock.
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<host::SyncRequest> heard;
        bool sent = false;
        std::string thread;
        std::shared_ptr<host::XConnection> other;
        xcb_window_t gone = XCB_WINDOW_NONE;
    };
    // Held by the callbacks as well as the test, so a callback that runs after an early return
    // still finds its data alive.
    auto shared = std::make_shared<Shared>();
    shared->other = host::XConnection::open(display());
    ASSERT_TRUE(shared->other);
    // Reserves an id without creating a window, so asking about it gets an error from the X
    // server.
    shared->gone = xcb_generate_id(shared->other->raw()); // an id no window has
    server->setSyncHandler([shared](const host::SyncRequest& request) {
        std::lock_guard lock(shared->mutex);
        shared->heard.push_back(request);
        shared->changed.notify_all();
    });
    // Declared after the shared data and before the lock, so on leaving the test the lock is
    // released first, and the handler is then taken away with the mutex free.
    struct Unset {
        WindowServer* server;
        ~Unset() { server->setSyncHandler(nullptr); }
    } unset{server.get()};
    const xcb_window_t target = server->syncWindow();
    ASSERT_NE(target, XCB_WINDOW_NONE);

    // The window server's catch-up is done once it has handled its events, on its own thread.
    // Right then a request is sent to it, and the server has sent it on before the window server
    // asks about a window that is gone, whose answer comes behind it.
    WindowServer* windowServer = server.get();
    host::EventReaders::catchUpAll([shared, windowServer, target] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        xcb_connection_t* c = shared->other->raw();
        xcb_client_message_event_t event;
        // Clears the fields that are not filled in below, as the whole event is sent as raw bytes.
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = target;
        event.type = shared->other->atoms()._VARANDEL_SYNC;
        event.data.data32[0] = shared->gone;
        event.data.data32[1] = 7;
        // The check waits until the X server has dealt with the send, so the event is on its way
        // to the window server before the next question is asked. With no event mask it goes to
        // the client that created the target window. The result is null or an error to be freed,
        // and free takes either.
        std::free(xcb_request_check(
            c, xcb_send_event_checked(c, 0, target, 0, reinterpret_cast<const char*>(&event))));
        // Asking about the missing window makes this thread wait for an answer, and while it waits
        // xcb reads in the event sent just before. That is the situation under test.
        windowServer->close(shared->gone);
        // Locked only after the call above, since the sync handler takes the same mutex and
        // holding it across that call could block the handler.
        std::lock_guard lock(shared->mutex);
        shared->thread = name;
        shared->sent = true;
        shared->changed.notify_all();
    });

    std::unique_lock lock(shared->mutex);
    ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(30), [&] { return shared->sent; }))
        << "the window server never caught up";
    // The situation arises only if the callback ran on the window server's own thread; on another
    // one the test would pass without showing anything.
    ASSERT_EQ(shared->thread, "varandel.wm") << "the request went out on another thread";
    EXPECT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(30), [&] {
        return !shared->heard.empty();
    })) << "the request waits for some other event to wake the window server";
    // Compares the whole list, so the request must be heard exactly once, with the window id and
    // the value 7 from the first two data words. The lock is still held here.
    EXPECT_EQ(shared->heard, (std::vector<host::SyncRequest>{{shared->gone, 7}}));
}

} // namespace
} // namespace window_server_tests
