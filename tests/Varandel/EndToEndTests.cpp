#include "Host/Desktop/support/Spawn.h"
#include "Host/Foundation/UserDefaults.h"
#include "Varandel/AppDesktopTest.h"
#include "Varandel/Live.h"
#include "VarandelCore/Layout.h"
#include "VarandelCore/Parking.h"
#include "VarandelCore/SessionFile.h"
#include "VarandelEngine/FocusController.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sstream>
#include <sys/wait.h>

namespace varandel {
namespace end_to_end_tests {
namespace {

using desktoptest::TestClient;

// Varandel running in this process over the private server, as the app composes it, with its
// session file and user defaults kept apart from the machine's.
class EndToEndTest : public AppDesktopTest {
  protected:
    void TearDown() override {
        if (live.manager) live.manager->stop();
        live = Live{};
        AppDesktopTest::TearDown();
    }

    std::filesystem::path sessionFile() const { return folder / "Varandel" / "session.json"; }

    // The windows are on the desktop before tiling starts, as a user's are: the window server has
    // taken each of them on first.
    void startTiling(const std::vector<xcb_window_t>& windows) {
        ASSERT_TRUE(syncApp());
        ASSERT_TRUE(std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return managed(w); }))
            << "the window server did not take the windows on";
        live = Live::build(desktop, std::make_shared<host::InMemoryDefaults>(), sessionFile());
        followFocus();
        live.manager->start();
        ASSERT_TRUE(live.manager->running) << "tiling did not start";
    }

    // Answers wait for a focus the app gave to be confirmed, as the app's do.
    void followFocus() {
        responder->setSettling(
            [this] { return live.manager && live.manager->focus().pendingFocus.has_value(); });
    }

    const Display& theDisplay() { return live.manager->displays.front(); }

    // Where the layout arithmetic puts every tiled window now: each shown strip's placements in its
    // display's viewport, with columns out of view parked at the display's edge.
    std::map<WindowID, Rect> layoutFrames() {
        WindowManager& m = *live.manager;
        std::map<WindowID, Rect> frames;
        for (const auto& [key, strip] : m.strips) {
            if (!m.isActive(key)) continue;
            auto d = m.display(key.display);
            if (!d) continue;
            for (const auto& p : Layout::placements(strip, m.viewport(*d, strip.count()), m.layoutConfig(),
                                                    m.minWidths, m.ownHeights))
                frames[p.id] = p.hiddenTab ? Parking::park(p.frame, Parking::Side::right, d->frame, {})
                                           : Parking::resolve(p.frame, d->frame, {});
        }
        return frames;
    }

    static bool near(const Rect& a, const Rect& b) {
        return std::fabs(a.x() - b.x()) <= 0.5 && std::fabs(a.y() - b.y()) <= 0.5 &&
               std::fabs(a.width() - b.width()) <= 0.5 && std::fabs(a.height() - b.height()) <= 0.5;
    }

    // Every one of these windows is tiled and stands on the server where the layout puts it.
    bool standAsLaidOut(const std::vector<xcb_window_t>& windows) {
        if (!live.manager || live.manager->tiledCount() != static_cast<int>(windows.size())) return false;
        const auto frames = layoutFrames();
        for (xcb_window_t w : windows) {
            auto it = frames.find(w);
            if (it == frames.end() || !near(frameOf(w), it->second)) return false;
        }
        return true;
    }

    std::vector<WindowID> columnOrder() { return varandel::columnOrder(*live.manager); }

    std::vector<WindowID> leftToRight(std::vector<WindowID> windows) {
        std::sort(windows.begin(), windows.end(),
                  [&](WindowID a, WindowID b) { return frameOf(a).x() < frameOf(b).x(); });
        return windows;
    }

    double visibleWidth(const Rect& frame) {
        const Rect part = frame.intersection(theDisplay().frame);
        return part.isEmpty() ? 0 : part.width();
    }

    Live live;
};

TEST_F(EndToEndTest, EndToEndTilingPlacesWindowsAsTheLayoutSaysAndParksColumnsOutOfView) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A x=30 y=40 w=400 h=300");
    const xcb_window_t b = app->open("b", "title=B x=300 y=200 w=500 h=350");
    const xcb_window_t c = app->open("c", "title=C x=700 y=100 w=300 h=500");
    startTiling({a, b, c});
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(standAsLaidOut({a, b, c})) << "the windows do not stand as laid out";

    // Independently of the arithmetic: two neighbouring columns side by side inside the visible
    // frame with one top edge, and the third parked with one point left on the screen.
    const Rect visible = theDisplay().visible;
    const auto order = columnOrder();
    ASSERT_EQ(order.size(), 3u);
    std::vector<int> inView, parked;
    for (int i = 0; i < 3; ++i)
        (visibleWidth(frameOf(order[i])) > 1 ? inView : parked).push_back(i);
    ASSERT_EQ(inView.size(), 2u);
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_EQ(inView[1], inView[0] + 1) << "the columns in view are neighbours";
    const Rect left = frameOf(order[inView[0]]), right = frameOf(order[inView[1]]);
    for (const Rect& shown : {left, right}) {
        EXPECT_GE(shown.x(), visible.x());
        EXPECT_LE(shown.maxX(), visible.maxX());
        EXPECT_EQ(shown.y(), left.y());
        EXPECT_GT(shown.width(), 100);
    }
    EXPECT_LE(left.maxX(), right.x());
    const Rect sliver = frameOf(order[parked[0]]);
    EXPECT_GT(visibleWidth(sliver), 0);
    EXPECT_LE(visibleWidth(sliver), 1) << "a column out of view shows a sliver only";
    EXPECT_EQ(sliver.size, left.size) << "parking keeps the window's size";
    EXPECT_EQ(sliver.x() < left.x(), parked[0] < inView[0]) << "parked on the side it lies in the strip";
}

TEST_F(EndToEndTest, EndToEndClosingAWindowRelaysOutTheStrip) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    const xcb_window_t b = app->open("b", "title=B w=400 h=300");
    const xcb_window_t c = app->open("c", "title=C w=400 h=300");
    startTiling({a, b, c});
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(standAsLaidOut({a, b, c}));
    const auto order = columnOrder();
    ASSERT_EQ(order.size(), 3u);
    WindowID parked = 0, shown = 0;
    for (WindowID id : order)
        (visibleWidth(frameOf(id)) <= 1 ? parked : shown) = id;
    ASSERT_NE(parked, 0u) << "one column starts out of view";

    // Close a column in view: the strip closes up and the parked column comes into view.
    app->command(std::string("destroy ") + (shown == a ? "a" : shown == b ? "b" : "c"));
    std::vector<xcb_window_t> remaining;
    for (WindowID id : order)
        if (id != shown) remaining.push_back(id);
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(standAsLaidOut(remaining)) << "the strip was not laid out again";
    EXPECT_EQ(columnOrder(), (std::vector<WindowID>(remaining.begin(), remaining.end())));
    const Rect visible = theDisplay().visible;
    for (WindowID id : remaining) {
        const Rect now = frameOf(id);
        EXPECT_GE(now.x(), visible.x()) << id;
        EXPECT_LE(now.maxX(), visible.maxX()) << id << ": every column left fits in view";
    }
}

TEST_F(EndToEndTest, EndToEndAWindowKeepingALargerMinimumTeachesItsColumnTheWidth) {
    auto app = client();
    const xcb_window_t wide = app->open("wide", "title=Wide w=1000 h=300 min=900x200");
    const xcb_window_t other = app->open("other", "title=Other w=400 h=300");
    startTiling({wide, other});
    // The first size written is refused; the size kept is reported and learned.
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(live.manager->minWidths.count(wide), 1u) << "no refusal was reported";
    EXPECT_EQ(live.manager->minWidths.at(wide), 900);
    ASSERT_TRUE(standAsLaidOut({wide, other}));
    EXPECT_EQ(frameOf(wide).width(), 900);

    const auto& strip = live.manager->strips.begin()->second;
    auto at = strip.locate(wide);
    ASSERT_TRUE(at.has_value());
    const double columnWidth = Layout::columnWidth(
        strip.columns[at->column].width, theDisplay().visible.width(), live.manager->layoutConfig().gap);
    EXPECT_GE(columnWidth, 900) << "the column took the window's width";
}

TEST_F(EndToEndTest, EndToEndStoppingGivesEveryWindowBackInsideTheVisibleFrame) {
    auto app = client();
    std::vector<xcb_window_t> windows;
    for (const char* name : {"a", "b", "c", "d"})
        windows.push_back(app->open(name, std::string("title=") + name + " w=500 h=400"));
    startTiling(windows);
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(standAsLaidOut(windows));
    int outOfView = 0;
    for (xcb_window_t w : windows)
        outOfView += visibleWidth(frameOf(w)) <= 1;
    ASSERT_GE(outOfView, 1);

    const Rect visible = theDisplay().visible;
    live.manager->stop();
    for (xcb_window_t w : windows) {
        const Rect f = frameOf(w);
        EXPECT_GE(f.x(), visible.x()) << w;
        EXPECT_GE(f.y(), visible.y()) << w;
        EXPECT_LE(f.maxX(), visible.maxX()) << w;
        EXPECT_LE(f.maxY(), visible.maxY()) << w;
    }
}

// The app itself, started as a user starts it, is stopped with SIGTERM; its session file then
// holds the strip, and the next run puts the columns back in that order although the windows'
// places and stacking now suggest the reverse.
TEST_F(EndToEndTest, EndToEndATerminatedRunSavesItsSessionAndTheNextRunRestoresTheColumns) {
    releaseDesktop(); // the app takes the screen itself
    auto app = client();
    const std::vector<xcb_window_t> windows = {app->open("a", "title=Alpha w=400 h=300"),
                                               app->open("b", "title=Beta w=400 h=300"),
                                               app->open("c", "title=Gamma w=400 h=300")};
    const auto home = folder / "home";
    std::filesystem::create_directories(home);
    desktoptest::SpawnOptions options;
    options.environment = {{"DISPLAY", display()},
                           {"HOME", home.string()},
                           {"XDG_CONFIG_HOME", (home / ".config").string()},
                           {"XDG_DATA_HOME", (home / ".local/share").string()},
                           {"XDG_CACHE_HOME", (home / ".cache").string()}};
    options.quiet = true;
    std::string error;
    const pid_t varandel = desktoptest::spawnProcess({VARANDEL_BINARY}, options, &error);
    ASSERT_GT(varandel, 0) << error;

    // Tiled: every window as tall as the visible frame less the gaps, one top edge.
    auto tiled = [&] {
        for (xcb_window_t w : windows)
            if (frameOf(w).height() != 780 || frameOf(w).y() != 10) return false;
        return true;
    };
    // The app's first answer comes once its launch has tiled.
    const bool wasTiled = appSync->sync() && tiled();
    const std::vector<WindowID> saved = leftToRight({windows.begin(), windows.end()});
    kill(varandel, SIGTERM);
    int status = 0;
    const bool ended = desktoptest::waitProcess(varandel, 15, &status);
    if (!ended) desktoptest::stopProcess(varandel, 1);
    ASSERT_TRUE(wasTiled) << "the app never tiled the windows";
    ASSERT_TRUE(ended) << "the app did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const auto file = home / ".local/share/Varandel/session.json";
    ASSERT_TRUE(std::filesystem::exists(file)) << "no session was saved";
    const SavedSession session = SessionFile::load(file);
    ASSERT_EQ(session.strips.size(), 1u);
    std::vector<WindowID> savedColumns;
    for (const auto& column : session.strips[0].columns)
        for (const auto& w : column.windows)
            savedColumns.push_back(w.id);
    EXPECT_EQ(savedColumns, saved);

    // Scramble the desktop between runs: the windows stand and stack in the reverse order.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(900 - 300 * static_cast<int>(i)), 50,
                                        XCB_STACK_MODE_BELOW};
        xcb_configure_window(x().raw(), saved[i],
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
                             values);
    }
    x().sync();

    std::string openError;
    host::Desktop::Options again;
    again.displayName = display();
    again.applicationFolders = {};
    desktop = host::Desktop::open(again, &openError);
    ASSERT_TRUE(desktop) << openError;
    ASSERT_TRUE(desktop->windowServer()->waitUntilGranted(true, 5.0));
    responder = SyncResponder::listen(desktop);
    live = Live::build(desktop, std::make_shared<host::InMemoryDefaults>(), file);
    followFocus();
    live.manager->start();
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(standAsLaidOut(windows));
    EXPECT_EQ(columnOrder(), saved) << "the columns did not come back in their saved order";
    EXPECT_EQ(leftToRight({windows.begin(), windows.end()}), saved);
}

// New windows while tiling runs, end to end: windows mapped in a burst, each another app's, join
// the strip in the order they were mapped; and whichever window holds the input focus once
// everything settles, after bursts and after clients that die right after mapping, is the one
// the engine treats as focused and stands in view.
using FocusedInViewEndToEnd = EndToEndTest;

namespace {
xcb_window_t inputFocus(const host::XConnection& x) {
    auto r = host::XReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(x.raw(), xcb_get_input_focus(x.raw()), nullptr));
    return r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
}

std::vector<xcb_window_t> idsOf(const std::string& answer) {
    std::vector<xcb_window_t> ids;
    std::istringstream in(answer);
    for (unsigned long id; in >> id;)
        ids.push_back(static_cast<xcb_window_t>(id));
    return ids;
}
} // namespace

TEST_F(FocusedInViewEndToEnd, ABurstJoinsInMapOrderAndTheFocusedWindowIsInView) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=500 h=400");
    startTiling({a});
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(standAsLaidOut({a}));

    const auto burst =
        idsOf(app->command("burst b 8 w=500 h=400 pidbase=" + std::to_string(desktoptest::noProcess(700))));
    ASSERT_EQ(burst.size(), 8u);
    std::vector<xcb_window_t> all = {a};
    all.insert(all.end(), burst.begin(), burst.end());
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(standAsLaidOut(all));
    EXPECT_EQ(live.manager->focusedID(), burst.back()) << "the last window of the burst is focused";
    EXPECT_EQ(inputFocus(x()), burst.back()) << "on the server too";
    std::vector<WindowID> expected(all.begin(), all.end());
    EXPECT_EQ(columnOrder(), expected) << "in the order they were mapped";
    const Rect shown = frameOf(burst.back()), visible = theDisplay().visible;
    EXPECT_GE(shown.x(), visible.x());
    EXPECT_LE(shown.maxX(), visible.maxX());
}

TEST_F(FocusedInViewEndToEnd, ClientsDyingRightAfterMappingLeaveTheFocusedWindowInView) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=500 h=400");
    const xcb_window_t b = app->open("b", "title=B w=500 h=400");
    startTiling({a, b});
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(standAsLaidOut({a, b}));

    // Rounds of windows that live, mixed with windows whose clients quit as soon as they mapped.
    std::vector<xcb_window_t> living = {a, b}, gone;
    for (int round = 0; round < 4; ++round) {
        const auto kept = idsOf(app->command("burst r" + std::to_string(round) + "_ 2 w=500 h=400 pidbase=" +
                                             std::to_string(desktoptest::noProcess(800 + 10 * round))));
        ASSERT_EQ(kept.size(), 2u);
        living.insert(living.end(), kept.begin(), kept.end());
        for (int i = 0; i < 3; ++i) {
            auto shortLived = client();
            gone.push_back(shortLived->open("gone", "title=Gone w=500 h=400"));
            shortLived->quit();
        }
    }
    // Settled: every living window tiled where the layout puts it, and the window with the input
    // focus is the engine's focused window, in view.
    auto settled = [&] {
        if (!standAsLaidOut(living)) return false;
        const xcb_window_t focus = inputFocus(x());
        if (std::find(living.begin(), living.end(), focus) == living.end()) return false;
        if (live.manager->focusedID() != focus) return false;
        const Rect shown = frameOf(focus), visible = theDisplay().visible;
        return shown.x() >= visible.x() && shown.maxX() <= visible.maxX();
    };
    // The server lets a client that quit go when it reads its disconnect, which no round trip of
    // ours waits for; once its window is gone, the app has heard of it before it hears a request.
    ASSERT_TRUE(watcher().waitUntil([&] {
        return std::all_of(gone.begin(), gone.end(), [&](xcb_window_t w) { return frameOf(w).isEmpty(); });
    })) << "the server never let the quitting clients go";
    ASSERT_TRUE(syncApp());
    EXPECT_TRUE(settled()) << "focus on " << inputFocus(x()) << ", engine on "
                           << live.manager->focusedID().value_or(0) << ", laid out " << standAsLaidOut(living)
                           << ", focused window at x " << frameOf(inputFocus(x())).x() << " of the visible "
                           << theDisplay().visible.x() << "..." << theDisplay().visible.maxX();
}

} // namespace
} // namespace end_to_end_tests
} // namespace varandel
