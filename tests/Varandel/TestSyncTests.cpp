// The app's sync point, as the tests of the running app use it: the built app on a private X
// server, asked over X, and the screen looked at the moment the answer comes.
#include "AppProcessRig.h"
#include "Host/Desktop/WindowRecord.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace test_sync_tests {
namespace {

using desktoptest::geometryOf;

class TestSync : public apptest::AppProcessRig {
  protected:
    // The windows' frames, left to right.
    std::vector<host::Rect> framesLeftToRight() {
        std::vector<host::Rect> frames;
        for (xcb_window_t w : windows)
            frames.push_back(geometryOf(watcher->x(), w));
        std::sort(frames.begin(), frames.end(),
                  [](const host::Rect& a, const host::Rect& b) { return a.x() < b.x(); });
        return frames;
    }

    bool appRuns() { return app > 0 && ::waitpid(app, nullptr, WNOHANG) == 0; }

    // The window with the input focus, named for a failure's message.
    std::string focusNamed() {
        const xcb_window_t focus = desktoptest::inputFocus(watcher->x());
        const auto r =
            host::readWindow(watcher->x(), focus,
                             host::readAttributes | host::readGeometry | host::readClass | host::readTitle);
        const host::Rect g = geometryOf(watcher->x(), focus);
        return std::to_string(focus) + " (" + r.title + ", " + r.className + ", override " +
               std::to_string(r.overrideRedirect) + ", viewable " + std::to_string(r.viewable()) + ", " +
               std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
               std::to_string(g.height()) + ")";
    }

    // A request as a client makes it, from a connection and window of its own.
    static void sendRequest(const host::XConnection& x, xcb_window_t to, xcb_window_t answerTo,
                            std::uint32_t serial) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = to;
        event.type = x.atoms()._VARANDEL_SYNC;
        event.data.data32[0] = answerTo;
        event.data.data32[1] = serial;
        xcb_send_event(x.raw(), 0, to, 0, reinterpret_cast<const char*>(&event));
        x.sync();
    }
};

// Tiled as the defaults lay out two columns on the 1280 by 800 screen: each half the width less the
// gaps, (1280 - 10) / 2 - 10 = 625 points, as tall as the screen less the gaps, 10 points apart.
const host::Rect leftColumn{10, 10, 625, 780};
const host::Rect rightColumn{645, 10, 625, 780};

// The first request, sent as soon as the app is started, waits for the launch: its answer comes
// once the windows that were already open stand tiled.
TEST_F(TestSync, TheFirstAnswerAfterTheStartComesOnceTheLaunchHasTiledTheWindows) {
    openWindows();
    startApp();
    ASSERT_TRUE(syncApp()) << appOutput();
    EXPECT_EQ(framesLeftToRight(), (std::vector<host::Rect>{leftColumn, rightColumn})) << appOutput();
}

// A window mapped just before the request is taken on, placed in its column and shown there
// before the answer comes.
TEST_F(TestSync, TheAnswerComesOnceAWindowMappedBeforeTheRequestIsPlaced) {
    client = std::make_unique<desktoptest::TestClient>(server.display());
    windows.push_back(client->open("a", "title=a w=400 h=300"));
    startApp();
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(geometryOf(watcher->x(), windows[0]), leftColumn);

    windows.push_back(client->open("b", "title=b w=400 h=300"));
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(geometryOf(watcher->x(), windows[1]), rightColumn) << appOutput();
    EXPECT_EQ(geometryOf(watcher->x(), windows[0]), leftColumn);
    EXPECT_EQ(desktoptest::inputFocus(watcher->x()), windows[1])
        << "a new window takes the focus: " << focusNamed();
}

// A shortcut pressed just before the request has had its action carried out, its frames written
// and its focus given, when the answer comes: each press is looked at once, with no retries.
TEST_F(TestSync, TheAnswerComesOnceAShortcutsFramesAreWrittenAndItsFocusGiven) {
    desktoptest::keysDoNotRepeat(watcher->x());
    desktoptest::FakeInput input(watcher->x());
    client = std::make_unique<desktoptest::TestClient>(server.display());
    for (const char* name : {"a", "b"})
        windows.push_back(client->open(name, std::string("title=") + name + " w=400 h=300"));
    startApp();
    ASSERT_TRUE(syncApp());
    const auto order = leftToRight();
    // Each chord is played as a hand plays it: the app has caught up with each part before the next.
    auto sync = [this] { return syncApp(); };

    // Ctrl+Alt+Super+Right, then Left: focus the last column, then the first. (The strip
    // starts focused on a column without the windows that were open before having been given the
    // focus, so the first of the two is the one that always changes it.)
    ASSERT_TRUE(input.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L}, XKB_KEY_Right, sync));
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(desktoptest::inputFocus(watcher->x()), order[1]) << focusNamed();
    ASSERT_TRUE(input.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L}, XKB_KEY_Left, sync));
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(desktoptest::inputFocus(watcher->x()), order[0]) << focusNamed();

    // Ctrl+Alt+Shift+Right: the focused column changes places with the one on its right
    // and keeps the focus.
    ASSERT_TRUE(input.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Shift_L}, XKB_KEY_Right, sync));
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(leftToRight(), (std::vector<xcb_window_t>{order[1], order[0]})) << appOutput() << focusNamed();
    EXPECT_EQ(geometryOf(watcher->x(), order[0]), rightColumn);
    EXPECT_EQ(geometryOf(watcher->x(), order[1]), leftColumn);
    EXPECT_EQ(desktoptest::inputFocus(watcher->x()), order[0]) << focusNamed();

    // And back: Ctrl+Alt+Shift+Left.
    ASSERT_TRUE(input.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Shift_L}, XKB_KEY_Left, sync));
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(leftToRight(), order);
    EXPECT_EQ(desktoptest::inputFocus(watcher->x()), order[0]) << focusNamed();
}

// Requests whose window to answer is gone before the answer, or never existed, cost the app
// nothing: it goes on running, answering and tiling.
TEST_F(TestSync, ARequestWhoseWindowIsGoneDoesNotHurtTheApp) {
    client = std::make_unique<desktoptest::TestClient>(server.display());
    windows.push_back(client->open("a", "title=a w=400 h=300"));
    startApp();
    ASSERT_TRUE(syncApp());
    const auto target = appSync->findTarget();
    ASSERT_TRUE(target);

    struct Case {
        const char* what;
        bool ownWindow;
    };
    for (const Case& c :
         {Case{"a window that goes with its connection", true}, Case{"a window that never existed", false}}) {
        SCOPED_TRACE(c.what);
        auto other = host::XConnection::open(server.display());
        ASSERT_TRUE(other);
        xcb_window_t answerTo = 0x1fffff; // no client is ever given this id
        if (c.ownWindow) {
            answerTo = xcb_generate_id(other->raw());
            xcb_create_window(other->raw(), XCB_COPY_FROM_PARENT, answerTo, other->root(), 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        for (std::uint32_t serial = 1; serial <= 20; ++serial)
            sendRequest(*other, *target, answerTo, serial);
        other.reset();
        ASSERT_TRUE(syncApp());
        EXPECT_TRUE(appRuns());
    }

    windows.push_back(client->open("b", "title=b w=400 h=300"));
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(appRuns());
    EXPECT_EQ(framesLeftToRight(), (std::vector<host::Rect>{leftColumn, rightColumn})) << appOutput();
}

// Another window manager holds the screen: the app waits for it to leave, and still answers, from
// the window the root's _VARANDEL_SYNC names. Once that window manager has gone, the same window
// is the supporting one, and answers as such.
TEST_F(TestSync, RequestsWhileTheAppWaitsForTheScreenAreAnswered) {
    openWindows();
    const std::vector<host::Rect> before = {geometryOf(watcher->x(), windows[0]),
                                            geometryOf(watcher->x(), windows[1])};

    // The other window manager: the selection, the redirection and its check window, no more.
    auto other = host::XConnection::open(server.display());
    ASSERT_TRUE(other);
    xcb_connection_t* c = other->raw();
    // A copy: the atoms are asked for after this connection has gone.
    const host::Atoms a = other->atoms();
    const xcb_window_t check = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, other->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, check, a.wmSelection, XCB_CURRENT_TIME);
    const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_change_window_attributes_checked(c, other->root(), XCB_CW_EVENT_MASK, &redirect));
    ASSERT_EQ(error, nullptr);
    for (xcb_window_t on : {other->root(), check})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 32, 1,
                            &check);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, other->root(), a._NET_SUPPORTED, XCB_ATOM_ATOM, 32, 1,
                        &a._NET_SUPPORTING_WM_CHECK);
    other->sync();

    startApp();
    ASSERT_TRUE(syncApp()) << appOutput();
    const xcb_window_t answered = appSync->target();
    EXPECT_NE(answered, check);
    EXPECT_EQ(host::propertyWord(watcher->x(), watcher->x().root(), a._VARANDEL_SYNC, XCB_ATOM_WINDOW),
              answered);
    EXPECT_NE(
        appOutput().find("another window manager holds " + server.display() + "; waiting for it to leave"),
        std::string::npos)
        << appOutput();
    EXPECT_EQ(appOutput().find("tiling the windows"), std::string::npos) << appOutput();
    EXPECT_EQ(geometryOf(watcher->x(), windows[0]), before[0]);
    EXPECT_EQ(geometryOf(watcher->x(), windows[1]), before[1]);

    // It leaves. Once the server has destroyed its window, the app has heard of it before it
    // hears the next request, and has taken the screen when it answers.
    other.reset();
    ASSERT_TRUE(watcher->waitUntil([&] {
        return !host::propertyText(watcher->x(), check, a._NET_WM_NAME) &&
               geometryOf(watcher->x(), check).isEmpty();
    })) << "the server never let the other window manager go";
    ASSERT_TRUE(syncApp()) << appOutput();
    EXPECT_EQ(appSync->target(), answered) << "the supporting window now, the same as before";
    EXPECT_EQ(
        host::propertyWord(watcher->x(), watcher->x().root(), a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW),
        answered);
    EXPECT_TRUE(appRuns());
}

} // namespace
} // namespace test_sync_tests
