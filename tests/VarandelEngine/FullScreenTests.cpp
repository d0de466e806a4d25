/*
 * Runs a window manager against a simulated system to check how a tiled window trades its strip
 * column for full screen and gets it back, and which resize reports make the engine ask about full
 * screen or read a frame. Each test builds a fresh Stage, changes the simulated system or the
 * manager's records, then advances the clock, because part of the reaction comes only after a
 * delay. The checks compare a window's state and saved slot with what the strip really holds.
 */
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/EventsTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace full_screen_tests {
namespace {

using eventstest::kMain;
using eventstest::LogCapture;
using eventstest::Scene;
using State = ManagedWindow::State;

// A running manager with an editor of three tiled windows at widths 0.3, 0.4 and 0.6.
struct Stage : Scene {
    std::vector<WindowID> ids; // left to right
    // All different, so a window that came back with a neighbour's width would fail the test.
    std::vector<double> widths{0.3, 0.4, 0.6};
    Stage() {
        ids = startWithEditor(3);
        Strip& strip = wm->strips[kMain];
        for (std::size_t i = 0; i < widths.size(); ++i)
            strip.columns[i].width = widths[i];
        // The widths above were written straight into the columns, so the windows need this layout
        // pass to take them on.
        wm->relayout({kMain}, false, WindowManager::ScrollPolicy::reveal, true, false);
        advance(1);
    }
    // Reads the strip rather than the window's record, so the two can be checked against each
    // other. Empty means the main strip does not hold the window; the strip itself must exist.
    std::optional<int> columnOf(WindowID id) const {
        auto at = findStrip(kMain)->locate(id);
        return at ? std::optional<int>(at->column) : std::nullopt;
    }
};

TEST(FullScreen, AWindowLeavesItsSlotForFullScreenAndComesBackToIt) {
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        Stage s;
        const WindowID id = s.ids[static_cast<std::size_t>(position)];
        LogCapture log;

        s.system().userSetFullScreen(id, true);
        s.advance(0.01);
        auto w = s.window(id);
        EXPECT_EQ(w->state, State::fullscreen);
        ASSERT_TRUE(w->slot);
        // The slot keeps the column index and width from before: the middle window saves 1 and
        // 0.4.
        EXPECT_EQ(*w->slot, (ManagedWindow::Slot{position, s.widths[static_cast<std::size_t>(position)]}));
        EXPECT_FALSE(s.columnOf(id));
        EXPECT_EQ(w->key, kMain) << "it keeps its key";
        // The window has already left the strip, so this visits its two neighbours.
        for (WindowID other : s.stripWindows(kMain)) {
            EXPECT_FALSE(s.wm->animator->isMoving(other)) << "the strip closes up without animation";
            EXPECT_EQ(s.wm->animator->target(other), s.slot(kMain, other));
        }
        EXPECT_EQ(log.count("Editor#" + std::to_string(id) + " went full screen", "windows"), 1);
        s.advance(1);
        EXPECT_EQ(w->state, State::fullscreen) << "the resize check leaves a full-screen window alone";

        s.system().userSetFullScreen(id, false);
        s.advance(0.65);
        EXPECT_EQ(w->state, State::fullscreen) << "the way back waits for the system's animation";
        // Still full screen after 0.65 s and tiled after 0.75 s: the two steps bracket the delay.
        s.advance(0.1);
        EXPECT_EQ(w->state, State::tiled);
        EXPECT_EQ(s.columnOf(id), position);
        EXPECT_DOUBLE_EQ(s.findStrip(kMain)->columns[static_cast<std::size_t>(position)].width,
                         s.widths[static_cast<std::size_t>(position)]);
        EXPECT_EQ(s.findStrip(kMain)->focusedWindow(), id);
        EXPECT_FALSE(w->slot);
        EXPECT_FALSE(s.wm->animator->isMoving(id));
        EXPECT_EQ(log.count("Editor#" + std::to_string(id) + " left full screen", "windows"), 1);
    }
}

TEST(FullScreen, AWindowStillFullScreenWhenReadAgainStaysMarked) {
    Stage s;
    const WindowID id = s.ids[1];
    s.system().userSetFullScreen(id, true);
    s.advance(1);
    ASSERT_EQ(s.window(id)->state, State::fullscreen);

    s.system().userSetFullScreen(id, false);
    s.advance(0.1);
    // Only 0.1 s after leaving, well inside the delay that the test above brackets.
    s.system().window(id)->fullScreen = true; // back before the facts are read
    s.advance(1);
    EXPECT_EQ(s.window(id)->state, State::fullscreen);
    EXPECT_FALSE(s.columnOf(id));
    EXPECT_TRUE(s.window(id)->slot) << "the slot waits for the real return";
}

TEST(FullScreen, OnlyTiledWindowsAreMarkedAndOnlyTrackedRecordsCount) {
    Stage s;
    auto floating = s.window(s.ids[2]);
    s.wm->removeFromStrip(*floating);
    floating->state = State::floating;
    // Told to the tracker directly, so the window's state alone decides the outcome.
    s.wm->tracker().fullScreenChanged(*floating, true);
    EXPECT_EQ(floating->state, State::floating);

    // A record the manager no longer maps its id to is nobody's business.
    ManagedWindow stranger(s.ids[0], 10, testHandle(s.ids[0]), "com.example.editor", "Editor", "");
    stranger.state = State::tiled;
    stranger.key = kMain;
    s.wm->tracker().fullScreenChanged(stranger, true);
    // The stranger shares its id and key with a tracked window, yet neither record changes: the
    // report is not passed on to the real one either.
    EXPECT_EQ(stranger.state, State::tiled);
    EXPECT_EQ(s.window(s.ids[0])->state, State::tiled);
    EXPECT_TRUE(s.columnOf(s.ids[0]));
}

TEST(FullScreenQueries, WhatAResizeReportStarts) {
    struct Case {
        const char* name;
        bool held;
        bool dragged;
        bool justWritten;
        bool fullScreen;
        int queries;    // full-screen questions
        int checkReads; // frame reads by the resize check
        bool marked;    // resizing on its own
    };
    // A held button stops the check but not the question, while a drag stops both. A recent write
    // by the engine stops the question for a tiled window, but the last row shows that a
    // full-screen one is still asked about.
    const std::vector<Case> cases{
        {"a plain resize", false, false, false, false, 1, 1, true},
        {"with the button held", true, false, false, false, 1, 0, false},
        {"while the window is dragged", false, true, false, false, 0, 0, false},
        {"right after the engine wrote its size", false, false, true, false, 0, 1, false},
        {"a full-screen window", false, false, true, true, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        const WindowID id = s.ids[1];
        s.wm->setFocusedID(id);
        if (c.justWritten) {
            // The layout itself has not changed, so the animator's record is dropped first to have
            // the frame written again.
            s.wm->animator->invalidate(id);
            s.wm->relayout({kMain}, false, WindowManager::ScrollPolicy::keep, false, false);
            s.platform.runDue();
            s.advance(0.1);
            // Guards the set-up: 0.1 s has passed, within the 0.3 s that count as recent.
            ASSERT_TRUE(s.writer().resizedRecently(id, 0.3));
        }
        if (c.fullScreen) {
            // Matches what real full screen leaves behind: a window without a column.
            s.wm->removeFromStrip(*s.window(id));
            s.window(id)->state = State::fullscreen;
        }
        if (c.held) s.input().setPressedButtons(1);
        if (c.dragged) {
            DragController::Drag drag;
            drag.id = id;
            drag.key = kMain;
            s.wm->drag().drag = drag;
        }
        // Drops the reads made during set-up, so the count below covers this report alone.
        s.desk->framesAsked.clear();
        s.desk->emit(SystemEvent::Window{WindowEvent::resized, testHandle(id), 10});
        // Checked before the clock moves: the mark and the question come with the report itself,
        // the frame read later.
        EXPECT_EQ(s.wm->isResizingOnItsOwn(id), c.marked);
        EXPECT_EQ(s.desk->fullScreenCount(id), c.queries) << "asked at once";
        s.advance(0.5);
        EXPECT_EQ(s.desk->framesCount(id), c.checkReads);
        s.wm->drag().drag.reset();
    }
}

TEST(FullScreenQueries, ReportsInQuickSuccessionShareOneQueryAndOneCheck) {
    Stage s;
    const WindowID id = s.ids[0];
    // The answer takes 0.15 s, so the second report, at 0.1 s, arrives while the first question is
    // open.
    s.system().setAnswerDelay(10, 0.15);
    s.desk->emit(SystemEvent::Window{WindowEvent::resized, testHandle(id), 10});
    s.advance(0.1);
    s.desk->emit(SystemEvent::Window{WindowEvent::resized, testHandle(id), 10});
    EXPECT_EQ(s.desk->fullScreenCount(id), 1) << "the first question is still out";
    s.advance(1);
    EXPECT_EQ(s.desk->framesCount(id), 1) << "one resize check";
}

} // namespace
} // namespace full_screen_tests
} // namespace varandel
