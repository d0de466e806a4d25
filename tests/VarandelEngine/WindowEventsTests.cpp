/*
 * Puts a simulated desktop through window events (close, minimize, restore, retitle, app hide and
 * app quit) and checks what the window manager makes of them. A test lays out a scene, triggers
 * the event, moves the scene's clock forward and then compares window states, strips, overlay
 * calls and writer records. Much of the checking is by exact count, so the records left by the
 * setup have to be cleared before the event under test. Some tests also set the manager's own
 * tables by hand to reach a starting state.
 */
#include "VarandelEngine/EventsTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace window_events_tests {
namespace {

using eventstest::kMain;
using eventstest::LogCapture;
using eventstest::Scene;
using State = ManagedWindow::State;

// A running manager with an editor of `count` tiled windows, laid out and settled.
struct Desk : Scene {
    std::vector<WindowID> ids; // left to right
    // Clears what the start recorded in the overlays and the desk, so tests can compare counts
    // with fixed numbers. The writer's records stay; floatQuietly clears those as well.
    explicit Desk(int count = 3, Config config = Config{}) : Scene(std::move(config)) {
        ids = startWithEditor(count);
        overlays->clear();
        desk->clearRequests();
    }
    // Sends only the event, which lets a test report a restore for a window that was never
    // minimized.
    void emit(WindowEvent event, WindowID id, ProcessID pid = 10) {
        desk->emit(SystemEvent::Window{event, testHandle(id), pid});
    }
    // Takes a window out of the strips as the float toggle would.
    void makeFloating(WindowID id) {
        auto w = window(id);
        // Only the strip named by removeFromStrip is laid out again; without a key there is no
        // layout.
        if (auto key = wm->removeFromStrip(*w))
            wm->relayout({*key}, false, WindowManager::ScrollPolicy::reveal, true, false);
        // The state is set by hand after the removal, as the hidden-app test does too.
        w->state = State::floating;
    }
    // Floats a window, lets that settle and forgets what the overlays and the writer recorded.
    void floatQuietly(WindowID id) {
        makeFloating(id);
        // The clock has to run before the records are cleared, or writes from closing the gap
        // would count against the test that follows.
        advance(1);
        overlays->clear();
        writer().clearRecords();
    }
};

TEST(WindowEvents, EachEventLeavesTheWindowAndItsStripAsExpected) {
    struct Case {
        const char* name;
        WindowEvent event;
        int target;                 // position in the strip
        int focused;                // focused column before
        bool activeStrip;           // the strip is the active one
        std::optional<State> state; // none: no longer tracked
        std::vector<int> left;      // positions still in the strip
        bool indicator;             // the strip indicator flashed
        bool focusRequest;          // the strip's new focused window asked for 0.05 s later
    };
    // Closing a window flashes the indicator in each closing case here, but a focus request needs
    // two things at once: the closed window was the focused one and its strip was the active one.
    // Only the first case has both. Minimizing the focused window takes it out of the strip with
    // neither a flash nor a request.
    const std::vector<Case> cases{
        {"closing the focused window of the active strip",
         WindowEvent::destroyed,
         1,
         1,
         true,
         std::nullopt,
         {0, 2},
         true,
         true},
        {"closing a window that was not focused",
         WindowEvent::destroyed,
         0,
         2,
         true,
         std::nullopt,
         {1, 2},
         true,
         false},
        {"closing the focused window of another strip",
         WindowEvent::destroyed,
         1,
         1,
         false,
         std::nullopt,
         {0, 2},
         true,
         false},
        {"minimizing", WindowEvent::minimized, 1, 1, true, State::minimized, {0, 2}, false, false},
        {"a move of a tiled window", WindowEvent::moved, 1, 1, true, State::tiled, {0, 1, 2}, false, false},
        {"restoring a window that is not minimized",
         WindowEvent::restored,
         1,
         1,
         true,
         State::tiled,
         {0, 1, 2},
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk s;
        const WindowID id = s.ids.at(static_cast<std::size_t>(c.target));
        // Both are set straight on the manager. With no active key, closing the focused window of
        // this strip must not pull the focus over.
        s.wm->strips[kMain].focusColumn(c.focused);
        s.wm->activeKey = c.activeStrip ? std::optional<StripKey>(kMain) : std::nullopt;
        // Width and strip are copied before the event, because the column may be gone afterwards.
        const double width = s.findStrip(kMain)->columns[static_cast<std::size_t>(c.target)].width;
        const Strip before = *s.findStrip(kMain);
        if (c.event == WindowEvent::destroyed)
            s.system().closeWindow(id);
        else
            s.emit(c.event, id);

        // The table speaks of positions at the start. Because ids keeps that order, position 2
        // still means the third window after the second has left.
        std::vector<WindowID> left;
        for (int i : c.left)
            left.push_back(s.ids.at(static_cast<std::size_t>(i)));
        EXPECT_EQ(s.stripWindows(kMain), left);
        auto w = s.window(id);
        // A window that is no longer tracked comes out as nullopt, which is how the table writes
        // it.
        EXPECT_EQ(w ? std::optional<State>(w->state) : std::nullopt, c.state);
        if (c.event == WindowEvent::minimized) {
            // The slot remembers the column index and its width: minimizing position 1 must leave
            // column 1 with the width read before the event.
            ASSERT_TRUE(w->slot);
            EXPECT_EQ(*w->slot, (ManagedWindow::Slot{c.target, width}));
        }
        if (c.event == WindowEvent::moved || c.event == WindowEvent::restored) {
            EXPECT_EQ(*s.findStrip(kMain), before);
            // The sum is zero only if none of the three queries was made for this window.
            EXPECT_EQ(s.desk->fullScreenCount(id) + s.desk->framesCount(id) + s.desk->factsCount(id), 0)
                << "nothing is asked";
        }
        EXPECT_EQ(s.overlays->count("showStrip"), c.indicator ? 1 : 0);
        if (c.indicator) {
            EXPECT_EQ(s.overlays->last("showStrip")->flag, false);
        }

        // The strip's new focus is read at once, then the two steps bracket the 0.05 s delay:
        // nothing may be asked at 0.04 s, and the request must be there at 0.06 s.
        const auto next = s.findStrip(kMain)->focusedWindow();
        s.advance(0.04);
        EXPECT_EQ(s.desk->count("focus"), 0);
        s.advance(0.02);
        if (c.focusRequest) {
            ASSERT_TRUE(next);
            EXPECT_EQ(s.requests("focus", *next), 1);
            // The focus moves on without the pointer being warped to the window.
            EXPECT_TRUE(s.input().warps().empty());
        } else {
            EXPECT_EQ(s.desk->count("focus"), 0);
        }
    }
}

TEST(WindowEvents, AClosedStripIsLaidOutAndAClosedFloatingWindowOnlyRefreshes) {
    Desk s;
    s.floatQuietly(s.ids[2]);

    // The window is in no strip by now, so its closing has nothing to lay out and no indicator to
    // flash.
    s.system().closeWindow(s.ids[2]);
    EXPECT_FALSE(s.window(s.ids[2]));
    EXPECT_EQ(s.overlays->count("refresh"), 1);
    EXPECT_EQ(s.overlays->count("showStrip"), 0);
    s.advance(1);
    EXPECT_TRUE(s.writer().calls().empty()) << "no strip is laid out";

    // The capture starts after the first close, so only the tiled window's log line can be
    // counted.
    LogCapture log;
    s.system().closeWindow(s.ids[0]);
    s.advance(1);
    EXPECT_EQ(log.count("Editor#" + std::to_string(s.ids[0]) + " closed", "windows"), 1);
    EXPECT_EQ(s.stripWindows(kMain), (std::vector<WindowID>{s.ids[1]}));
    // Compared with the place the strip gives the window, so the check does not depend on fixed
    // coordinates.
    EXPECT_EQ(s.wm->animator->target(s.ids[1]), s.slot(kMain, s.ids[1])) << "the strip closed up";
}

TEST(WindowEvents, ARestoredWindowReturnsToItsSlotOrToTheLevelShownNow) {
    struct Case {
        const char* name;
        bool otherLevelShown;
        int level;
        int column;
    };
    // Column 2 is minimized in both cases. If level 0 is still shown the window returns to column
    // 2; if level 1 has been shown meanwhile it goes there, as column 0. It keeps its width of 0.4
    // either way.
    for (const auto& c : std::vector<Case>{{"its strip still shown", false, 0, 2},
                                           {"another level shown meanwhile", true, 1, 0}}) {
        SCOPED_TRACE(c.name);
        Desk s(4);
        // A width of its own, so finding 0.4 again after the restore shows that it was remembered.
        s.wm->strips[kMain].columns[2].width = 0.4;
        const WindowID id = s.ids[2];
        s.system().userMinimize(id, true);
        ASSERT_EQ(s.window(id)->state, State::minimized);
        // The level changes while the window is minimized, so its slot refers to a level no longer
        // shown.
        if (c.otherLevelShown) s.wm->show(1, kMain, false);
        LogCapture log;

        s.system().userMinimize(id, false);
        s.advance(0.5);

        const StripKey key = kMain.at(c.level);
        auto w = s.window(id);
        EXPECT_EQ(w->state, State::tiled);
        EXPECT_EQ(w->key, key);
        EXPECT_FALSE(w->slot) << "the slot is used up";
        const Strip& strip = *s.findStrip(key);
        auto at = strip.locate(id);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->column, c.column);
        EXPECT_DOUBLE_EQ(strip.columns[static_cast<std::size_t>(at->column)].width, 0.4);
        EXPECT_EQ(strip.focusedWindow(), id);
        EXPECT_EQ(log.count("Editor#" + std::to_string(id) + " back from the Dock", "windows"), 1);
    }
}

TEST(WindowEvents, AMinimizedFloatingWindowLeavesNothingBehind) {
    Desk s;
    s.floatQuietly(s.ids[1]);
    // A floating window has no column to remember, so it gets no slot, and no strip needs a new
    // layout.
    s.system().userMinimize(s.ids[1], true);
    s.advance(1);
    EXPECT_EQ(s.window(s.ids[1])->state, State::minimized);
    EXPECT_FALSE(s.window(s.ids[1])->slot);
    EXPECT_TRUE(s.writer().calls().empty());
    EXPECT_EQ(s.overlays->count("refresh"), 0);
}

TEST(WindowEvents, TitleRulesMoveAWindowOnlyWhileItIsNew) {
    struct Case {
        const char* name;
        double age;
        const char* title;
        State state;
        int refreshes;
    };
    // The rule's "private" is expected to match "Private notes" whatever the case. The age limit
    // lies between four and six seconds: past it the title is still taken over and the overlays
    // refreshed, but the window stays tiled.
    const std::vector<Case> cases{
        {"four seconds after it was first seen", 4, "Private notes", State::floating, 1},
        {"six seconds after", 6, "Private notes", State::tiled, 1},
        {"an unchanged title", 4, "Editor 2", State::tiled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        config.appRules = {AppRule("com.example.editor", std::string("private"), true)};
        Desk s(3, config);
        auto w = s.window(s.ids[1]);
        // The last case relies on this title, as it sends the same one again.
        ASSERT_EQ(w->title, "Editor 2");
        // The first sighting is moved back instead of running the clock, so nothing else happens
        // in between.
        w->seen = s.now() - c.age;
        s.system().retitle(s.ids[1], c.title);
        s.advance(1);
        EXPECT_EQ(w->title, c.title);
        EXPECT_EQ(w->state, c.state);
        // A 1 in the table stands for one or more refreshes, a 0 for none.
        EXPECT_EQ(s.overlays->count("refresh") >= 1, c.refreshes >= 1);
        if (c.refreshes == 0) {
            EXPECT_EQ(s.overlays->count("refresh"), 0);
        }
    }
}

TEST(WindowEvents, AHiddenAppLeavesItsStripsAndComesBackBesideTheFocus) {
    Scene s;
    s.platform.addAppWithWindows(10, "com.example.editor", "Editor", 2);
    s.platform.addAppWithWindows(20, "com.example.term", "Term", 2);
    s.startAndSettle();
    const auto editor = s.desk->windowsOf(10);
    const auto term = s.desk->windowsOf(20);
    // One of the editor's windows floats.
    const WindowID floating = editor[1];
    // Floated by hand so that the test can show hiding and unhiding pass over it: it stays
    // floating and out of the strip throughout.
    s.wm->removeFromStrip(*s.window(floating));
    s.window(floating)->state = State::floating;
    s.wm->strips[kMain].focusWindow(term[0]);

    s.system().hideApp(10, true);
    EXPECT_EQ(s.window(editor[0])->state, State::hidden);
    EXPECT_EQ(s.window(floating)->state, State::floating);
    EXPECT_FALSE(s.findStrip(kMain)->contains(editor[0]));
    // The hold is an absolute time, so it is checked before the clock moves on.
    EXPECT_EQ(s.focus().holdNextUntil, s.now() + 1.0);
    s.advance(1);

    s.system().hideApp(10, false);
    s.advance(1);
    const Strip& strip = *s.findStrip(kMain);
    EXPECT_EQ(s.window(editor[0])->state, State::tiled);
    EXPECT_EQ(s.window(floating)->state, State::floating);
    auto at = strip.locate(editor[0]);
    ASSERT_TRUE(at);
    // Unlike a minimized window, which gets its slot back, a window of a hidden app is placed
    // anew: in the column after the focused one and with its opening width.
    EXPECT_EQ(at->column, strip.locate(term[0])->column + 1) << "right after the focused column";
    EXPECT_DOUBLE_EQ(strip.columns[static_cast<std::size_t>(at->column)].width,
                     s.wm->openingWidth(*s.window(editor[0])));
    EXPECT_EQ(strip.focusedWindow(), term[0]) << "it does not take focus";
    EXPECT_FALSE(strip.contains(floating));
}

TEST(WindowEvents, AnAppQuittingWithWindowsOnTwoLevels) {
    Scene s;
    s.platform.addAppWithWindows(10, "com.example.editor", "Editor", 3);
    s.platform.addAppWithWindows(20, "com.example.term", "Term", 1);
    s.startAndSettle();
    const auto editor = s.desk->windowsOf(10);
    const WindowID term = s.desk->windowsOf(20).at(0);
    // Level 0 holds two editor windows with the terminal between them and level 1 holds the third,
    // so the quit touches two strips at once.
    s.setLevels(kMain, {{editor[0], term, editor[1]}, {editor[2]}});
    // The focused window is one of those about to vanish, which is what the focusedID check below
    // depends on.
    s.wm->setFocusedID(editor[1]);
    s.advance(1);
    s.overlays->clear();
    LogCapture log;

    s.system().terminateApp(10);

    EXPECT_EQ(log.count("Editor quit: 3 window(s) gone", "windows"), 1);
    for (WindowID id : editor) {
        EXPECT_FALSE(s.window(id));
        EXPECT_FALSE(s.wm->handles.count(testHandle(id)));
        EXPECT_EQ(std::count(s.wm->focusHistory.begin(), s.wm->focusHistory.end(), id), 0);
    }
    EXPECT_EQ(s.stripWindows(kMain), (std::vector<WindowID>{term}));
    // The strip of level 1 stays in the table, only empty.
    EXPECT_TRUE(s.findStrip(kMain.at(1))->isEmpty());
    EXPECT_EQ(s.overlays->count("refresh"), 1) << "one layout for both strips";
    EXPECT_EQ(s.focus().holdNextUntil, s.now() + 1.0) << "the shown level lost windows";
    EXPECT_FALSE(s.wm->focusedID()) << "a dead window is not left focused";
    EXPECT_EQ(s.writer().forgottenApps(), (std::vector<ProcessID>{10}));
    EXPECT_EQ(s.desk->requests("disconnect").size(), 1u);

    // The system may report the same quit twice.
    s.desk->emit(SystemEvent::AppTerminated{10});
    // By the second report the app's windows are already gone, so it adds neither a log line nor a
    // refresh.
    EXPECT_EQ(log.count("Editor quit: 3 window(s) gone", "windows"), 1);
    EXPECT_EQ(s.overlays->count("refresh"), 1);
}

TEST(WindowEvents, AForgottenWindowLeavesNothingToTheNextOneWithItsNumber) {
    Desk s;
    const WindowID id = s.ids[1];
    const auto old = s.window(id);
    // Two entries in the focus history, to show that closing removes the closed window's entry and
    // leaves the other.
    s.wm->setFocusedID(s.ids[0]);
    s.wm->setFocusedID(id);
    // Each table gets an entry for the window by hand, since the checks after the close would also
    // pass on tables that had been empty all along.
    s.wm->ownHeights[id] = 500;
    s.wm->minWidths[id] = 400;
    s.wm->resizingOnItsOwn[id] = s.now() + 10;
    s.wm->floatsBeforeFilling[id] = Rect{1, 2, 3, 4};
    s.wm->floatMoveChecks.insert(id);
    s.focus().heldBack = id;

    s.system().closeWindow(id);

    EXPECT_FALSE(s.wm->windows.count(id));
    EXPECT_FALSE(s.wm->handles.count(testHandle(id)));
    EXPECT_FALSE(s.wm->ownHeights.count(id));
    EXPECT_FALSE(s.wm->minWidths.count(id));
    EXPECT_FALSE(s.wm->resizingOnItsOwn.count(id));
    EXPECT_FALSE(s.wm->floatsBeforeFilling.count(id));
    EXPECT_FALSE(s.wm->floatMoveChecks.count(id));
    EXPECT_EQ(std::count(s.wm->focusHistory.begin(), s.wm->focusHistory.end(), id), 0);
    EXPECT_EQ(std::count(s.wm->focusHistory.begin(), s.wm->focusHistory.end(), s.ids[0]), 1);
    EXPECT_NE(s.wm->focusedID(), id);
    EXPECT_FALSE(s.focus().heldBack);
    EXPECT_FALSE(s.writer().appliedFrame(id));
    EXPECT_EQ(std::count(s.writer().forgottenWindows().begin(), s.writer().forgottenWindows().end(), id), 1);

    // The number comes back on a new window of another size: it starts afresh.
    s.system().openWindow(TestWindow{.id = id, .pid = 10, .title = "again", .frame = {50, 50, 500, 400}});
    s.advance(2);
    auto fresh = s.window(id);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old);
    // The 500 and 400 noted for the earlier window must not shape the new one that carries the
    // same number.
    EXPECT_FALSE(s.wm->ownHeights.count(id));
    EXPECT_FALSE(s.wm->minWidths.count(id));
}

} // namespace
} // namespace window_events_tests
} // namespace varandel
