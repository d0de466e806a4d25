// Where the window server puts windows as they map: transient windows over their parents, the
// desktop window below and docks above everything, new windows held until their first frame,
// and the one desktop it publishes for pagers.

#include "Host/Desktop/WindowRecord.h"
#include "Host/Desktop/WindowServer.h"
#include "Host/Desktop/support/DesktopTest.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace window_server_placement_tests {

using desktoptest::DesktopTest;
using desktoptest::geometryOf;
using host::Rect;
using host::WindowServer;
using host::WmState;

namespace {

class PlacementTest : public DesktopTest {
  protected:
    void TearDown() override {
        server.reset();
        DesktopTest::TearDown();
    }

    void startGranted(double holdLimit = 0.1, std::shared_ptr<host::FreshRecords> fresh = nullptr) {
        host::WindowServerOptions options;
        options.displayName = display();
        options.retryInterval = 0.05;
        options.holdLimit = holdLimit;
        server = std::make_unique<WindowServer>(options);
        if (fresh) server->shareFreshRecords(fresh);
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(server->waitUntilGranted(true, 10.0));
    }
    host::WindowRecord record(xcb_window_t w) { return host::readWindow(x(), w, host::readAll); }
    bool onScreen(xcb_window_t w) { return record(w).viewable(); }
    std::optional<std::uint32_t> rootWord(xcb_atom_t property) {
        return host::propertyWord(x(), x().root(), property, XCB_ATOM_CARDINAL);
    }
    xcb_window_t inputFocus() {
        auto r = host::XReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(x().raw(), xcb_get_input_focus(x().raw()), nullptr));
        return r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
    }
    // Topmost first, among the given windows.
    std::vector<xcb_window_t> frontToBack(const std::vector<xcb_window_t>& among) {
        std::vector<xcb_window_t> order;
        auto children = host::rootChildren(x());
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (std::find(among.begin(), among.end(), *it) != among.end()) order.push_back(*it);
        return order;
    }

    std::unique_ptr<WindowServer> server;
};

using TransientPlacement = PlacementTest;
using WindowServerLayers = PlacementTest;
using WindowServerHolding = PlacementTest;
using EwmhDesktops = PlacementTest;

// A transient window opens centred over its parent, kept inside the visible frame (the 1280 × 800
// screen less a dock's 30-pixel strut at the top where there is one).
TEST_F(TransientPlacement, OpensCentredOverItsParentInsideTheVisibleFrame) {
    struct Case {
        const char* parent;
        const char* dialog;
        bool dock;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {"x=100 y=100 w=600 h=400", "w=200 h=100", false, Rect(300, 250, 200, 100)},
        // The parent partly off the screen's bottom right: pulled in to the edges.
        {"x=1100 y=600 w=600 h=400", "w=200 h=100", false, Rect(1080, 700, 200, 100)},
        // Over a small parent at the top left, under a dock: not over the dock, not off screen.
        {"x=0 y=30 w=200 h=100", "w=300 h=200", true, Rect(0, 30, 300, 200)},
        // Its type alone does not make it transient-for anything: a dialog naming no parent stays put.
    };
    startGranted();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent);
        auto app = client();
        const std::string tag = std::to_string(n++);
        if (c.dock) app->open("dock" + tag, "type=dock x=0 y=0 w=1280 h=30 strut=0,0,30,0");
        const xcb_window_t parent = app->open("parent" + tag, c.parent);
        ASSERT_TRUE(watcher().waitUntil([&] { return onScreen(parent); }));
        const xcb_window_t dialog =
            app->open("dialog" + tag, std::string(c.dialog) + " x=5 y=5 type=dialog transient=parent" + tag);
        ASSERT_TRUE(watcher().waitUntil([&] { return onScreen(dialog); }));
        EXPECT_EQ(geometryOf(x(), dialog), c.expected);
    }
}

TEST_F(TransientPlacement, AWindowNamingNoParentStaysWhereItAsked) {
    startGranted();
    auto app = client();
    const xcb_window_t dialog = app->open("dialog", "type=dialog x=40 y=50 w=200 h=100");
    ASSERT_TRUE(watcher().waitUntil([&] { return onScreen(dialog); }));
    EXPECT_EQ(geometryOf(x(), dialog), Rect(40, 50, 200, 100));
}

// The desktop window stays below every other window and docks above, however windows come and go
// and whatever is raised.
TEST_F(WindowServerLayers, DesktopStaysBelowAndDocksAbove) {
    startGranted();
    auto app = client();
    const xcb_window_t dock = app->open("dock", "type=dock x=0 y=0 w=1280 h=30 strut=0,0,30,0");
    const xcb_window_t background = app->open("background", "type=desktop x=0 y=0 w=1280 h=800");
    const xcb_window_t a = app->open("a", "x=100 y=100 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return onScreen(a) && onScreen(dock) && onScreen(background); }));
    EXPECT_EQ(frontToBack({dock, background, a}), (std::vector<xcb_window_t>{dock, a, background}));

    EXPECT_TRUE(server->raise(background));
    EXPECT_TRUE(server->focus(a));
    const xcb_window_t b = app->open("b", "x=200 y=200 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return onScreen(b); }));
    EXPECT_EQ(frontToBack({dock, background, a, b}), (std::vector<xcb_window_t>{dock, b, a, background}));
}

// While new windows are held: an ordinary window is taken on and made active but not mapped; a
// size written for it waits for the position; the position brings both in one configure request
// and maps it with the input focus; a write that changes nothing sends nothing.
TEST_F(WindowServerHolding, AHeldWindowMapsAtItsFirstFrameWithOneConfigure) {
    startGranted(30.0);
    server->holdNewWindows(true);
    // A connection of our own counts the configure notifications the window gets.
    auto counter = host::XConnection::open(display());
    ASSERT_TRUE(counter);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(counter->raw(), counter->root(), XCB_CW_EVENT_MASK, &mask);
    counter->sync();

    auto app = client();
    const xcb_window_t w = app->open("w", "x=10 y=10 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(w).wmState == WmState::normal; }));
    EXPECT_FALSE(onScreen(w));
    EXPECT_EQ(host::propertyWord(x(), x().root(), x().atoms()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW), w)
        << "the focus is decided as it asks to be mapped";

    using host::FrameChange;
    EXPECT_EQ(server->setFrames({FrameChange{w, std::nullopt, host::Size{500, 400}}}),
              std::vector<bool>{true});
    EXPECT_EQ(geometryOf(x(), w), Rect(10, 10, 300, 200)) << "the size waits for the position";
    EXPECT_FALSE(onScreen(w));
    EXPECT_EQ(server->setFrames({FrameChange{w, host::Point{100, 50}, std::nullopt}}),
              std::vector<bool>{true});
    EXPECT_EQ(geometryOf(x(), w), Rect(100, 50, 500, 400));
    EXPECT_TRUE(onScreen(w));
    EXPECT_EQ(inputFocus(), w);
    EXPECT_EQ(server->setFrames({FrameChange{w, std::nullopt, host::Size{500, 400}}}),
              std::vector<bool>{true});
    EXPECT_EQ(server->setFrames({FrameChange{w, host::Point{100, 50}, host::Size{500, 400}}}),
              std::vector<bool>{true});

    counter->sync();
    int configures = 0;
    while (xcb_generic_event_t* e = xcb_poll_for_event(counter->raw())) {
        if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
            reinterpret_cast<xcb_configure_notify_event_t*>(e)->window == w)
            ++configures;
        std::free(e);
    }
    EXPECT_EQ(configures, 1)
        << "size and position in one request, and nothing for writes that change nothing";
}

TEST_F(WindowServerHolding, OnlyOrdinaryWindowsAreHeldAndNoneForEver) {
    startGranted(30.0);
    server->holdNewWindows(true);
    auto app = client();
    const xcb_window_t held = app->open("held", "x=10 y=10 w=300 h=200");
    const xcb_window_t dialog = app->open("dialog", "type=dialog x=50 y=50 w=200 h=100");
    const xcb_window_t transient = app->open("transient", "x=60 y=60 w=200 h=100 transient=held");
    const xcb_window_t modal = app->open("modal", "x=70 y=70 w=200 h=100 states=modal");
    for (xcb_window_t shown : {dialog, modal})
        EXPECT_TRUE(watcher().waitUntil([&] { return onScreen(shown); })) << shown;
    EXPECT_FALSE(onScreen(held));
    EXPECT_EQ(record(held).wmState, WmState::normal);
    // A window that belongs to a held one is not placed on its own, but it is shown with it, over
    // where its parent comes to stand, not before.
    EXPECT_FALSE(onScreen(transient));
    // When no one will place windows any more, nothing stays held.
    server->holdNewWindows(false);
    EXPECT_TRUE(watcher().waitUntil([&] { return onScreen(held) && onScreen(transient); }));
}

TEST_F(WindowServerHolding, AHeldWindowNotPlacedInTimeIsMappedAnyway) {
    startGranted(0.1);
    server->holdNewWindows(true);
    auto app = client();
    const xcb_window_t w = app->open("w", "x=10 y=10 w=300 h=200");
    // The map and the focus after it are two requests: the server may answer us in between.
    EXPECT_TRUE(watcher().waitUntil([&] { return onScreen(w) && inputFocus() == w; }));
    EXPECT_EQ(geometryOf(x(), w), Rect(10, 10, 300, 200));
}

// A held window's first frame sent ahead maps it there with the focus, once; nothing is sent for
// a window not held or a change without a position.
TEST_F(WindowServerHolding, AHeldWindowIsPlacedAheadOnce) {
    startGranted(30.0);
    server->holdNewWindows(true);
    auto app = client();
    const xcb_window_t w = app->open("w", "x=10 y=10 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return record(w).wmState == WmState::normal; }));
    using host::FrameChange;
    EXPECT_FALSE(server->placeHeld(FrameChange{w, std::nullopt, host::Size{500, 400}}));
    EXPECT_TRUE(server->placeHeld(FrameChange{w, host::Point{100, 50}, host::Size{500, 400}}));
    EXPECT_FALSE(server->placeHeld(FrameChange{w, host::Point{700, 50}, std::nullopt})) << "sent already";
    ASSERT_TRUE(watcher().waitUntil([&] { return onScreen(w) && inputFocus() == w; }));
    EXPECT_EQ(geometryOf(x(), w), Rect(100, 50, 500, 400));
    EXPECT_FALSE(server->placeHeld(FrameChange{w, host::Point{200, 50}, std::nullopt})) << "not held any more";
    EXPECT_EQ(geometryOf(x(), w), Rect(100, 50, 500, 400));
}

// What the window server read of a held window is handed out, as it stands with its WM_STATE and
// desktop written, with the client list and the root's desktops; it goes once the client changes
// the window, and once the window is placed.
TEST_F(WindowServerHolding, AHeldWindowsRecordIsHandedOutUntilItIsChangedOrPlaced) {
    auto fresh = std::make_shared<host::FreshRecords>();
    startGranted(30.0, fresh);
    // The windows the server tells of, on its own thread: shared with the handler, which the guard
    // takes away however the test ends.
    struct Told {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<xcb_window_t> windows;
    };
    auto told = std::make_shared<Told>();
    server->setTakenOnHandler([told](xcb_window_t w) {
        std::lock_guard lock(told->mutex);
        told->windows.push_back(w);
        told->changed.notify_all();
    });
    struct Unset {
        host::WindowServer* server;
        ~Unset() { server->setTakenOnHandler(nullptr); }
    } unset{server.get()};
    server->holdNewWindows(true);
    auto app = client();
    const xcb_window_t first = app->open("first", "x=10 y=10 w=300 h=200 pid=4100");
    // Telling is the last the server does with a window it takes on, after keeping its record.
    {
        std::unique_lock lock(told->mutex);
        ASSERT_TRUE(told->changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return !told->windows.empty();
        })) << "the window server never told of the new window";
    }
    ASSERT_TRUE(fresh->has(first));
    const auto kept = fresh->find(first, host::readAll);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, "first");
    EXPECT_EQ(kept->pid, 4100);
    EXPECT_EQ(kept->wmState, WmState::normal);
    EXPECT_EQ(kept->desktop, 0u);
    EXPECT_FALSE(kept->viewable());
    EXPECT_EQ(fresh->listed(first), std::vector<xcb_window_t>{first});
    ASSERT_TRUE(fresh->desktops(first));
    EXPECT_EQ(fresh->desktops(first)->count, 1u);
    EXPECT_EQ(fresh->desktops(first)->current, 0u);
    {
        std::lock_guard lock(told->mutex);
        EXPECT_EQ(told->windows, std::vector<xcb_window_t>{first});
    }

    app->command("title first renamed");
    EXPECT_TRUE(watcher().waitUntil([&] { return !fresh->has(first); })) << "the client changed it";

    const xcb_window_t second = app->open("second", "x=10 y=10 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return fresh->has(second); }));
    EXPECT_EQ(fresh->listed(second), (std::vector<xcb_window_t>{first, second}));
    EXPECT_EQ(server->setFrames({host::FrameChange{second, host::Point{100, 50}, std::nullopt}}),
              std::vector<bool>{true});
    EXPECT_FALSE(fresh->has(second)) << "placed and shown";
}

// The root publishes one desktop, named, and the window manager's name; every client is on it
// unless it names a desktop of its own; leaving takes the root's properties away.
TEST_F(EwmhDesktops, OneDesktopIsPublishedForPagers) {
    startGranted();
    const host::Atoms& a = x().atoms();
    EXPECT_EQ(rootWord(a._NET_NUMBER_OF_DESKTOPS), 1u);
    EXPECT_EQ(rootWord(a._NET_CURRENT_DESKTOP), 0u);
    // Each name ends with a null, the last one too.
    EXPECT_EQ(host::propertyText(x(), x().root(), a._NET_DESKTOP_NAMES), std::string("Desktop\0", 8));
    EXPECT_EQ(host::propertyText(x(), x().root(), a._NET_WM_NAME), "Varandel");
    auto supported = host::propertyWords(x(), x().root(), a._NET_SUPPORTED, XCB_ATOM_ATOM);
    for (xcb_atom_t needed : {a._NET_NUMBER_OF_DESKTOPS, a._NET_CURRENT_DESKTOP, a._NET_DESKTOP_NAMES,
                              a._NET_WM_DESKTOP, a._NET_WM_NAME})
        EXPECT_NE(std::find(supported.begin(), supported.end(), needed), supported.end())
            << host::atomName(x().raw(), needed);

    auto app = client();
    const xcb_window_t plain = app->open("plain", "x=10 y=10 w=200 h=100");
    const xcb_window_t everywhere = app->open("everywhere", "x=10 y=10 w=200 h=100 desktop=4294967295");
    ASSERT_TRUE(watcher().waitUntil([&] { return onScreen(plain) && onScreen(everywhere); }));
    EXPECT_EQ(record(plain).desktop, 0u);
    EXPECT_EQ(record(everywhere).desktop, 0xFFFFFFFFu);

    server->stop();
    EXPECT_FALSE(rootWord(a._NET_NUMBER_OF_DESKTOPS).has_value());
    EXPECT_FALSE(rootWord(a._NET_CURRENT_DESKTOP).has_value());
    EXPECT_FALSE(host::propertyText(x(), x().root(), a._NET_DESKTOP_NAMES).has_value());
    EXPECT_FALSE(host::propertyText(x(), x().root(), a._NET_WM_NAME).has_value());
}

} // namespace
} // namespace window_server_placement_tests
