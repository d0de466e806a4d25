/*
 * Runs the window manager through its whole life on a simulated platform: start, layout,
 * configuration changes, input and system events, stop and restart. A test usually adds displays
 * and windows to the engine's system first and starts the manager afterwards, so that discovery
 * finds them. It then moves the platform's clock and compares the manager's tables with the frames
 * the writer recorded and with those the windows ended up with. Delays are checked by stopping the
 * clock just before and just after they are due.
 */
#include "VarandelEngine/ChordController.h"
#include "VarandelEngine/ScrollController.h"
#include "VarandelEngine/WindowManagerTestSupport.h"

#include "Host/Foundation/Files.h"
#include "VarandelCore/SessionFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

namespace varandel {
namespace window_manager_core_tests {
namespace {

using wmtest::Engine;

// The displays share the edge at x 1440 and differ in size, so a frame worked out for the wrong
// display cannot pass for the right one.
const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
const Display kRight = TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right");

// Two displays: two windows of one app on the left, two of another on the right, a fixed-size
// window that floats and a minimized one that stays in the Dock.
struct TwoDisplayDesk {
    // After construction both run left to right, so index 0 is the leftmost window.
    std::vector<WindowID> left, right;
    WindowID fixed = 0, minimized = 0;

    explicit TwoDisplayDesk(TestWindowSystem& desk) {
        desk.setDisplays({kLeft, kRight});
        desk.addApp(10, "com.example.editor", "Editor");
        desk.addApp(20, "com.example.term", "Term");
        // Added right to left, so adoption has to order them by where they stand.
        left.push_back(desk.addWindow(10, "b", {500, 100, 700, 500}).id);
        left.push_back(desk.addWindow(10, "a", {60, 80, 600, 500}).id);
        right.push_back(desk.addWindow(20, "d", {2200, 100, 700, 500}).id);
        right.push_back(desk.addWindow(20, "c", {1500, 90, 700, 500}).id);
        // The id is left at 0 here, and the number to use is read from the window that addWindow
        // returns.
        TestWindow f{.id = 0, .pid = 10, .title = "fixed", .frame = {300, 300, 400, 300}, .fixedSize = true};
        fixed = desk.addWindow(f).id;
        TestWindow m{
            .id = 0, .pid = 20, .title = "docked", .frame = {1600, 300, 400, 300}, .minimized = true};
        minimized = desk.addWindow(m).id;
        // Turns the order of adding into the order on screen: the left list goes from b (x 500), a
        // (x 60) to a, b.
        std::reverse(left.begin(), left.end());
        std::reverse(right.begin(), right.end());
    }
};

StripKey keyOf(const Display& d, int level = 0) {
    return StripKey{d.uuid, 0, level};
}

// Makes a folder of its own for a test and deletes it with its contents when the test ends.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
        // modifiable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "wmcore-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Where the first layout puts the four tiled windows: two half columns fill each display exactly,
// so nothing scrolls. On the left (visible 1440 × 875 at y 25) halves are 705 wide at x 10 and 725,
// 855 high at y 35; on the right (visible 1920 × 1055 at x 1440) 945 wide at x 1450 and 2405,
// 1035 high.
std::map<WindowID, Rect> kStartFrames(const TwoDisplayDesk& desk) {
    // These numbers follow from a gap of 10. On the left a half is (1440 - 10) / 2 - 10 = 705
    // wide, and the second starts at 10 + 705 + 10 = 725. On the right it is (1920 - 10) / 2 - 10
    // = 945, and the second starts at 1450 + 945 + 10 = 2405.
    return {{desk.left[0], {10, 35, 705, 855}},
            {desk.left[1], {725, 35, 705, 855}},
            {desk.right[0], {1450, 35, 945, 1035}},
            {desk.right[1], {2405, 35, 945, 1035}}};
}

// ---- Start ------------------------------------------------------------------------------------

TEST(WindowManagerCore, StartOnTwoDisplaysWritesTheLayoutsPlacements) {
    Engine e;
    TwoDisplayDesk desk(e.system());
    e.startAndSettle();

    ASSERT_TRUE(e.wm->running);
    EXPECT_EQ(e.wm->displays, (std::vector<Display>{kLeft, kRight}));
    // One strip for each display: neither the floating nor the minimized window brings one of its
    // own.
    ASSERT_EQ(e.wm->strips.size(), 2u);
    EXPECT_EQ(e.strip(keyOf(kLeft)).windows(), desk.left); // left to right as they stood
    EXPECT_EQ(e.strip(keyOf(kRight)).windows(), desk.right);

    // written is what the manager asked for, and the system's frame is what the window ended up
    // with. Both have to agree with the layout.
    for (const auto& [id, frame] : kStartFrames(desk)) {
        EXPECT_EQ(e.written(id), frame) << "window " << id;
        EXPECT_EQ(e.system().window(id)->frame, frame) << "the app took window " << id;
    }
    // Floating and minimized windows are tracked but never written.
    EXPECT_EQ(e.wm->windows.at(desk.fixed)->state, ManagedWindow::State::floating);
    EXPECT_EQ(e.wm->windows.at(desk.minimized)->state, ManagedWindow::State::minimized);
    EXPECT_TRUE(e.writer().callsFor(desk.fixed).empty());
    EXPECT_TRUE(e.writer().callsFor(desk.minimized).empty());
    EXPECT_EQ(e.wm->tiledCount(), 4);
    EXPECT_EQ(e.changes, 1);
}

TEST(WindowManagerCore, StartTwiceSubscribesOnceAndNotifiesTwice) {
    Engine e;
    TwoDisplayDesk desk(e.system());
    // The second start must not subscribe to the system or the input again, yet it still reports a
    // change, hence one start count each but two changes.
    e.wm->start();
    e.wm->start();
    e.platform.advance(2);
    EXPECT_EQ(e.system().startCount(), 1);
    EXPECT_EQ(e.input().startCount(), 1);
    EXPECT_EQ(e.changes, 2);
    int placed = 0;
    for (const auto& [key, strip] : e.wm->strips)
        placed += static_cast<int>(strip.windows().size());
    // Counted over all strips, so a window placed again by the second start would push the total
    // above four.
    EXPECT_EQ(placed, 4);
}

TEST(WindowManagerCore, UntrustedStartOnlyNotifies) {
    Engine e;
    TwoDisplayDesk desk(e.system());
    e.system().setTrusted(false);
    e.wm->start();
    e.platform.advance(2);
    EXPECT_FALSE(e.wm->running);
    EXPECT_EQ(e.changes, 1);
    EXPECT_EQ(e.system().startCount(), 0);
    EXPECT_EQ(e.input().startCount(), 0);
    EXPECT_TRUE(e.wm->displays.empty());
    EXPECT_TRUE(e.wm->windows.empty());
    EXPECT_TRUE(e.writer().calls().empty());

    // The spoken text follows the state that results. Without trust this toggle cannot start the
    // manager, so it says paused although tiling was not running before either.
    e.wm->toggle();
    EXPECT_EQ(e.spoken, std::vector<std::string>{"Tiling paused"});
    e.system().setTrusted(true);
    e.wm->toggle();
    EXPECT_TRUE(e.wm->running);
    e.wm->toggle();
    EXPECT_FALSE(e.wm->running);
    EXPECT_EQ(e.spoken, (std::vector<std::string>{"Tiling paused", "Tiling resumed", "Tiling paused"}));
}

// ---- Stop -------------------------------------------------------------------------------------

TEST(WindowManagerCore, StopReleasesWindowsIntoTheirAreasAndEmptiesTheTables) {
    // Declared before the engine and therefore destroyed after it, so the folder is still there
    // while the engine is torn down.
    TempFolder folder;
    // The inner folder does not exist yet, so saving the session has to create it.
    const auto file = folder.path / "Varandel" / "session.json";
    Engine e(Config{}, file);
    TwoDisplayDesk desk(e.system());
    // Two more wide windows on the left so some columns are scrolled off and parked.
    WindowID extra1 = e.system().addWindow(10, "e", {900, 100, 700, 500}).id;
    WindowID extra2 = e.system().addWindow(10, "f", {1000, 100, 700, 500}).id;
    e.startAndSettle();

    const StripKey left = keyOf(kLeft);
    // Four half-width columns on a display that shows two at a time, so the last one added is out
    // of view.
    ASSERT_EQ(e.strip(left).count(), 4);
    const Rect parked = *e.written(extra2);
    // A parked window may overlap its display by one point at most.
    EXPECT_LE(parked.intersection(kLeft.frame).width(), 1) << "columns out of view are parked";

    // State that must survive the stop.
    e.wm->undoStack[left].push_back(e.strip(left));
    // The focus itself is dropped by the stop, but the entry it makes here in the focus history
    // has to remain.
    e.wm->setFocusedID(desk.left[0]);
    // The entries from here down to the active key must be gone after the stop. They are filled in
    // by hand, so that finding them empty later means something.
    e.wm->minWidths[extra1] = 300;
    e.wm->ownHeights[extra1] = 200;
    e.wm->resizingOnItsOwn[extra1] = 5;
    e.wm->shownLevels[left] = 0;
    e.wm->activeKey = left;
    // Copied now, to compare with the value after the stop.
    const auto spaces = e.wm->currentSpace;
    const int changesBefore = e.changes;

    e.wm->stop();

    EXPECT_FALSE(e.wm->running);
    EXPECT_EQ(e.system().count("releaseAll"), 1);
    // Six is the four tiled windows on the left plus the two on the right. The floating and the
    // minimized window are not released, since the layout never moved them.
    EXPECT_EQ(e.system().requests("releaseAll").front().text, "6 windows, 1.500000 s");
    // A frame equals its own intersection with the visible area only if it lies wholly inside,
    // which the parked windows did not before the stop.
    for (WindowID id : {desk.left[0], desk.left[1], extra1, extra2})
        EXPECT_TRUE(e.system().window(id)->frame.intersection(kLeft.visible) == e.system().window(id)->frame)
            << "window " << id << " is back inside the visible frame";
    for (WindowID id : desk.right)
        EXPECT_TRUE(e.system().window(id)->frame.intersection(kRight.visible) ==
                    e.system().window(id)->frame);

    EXPECT_TRUE(e.wm->windows.empty());
    EXPECT_TRUE(e.wm->strips.empty());
    EXPECT_TRUE(e.wm->handles.empty());
    EXPECT_TRUE(e.wm->shownLevels.empty());
    EXPECT_TRUE(e.wm->minWidths.empty());
    EXPECT_TRUE(e.wm->ownHeights.empty());
    EXPECT_TRUE(e.wm->resizingOnItsOwn.empty());
    EXPECT_FALSE(e.wm->activeKey);
    EXPECT_FALSE(e.wm->focusedID());

    // Displays, spaces, the undo stack and the focus history are what a later start can still
    // build on.
    EXPECT_EQ(e.wm->displays.size(), 2u);
    EXPECT_EQ(e.wm->currentSpace, spaces);
    EXPECT_EQ(e.wm->undoStack[left].size(), 1u);
    EXPECT_EQ(e.wm->focusHistory, std::vector<WindowID>{desk.left[0]});

    EXPECT_EQ(e.writer().drainCount(), 1);
    EXPECT_EQ(e.system().stopCount(), 1);
    EXPECT_EQ(e.input().stopCount(), 1);
    EXPECT_EQ(e.overlays().count("hideAll"), 1);
    EXPECT_EQ(e.changes, changesBefore + 1);

    // The session was written at once, with both strips.
    SavedSession saved = SessionFile::load(file);
    // The file is read without moving the clock or flushing the store, so the save must have been
    // completed within stop itself. Six columns are four on the left and two on the right.
    ASSERT_EQ(saved.strips.size(), 2u);
    EXPECT_EQ(saved.strips[0].columns.size() + saved.strips[1].columns.size(), 6u);

    // A second stop does nothing at all.
    e.wm->stop();
    EXPECT_EQ(e.changes, changesBefore + 1);
    EXPECT_EQ(e.system().count("releaseAll"), 1);
}

TEST(WindowManagerCore, CallbacksOfAnEarlierRunChangeNothing) {
    Engine e;
    TwoDisplayDesk desk(e.system());
    // Stopping after 0.2 s leaves the first run's answers on their way, and they arrive at about 1
    // s, when the second run is already going.
    e.system().setAnswerDelay(1.0); // apps answer discovery a second late
    e.wm->start();
    e.platform.advance(0.2);
    e.wm->stop();
    e.wm->start();
    e.platform.advance(5);

    // A multiset keeps duplicates, so a window placed by both runs would show up twice; a plain
    // set would hide that.
    std::multiset<WindowID> placed;
    for (const auto& [key, strip] : e.wm->strips)
        for (WindowID id : strip.windows())
            placed.insert(id);
    EXPECT_EQ(placed, (std::multiset<WindowID>{desk.left[0], desk.left[1], desk.right[0], desk.right[1]}));

    // A size check scheduled in one run never fires in the next.
    const StripKey left = keyOf(kLeft);
    e.writer().keepSize(desk.left[0], {300, 300});
    // The check is due in one second, but the manager is stopped and started again before the
    // clock moves.
    e.wm->checkSizes({left}, 1.0, 2);
    e.wm->stop();
    e.wm->start();
    e.platform.advance(0.1);
    // Cleared after the new run's first 0.1 s. The following three seconds reach well past the
    // moment the old check was due.
    e.writer().clearRecords();
    e.platform.advance(3);
    // A write that sets a width of 300 could only come from the old check having noticed the kept
    // size.
    for (const auto& call : e.writer().callsFor(desk.left[0]))
        EXPECT_FALSE(call.writeSize && call.frame.width() == 300);
    // Three starts and two stops have happened by now, so the number follows the starts.
    EXPECT_EQ(e.wm->generation, 3u);
}

TEST(WindowManagerCore, RetileSendsEveryFrameAgainWithItsSize) {
    Engine e;
    TwoDisplayDesk desk(e.system());
    e.startAndSettle();
    // After settling, the windows already stand where they belong, so a write recorded from here
    // on is one that retile asked for although nothing had changed.
    e.writer().clearRecords();
    e.wm->retile();
    e.platform.advance(1);
    for (WindowID id : {desk.left[0], desk.left[1], desk.right[0], desk.right[1]}) {
        auto calls = e.writer().callsFor(id);
        ASSERT_FALSE(calls.empty()) << id;
        // The first write to each window must carry the size too, not just the position.
        EXPECT_TRUE(calls.front().writeSize);
    }
    // Stopped: retile does nothing.
    e.wm->stop();
    e.writer().clearRecords();
    e.wm->retile();
    EXPECT_TRUE(e.writer().calls().empty());
}

TEST(WindowManagerCore, DiscoveryWaitsAtMostOneAndAHalfSecondsAndPlacesLateAnswersLater) {
    Engine e;
    TwoDisplayDesk desk(e.system());
    // Only the terminal is slow. The editor answers at once, but its windows are held back as well
    // until the wait is over.
    e.system().setAnswerDelay(20, 2.0); // the terminal answers late
    e.wm->start();
    // The two steps bracket the limit: at 1.49 s nothing is placed, at 1.51 s the editor's windows
    // are. The terminal's display has no strip at all until its answer comes at 2 s.
    e.platform.advance(1.49);
    EXPECT_TRUE(e.wm->strips.empty()) << "still waiting for the terminal";
    e.platform.advance(0.02);
    EXPECT_EQ(e.strip(keyOf(kLeft)).windows(), desk.left);
    EXPECT_FALSE(e.wm->strips.contains(keyOf(kRight)));
    EXPECT_TRUE(e.writer().callsFor(desk.right[0]).empty());

    e.platform.advance(2);
    EXPECT_EQ(e.strip(keyOf(kRight)).windows(), desk.right);
    for (WindowID id : desk.right)
        EXPECT_EQ(e.system().window(id)->frame, kStartFrames(desk).at(id)) << id;
}

TEST(WindowManagerCore, BurstOfRelayoutsSavesTheSessionOnceASecondAfterTheLast) {
    TempFolder folder;
    const auto file = folder.path / "session.json";
    Engine e(Config{}, file);
    TwoDisplayDesk desk(e.system());
    e.startAndSettle();
    e.platform.advance(2);
    e.store->flush();
    ASSERT_TRUE(std::filesystem::exists(file));
    // Removed so that the file's presence later proves a new save.
    std::filesystem::remove(file);

    // The last of the ten relayouts comes 0.1 s before the loop ends. Another 0.85 s makes 0.95 s
    // since then, still too early to save; the final 0.1 s makes 1.05 s, and the file must be
    // there. A delay counted from the first relayout would have saved during the loop or soon
    // after it.
    for (int i = 0; i < 10; ++i) {
        e.wm->relayout(e.wm->everyKey(), true, WindowManager::ScrollPolicy::reveal, true, false);
        e.platform.advance(0.1);
    }
    e.platform.advance(0.85);
    // flush does not bring a scheduled save forward, so the file may still not exist here.
    e.store->flush();
    EXPECT_FALSE(std::filesystem::exists(file));
    e.platform.advance(0.1);
    e.store->flush();
    ASSERT_TRUE(std::filesystem::exists(file));
    SavedSession saved = SessionFile::load(file);
    EXPECT_EQ(saved.strips.size(), 2u);
    ASSERT_EQ(saved.setups.size(), 1u);
    EXPECT_EQ(saved.setups[0].displays, (std::vector<std::string>{"left", "right"}));
}

// ---- Configuration ----------------------------------------------------------------------------

TEST(WindowManagerCore, ApplyReconfiguresInputOnlyWhenItsOptionsChange) {
    struct Case {
        const char* name;
        // Applied to the defaults before the start; change is then applied on top while the
        // manager is running.
        std::function<void(Config&)> base;
        std::function<void(Config&)> change;
        std::optional<InputOptions> configured; // none: the input source is left alone
    };
    // The three input options are the number of swipe fingers, focus following the mouse and chord
    // scrolling. What counts is the options that result, not the settings touched: with swipes
    // off, a new finger count has no effect on them, so the input is left alone. Turning swipes on
    // together with four fingers yields {4, false, true}.
    const std::vector<Case> cases{
        {"fingers while swipes are off", [](Config& c) { c.swipeEnabled = false; },
         [](Config& c) { c.swipeFingers = 4; }, std::nullopt},
        {"swipes turned on", [](Config& c) { c.swipeEnabled = false; },
         [](Config& c) {
             c.swipeEnabled = true;
             c.swipeFingers = 4;
         },
         InputOptions{4, false, true}},
        {"focus follows the mouse", [](Config&) {}, [](Config& c) { c.focusFollowsMouse = true; },
         InputOptions{3, true, true}},
        {"chord scrolling off", [](Config&) {}, [](Config& c) { c.chordScroll = false; },
         InputOptions{3, false, false}},
        {"default width only", [](Config&) {}, [](Config& c) { c.defaultWidth = 0.7; }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config base;
        c.base(base);
        Engine e(base);
        TwoDisplayDesk desk(e.system());
        e.startAndSettle();
        // Taken after the start, which may have configured the input and refreshed the overlays
        // already, so the checks below look only at the increase.
        const auto configurations = e.input().configurations().size();
        const int refreshes = e.overlays().count("refresh");
        e.writer().clearRecords();

        Config next = base;
        c.change(next);
        e.wm->apply(next);
        e.platform.advance(1);

        EXPECT_EQ(e.wm->config, next);
        if (c.configured) {
            ASSERT_EQ(e.input().configurations().size(), configurations + 1);
            EXPECT_EQ(e.input().configurations().back(), *c.configured);
        } else {
            EXPECT_EQ(e.input().configurations().size(), configurations);
        }
        // None of these settings moves a window; the overlays are refreshed once, always.
        EXPECT_TRUE(e.writer().calls().empty());
        EXPECT_EQ(e.overlays().count("refresh"), refreshes + 1);
    }
}

TEST(WindowManagerCore, ApplyRelayoutsForLayoutSettingsAndReclassifiesForFloatRules) {
    Engine e;
    TwoDisplayDesk desk(e.system());
    e.startAndSettle();

    // Starts from the running configuration, so that the gap is the only difference apply can
    // find.
    Config wider = e.wm->config;
    wider.gap = 24;
    e.wm->apply(wider);
    e.platform.advance(1);
    // A gap of 24: halves of 1440 are round(1416 / 2 - 24) = 684 wide at x 24 and 732, 827 high at
    // y 49; of 1920, 924 wide at x 1464 and 2412, 1007 high.
    const std::map<WindowID, Rect> gapped{{desk.left[0], {24, 49, 684, 827}},
                                          {desk.left[1], {732, 49, 684, 827}},
                                          {desk.right[0], {1464, 49, 924, 1007}},
                                          {desk.right[1], {2412, 49, 924, 1007}}};
    for (const auto& [id, frame] : gapped)
        EXPECT_EQ(e.system().window(id)->frame, frame) << id;

    // Built on the wider configuration, so this time only the rule differs. It has no title
    // pattern and therefore covers both terminal windows.
    Config floats = wider;
    floats.appRules.push_back(AppRule("com.example.term", std::nullopt, true));
    e.wm->apply(floats);
    e.platform.advance(1);
    // The new rule reaches windows that are already open and tiled. Their strip stays in the
    // table, empty, and the left one is not touched.
    for (WindowID id : desk.right)
        EXPECT_EQ(e.wm->windows.at(id)->state, ManagedWindow::State::floating);
    EXPECT_TRUE(e.strip(keyOf(kRight)).isEmpty());
    EXPECT_EQ(e.strip(keyOf(kLeft)).windows(), desk.left);
}

TEST(WindowManagerCore, ApplyWhileStoppedOnlyStoresTheConfiguration) {
    Engine e;
    Config next;
    next.focusFollowsMouse = true;
    next.gap = 30;
    next.detailedLogging = true;
    e.wm->apply(next);
    EXPECT_EQ(e.wm->config, next);
    // Detailed logging is switched at once, even with the manager stopped, while the input and the
    // overlays are left alone.
    EXPECT_TRUE(brevant::Log::detailed());
    EXPECT_TRUE(e.input().configurations().empty());
    EXPECT_TRUE(e.overlays().calls().empty());
    // Also puts the logging switch back. It is shared by the whole process and would otherwise
    // stay on for later tests.
    e.wm->apply(Config{});
    EXPECT_FALSE(brevant::Log::detailed());
}

// ---- Events -----------------------------------------------------------------------------------

TEST(WindowManagerCore, EventsAreIgnoredWhileStopped) {
    Engine e;
    e.wm->handle(InputEvent{InputEvent::MouseDown{{5, 6}}});
    e.wm->handle(InputEvent{InputEvent::KeyDown{}});
    e.wm->handle(SystemEvent{SystemEvent::AccessibilityChanged{}});
    // Zero and (-1, -1) are the values from before any click, so the mouse event was dropped
    // before it reached its handler.
    EXPECT_EQ(e.wm->lastClick, 0);
    EXPECT_EQ(e.wm->lastClickPoint, (Point{-1, -1}));
    EXPECT_FALSE(e.wm->chord().used);
    EXPECT_TRUE(e.overlays().calls().empty());
}

TEST(WindowManagerCore, MouseAndKeyEventsReachTheirHandlers) {
    Engine e;
    e.startAndSettle();
    // Moves the clock off its starting value, so that lastClick cannot match now merely by being
    // zero.
    e.platform.advance(3);
    ASSERT_TRUE(e.input().mouseDown({40, 50}));
    EXPECT_EQ(e.wm->lastClick, e.platform.scheduler->now());
    EXPECT_EQ(e.wm->lastClickPoint, (Point{40, 50}));
    EXPECT_EQ(e.overlays().count("clickedElsewhere"), 1);

    e.input().watchKeys(true);
    EXPECT_FALSE(e.wm->chord().used);
    ASSERT_TRUE(e.input().pressKey());
    EXPECT_TRUE(e.wm->chord().used);
}

TEST(WindowManagerCore, ReleasingTheChordEndsAHistoryWalk) {
    struct Case {
        Modifiers held;
        bool walkEnds;
    };
    // The walk lasts while both control and option are held, and adding shift does not disturb it.
    // Letting go of option alone is enough to end it.
    const Modifiers chord = Modifiers::control() | Modifiers::option();
    for (const Case& c : {Case{chord, false}, Case{chord | Modifiers::shift(), false},
                          Case{Modifiers::control(), true}, Case{Modifiers::none(), true}}) {
        Engine e;
        TwoDisplayDesk desk(e.system());
        e.startAndSettle();
        e.wm->setFocusedID(desk.left[0]);
        e.wm->setFocusedID(desk.left[1]);
        // Index 1 is the older entry: the history stands at left[1], left[0], so the walk has
        // arrived at left[0], which is focused next.
        e.wm->historyWalk = 1;
        e.wm->setFocusedID(desk.left[0]); // reached by the walk: the history keeps its order
        ASSERT_EQ(e.wm->focusHistory, (std::vector<WindowID>{desk.left[1], desk.left[0]}));

        // The chord is pressed first, so that the second call is a change from holding it.
        e.input().holdModifiers(chord);
        e.input().holdModifiers(c.held);
        if (c.walkEnds) {
            EXPECT_FALSE(e.wm->historyWalk);
            // Only when the walk ends does the window it stopped at move to the front. During the
            // walk the order has to stay, or index 1 would point to another window after each
            // step.
            EXPECT_EQ(e.wm->focusHistory, (std::vector<WindowID>{desk.left[0], desk.left[1]}));
        } else {
            EXPECT_EQ(e.wm->historyWalk, 1);
            EXPECT_EQ(e.wm->focusHistory, (std::vector<WindowID>{desk.left[1], desk.left[0]}));
        }
    }
}

TEST(WindowManagerCore, SystemEventsReachTheirHandlers) {
    Engine e;
    TwoDisplayDesk desk(e.system());
    e.startAndSettle();

    // A closed window leaves its strip, which closes up.
    e.system().closeWindow(desk.left[0]);
    EXPECT_FALSE(e.wm->windows.contains(desk.left[0]));
    EXPECT_EQ(e.strip(keyOf(kLeft)).windows(), std::vector<WindowID>{desk.left[1]});
    e.platform.advance(1);
    EXPECT_EQ(e.system().window(desk.left[1])->frame, (Rect{10, 35, 705, 855})) << "alone at the start";

    // An app that quits takes its windows along, and the writer forgets it.
    e.system().terminateApp(20);
    EXPECT_TRUE(e.strip(keyOf(kRight)).isEmpty());
    EXPECT_FALSE(e.wm->windows.contains(desk.right[0]));
    // The minimized window was in no strip, yet it belongs to the same app and has to go too.
    EXPECT_FALSE(e.wm->windows.contains(desk.minimized));
    EXPECT_EQ(e.writer().forgottenApps(), std::vector<ProcessID>{20});

    e.overlays().clear();
    e.system().changeReduceMotion(true);
    EXPECT_EQ(e.overlays().names(), std::vector<std::string>{"refresh"});

    e.overlays().clear();
    e.system().switchSpace("left", 0);
    EXPECT_EQ(e.overlays().count("spaceChanged"), 1);

    // Read just before the displays change, so the earlier events in this test do not count.
    const int changes = e.changes;
    e.system().changeDisplays({kLeft});
    EXPECT_EQ(e.wm->displays, std::vector<Display>{kLeft});
    EXPECT_EQ(e.changes, changes + 1);
}

TEST(WindowManagerCore, FocusedWindowIsNotedInTheHistoryOncePerChange) {
    Engine e;
    e.wm->setFocusedID(7);
    e.wm->setFocusedID(7);
    e.wm->setFocusedID(std::nullopt);
    e.wm->setFocusedID(8);
    e.wm->setFocusedID(7);
    // Step by step: 7 gives [7], the repeat and the nullopt add nothing, 8 gives [8, 7], and the
    // second visit to 7 moves it to the front instead of adding it again.
    EXPECT_EQ(e.wm->focusHistory, (std::vector<WindowID>{7, 8}));
    for (WindowID id = 100; id < 170; ++id)
        e.wm->setFocusedID(id);
    // Seventy more windows, 100 to 169, run past the limit of 64. The newest is kept at the front,
    // so it is the oldest entries that drop out.
    EXPECT_EQ(e.wm->focusHistory.size(), 64u);
    EXPECT_EQ(e.wm->focusHistory.front(), 169u);
}

// A display 1,000 points wide with four half-width columns, so the strip is wider than it.
struct SwipeDesk {
    Display display = TestPlatform::display("wide", {0, 0, 1000, 800});
    std::vector<WindowID> ids;
    explicit SwipeDesk(Engine& e) {
        e.system().setDisplays({display});
        ids = e.platform.addAppWithWindows(30, "com.example.viewer", "Viewer", 4, {500, 500});
        e.input().setPointer({500, 400});
    }
};

TEST(WindowManagerCore, SwipesAreScaledByTheDisplayWidthAndSensitivity) {
    struct Case {
        double sensitivity;
        double delta;
        double expectedScroll; // change of the strip's scroll
    };
    // The strip scrolls by minus delta times display width times sensitivity: 0.1 × 1000 × 1.5 =
    // 150, and 0.05 × 1000 × 2.0 = 100. A negative delta raises the scroll.
    for (const Case& c : {Case{1.5, -0.1, 150}, Case{1.0, -0.1, 100}, Case{2.0, -0.05, 100}}) {
        Config config;
        config.swipeSensitivity = c.sensitivity;
        Engine e(config);
        SwipeDesk desk(e);
        e.startAndSettle();
        const StripKey key{"wide", 0, 0};
        const double before = e.strip(key).scroll;
        // The beginning of the swipe is what ties the gesture to a strip. A move without it
        // changes nothing, as the next test shows.
        ASSERT_TRUE(e.input().send(InputEvent{InputEvent::SwipeBegan{}}));
        ASSERT_TRUE(e.wm->scroll().key);
        ASSERT_TRUE(e.input().send(InputEvent{InputEvent::SwipeMoved{c.delta}}));
        EXPECT_DOUBLE_EQ(e.strip(key).scroll - before, c.expectedScroll) << c.sensitivity;
    }
}

TEST(WindowManagerCore, ChordScrollingIsUnscaledAndEndsSafely) {
    Config config;
    // Would double the distance if it applied to chord scrolling, so the 240 below shows that it
    // does not.
    config.swipeSensitivity = 2.0;
    Engine e(config);
    SwipeDesk desk(e);
    e.startAndSettle();
    const StripKey key{"wide", 0, 0};

    // A swipe that moves no strip does nothing.
    e.writer().clearRecords();
    // No SwipeBegan came first, so the controller holds no strip to move.
    ASSERT_TRUE(e.input().send(InputEvent{InputEvent::SwipeMoved{-0.2}}));
    EXPECT_EQ(e.strip(key).scroll, 0);
    EXPECT_TRUE(e.writer().calls().empty());

    ASSERT_TRUE(e.input().send(InputEvent{InputEvent::ScrollBegan{}}));
    // Scrolling counts as a use of the chord, just as pressing a key does.
    EXPECT_TRUE(e.wm->chord().used);
    ASSERT_TRUE(e.input().send(InputEvent{InputEvent::ScrollMoved{-240}}));
    // The delta is already in points: -240 moves the strip by 240, with neither the display width
    // nor the sensitivity multiplied in.
    EXPECT_DOUBLE_EQ(e.strip(key).scroll, 240);

    // The strip's display goes away before the gesture ends: the controller resets, nothing settles.
    e.wm->displays.clear();
    // The 500 passed with the end of the gesture must have no effect once the display is gone. The
    // controller lets go of its strip, and the scroll stays at 240.
    ASSERT_TRUE(e.input().send(InputEvent{InputEvent::ScrollEnded{500}}));
    EXPECT_FALSE(e.wm->scroll().key);
    EXPECT_DOUBLE_EQ(e.strip(key).scroll, 240);
}

} // namespace
} // namespace window_manager_core_tests
} // namespace varandel
