/*
 * Checks what the engine does when an app changes the size of its own tiled window: a height below
 * the slot's is kept or makes the window float, and a new width may be taken over by the column.
 * Each test builds a Bench, resizes the window through the fake system, lets the clock run and
 * reads the window's state, the strip, the log and the animator's target. Timing matters: a
 * shorter height has to hold until it is confirmed, and a wider size right after the engine's own
 * write is not adopted.
 */
#include "VarandelEngine/EventsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varandel {
namespace resize_check_tests {
namespace {

using eventstest::kMain;
using eventstest::LogCapture;
using eventstest::Scene;
using State = ManagedWindow::State;

// How the first window sits in its strip: alone leaves the strip as startWithEditor made it,
// stacked puts both windows into one column, and tabbed marks the first column as tabbed. A height
// of its own is expected only with alone.
enum class Shape { alone, stacked, tabbed };

// A running manager with an editor of two tiled windows, laid out and left alone long enough that
// no write of the engine explains a resize.
struct Bench : Scene {
    std::vector<WindowID> ids;
    explicit Bench(Config config = Config{}, Shape shape = Shape::alone) : Scene(std::move(config)) {
        ids = startWithEditor(2);
        Strip& strip = wm->strips[kMain];
        if (shape == Shape::stacked) strip = Strip({Column({ids[0], ids[1]}, 0.5)});
        if (shape == Shape::tabbed) strip.columns[0].tabbed = true;
        // The strip was changed by hand above, so it has to be laid out again before its slots are
        // read; the second that follows keeps this write from counting as recent.
        wm->relayout({kMain}, false, WindowManager::ScrollPolicy::reveal, true, false);
        advance(1);
    }
    Rect full(WindowID id) const { return *slot(kMain, id); }
    // The app gives the window another size, keeping its top left corner.
    void appResizes(WindowID id, Size size) {
        const Rect now = system().window(id)->frame;
        system().userMoveWindow(id, Rect{now.origin, size});
    }
    std::string label(WindowID id) const { return "Editor#" + std::to_string(id); }
    // Cuts off the fraction so that the expected log line carries whole points: 640.9 becomes 640.
    static std::string whole(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }
};

TEST(ResizeCheckKeptHeight, AWindowShorterThanItsSlotKeepsItsHeightOrFloats) {
    struct Case {
        const char* name;
        Shape shape;
        OwnSizeWindows ownSizes;
        double share; // of the slot's height the app keeps
        State state;
        bool kept; // an own height is stored
    };
    // In a lone column the share decides: of a slot 800 points high, 0.8 leaves 640 and is kept,
    // while 0.7 leaves 560 and floats the window unless own sizes tile. Stacked and tabbed windows
    // stay tiled with no height stored.
    const std::vector<Case> cases{
        {"four fifths of the slot", Shape::alone, OwnSizeWindows::float_, 0.8, State::tiled, true},
        {"much shorter floats", Shape::alone, OwnSizeWindows::float_, 0.7, State::floating, false},
        {"much shorter but own sizes tile", Shape::alone, OwnSizeWindows::tile, 0.7, State::tiled, true},
        {"in a column of two", Shape::stacked, OwnSizeWindows::float_, 0.8, State::tiled, false},
        {"in a tabbed column", Shape::tabbed, OwnSizeWindows::float_, 0.8, State::tiled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        config.ownSizeWindows = c.ownSizes;
        Bench s(config, c.shape);
        const WindowID id = s.ids[0];
        const Rect slot = s.full(id);
        // Whole points, because the stored height and the target are compared exactly and the log
        // line shows no fraction.
        const double height = std::round(slot.height() * c.share);
        LogCapture log;

        s.appResizes(id, {slot.width(), height});
        // Two looks at the same resize: after 0.3 s nothing may be stored yet, and after 1.3 s the
        // height has been confirmed or turned down.
        s.advance(0.3);
        EXPECT_FALSE(s.wm->ownHeights.count(id)) << "confirmed only a moment later";
        s.advance(1);

        EXPECT_EQ(s.window(id)->state, c.state);
        EXPECT_EQ(s.wm->ownHeights.count(id), c.kept ? 1u : 0u);
        const std::string line = s.label(id) + " keeps a height of its own: " + Bench::whole(height) + " pt";
        EXPECT_EQ(log.count(line, "layout"), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(s.wm->ownHeights[id], height);
            EXPECT_EQ(s.wm->animator->target(id)->height(), height) << "the layout gives it its own height";
        }
        if (c.state == State::floating) {
            EXPECT_FALSE(s.findStrip(kMain)->contains(id));
        }
    }
}

TEST(ResizeCheckKeptHeight, AKnownHeightIsRecognisedAtOnceAndForgottenWhenTheWindowFillsAgain) {
    Bench s;
    const WindowID id = s.ids[0];
    const Rect slot = s.full(id);
    const double height = std::round(slot.height() * 0.8);
    s.appResizes(id, {slot.width(), height});
    s.advance(1.5);
    ASSERT_EQ(s.wm->ownHeights[id], height);
    LogCapture log;

    // The same height again: no confirmation is read.
    s.desk->framesAsked.clear();
    s.desk->emit(SystemEvent::Window{WindowEvent::resized, testHandle(id), 10});
    s.advance(1);
    // The single read answers the event itself; a second one would be the confirmation that a
    // known height does without.
    EXPECT_EQ(s.desk->framesCount(id), 1);
    EXPECT_EQ(
        log.count(s.label(id) + " keeps a height of its own: " + Bench::whole(height) + " pt", "layout"), 0);

    // Back within eight points of the slot: the own height goes, even right after a write.
    s.wm->animator->invalidate(id);
    // Makes the engine write the frame now. The assertion below makes sure that the write counts
    // as recent, or the case would pass without testing it.
    s.wm->relayout({kMain}, false, WindowManager::ScrollPolicy::keep, false, false);
    s.platform.runDue();
    ASSERT_TRUE(s.writer().resizedRecently(id, 0.6));
    s.appResizes(id, {slot.width(), slot.height() - 4});
    s.advance(1);
    EXPECT_FALSE(s.wm->ownHeights.count(id));
    EXPECT_EQ(log.count(s.label(id) + " fills its column again", "layout"), 1);
}

TEST(ResizeCheckKeptHeight, AWindowThatDoesNotHoldStillIsNotGivenAHeight) {
    Bench s;
    const WindowID id = s.ids[0];
    const Rect slot = s.full(id);
    s.appResizes(id, {slot.width(), std::round(slot.height() * 0.8)});
    s.advance(0.3);
    // Set on the window directly, so no second resize is announced: only the confirming read can
    // find 0.85 of the slot where the first read found 0.8, and neither height is stored.
    s.system().window(id)->frame.size.height = std::round(slot.height() * 0.85); // still moving
    s.advance(1);
    EXPECT_FALSE(s.wm->ownHeights.count(id));
    EXPECT_EQ(s.window(id)->state, State::tiled);
}

TEST(ResizeCheckOwnSize, SizesTheAppChoseAreAdoptedAndSmallOnesIgnored) {
    struct Case {
        const char* name;
        double widen;
        double taller;
        bool justWritten;
        bool adopted;
    };
    const std::vector<Case> cases{
        {"widened by 200 points", 200, 0, false, true},
        {"five points either way", 5, -5, false, false},
        {"right after the engine wrote its size", 200, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench s;
        const WindowID id = s.ids[1];
        const Rect slot = s.full(id);
        const Strip before = *s.findStrip(kMain);
        // Focus goes to the other column first, so that an adopted resize can be seen to move it
        // to the resized window's column, index 1.
        s.wm->strips[kMain].focusColumn(0);
        if (c.justWritten) {
            s.wm->animator->invalidate(id);
            s.wm->relayout({kMain}, false, WindowManager::ScrollPolicy::keep, false, false);
            s.platform.runDue();
        }
        const Size size{slot.width() + c.widen, slot.height() + c.taller};
        LogCapture log;

        s.appResizes(id, size);
        s.advance(1);

        const std::string line = s.label(id) + " resized itself to " + Bench::whole(size.width) + "\u00d7" +
                                 Bench::whole(size.height);
        EXPECT_EQ(log.count(line, "layout"), c.adopted ? 1 : 0);
        const Strip& after = *s.findStrip(kMain);
        if (c.adopted) {
            EXPECT_NE(after.columns[1].width, before.columns[1].width);
            EXPECT_NEAR(s.wm->animator->target(id)->width(), size.width, 1.0) << "the column takes the width";
            EXPECT_EQ(after.focusedWindow(), id);
        } else {
            EXPECT_EQ(after.columns[1].width, before.columns[1].width);
            EXPECT_EQ(after.focused, 0);
        }
        EXPECT_EQ(s.window(id)->state, State::tiled);
    }
}

} // namespace
} // namespace resize_check_tests
} // namespace varandel
