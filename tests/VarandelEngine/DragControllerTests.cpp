/*
 * Plays a user's hand on a simulated desktop and checks how dragging rearranges, scrolls or
 * resizes a strip of windows. A test presses the mouse, then reports a window as moved, which is
 * what begins a drag; from there the drag follows the pointer as the clock advances. While it
 * lasts, the strip itself is changed to show the result, and the release commits it, with an undo
 * entry when the columns changed. The press has to precede the reported move, and the clock has to
 * run for the drag to read the pointer. Tests look at the live strip, the animator's target
 * frames, the overlays and the controller's own state.
 */
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/InputTestSupport.h"
#include "VarandelEngine/ScrollController.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace varandel {
namespace drag_controller_tests {
namespace {

using wmtest::Engine;

const Display kMain = TestPlatform::mainDisplay();
// These two share the edge at x 1440. Their sizes differ, so one column fraction gives different
// widths: 0.3 is 419 pt here and 563 pt on the right display.
const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
const Display kRight = TestPlatform::display("right", {1440, 0, 1920, 1080}, 2, "Right");

// The width is a fraction of the display, not points.
Config withWidth(double width, Config config = {}) {
    config.defaultWidth = width;
    return config;
}

// One strip of an editor's windows on one display, tiled and settled, with a user's hand on the
// mouse: grab() presses on a window and starts to move it, moveTo() carries it with the pointer,
// release() lets go and lets the drop commit.
struct DragDesk {
    Engine e;
    Display display;
    StripKey key;
    std::vector<WindowID> ids;
    // These three are fixed at the press. Later moves are offsets from them, so steps don't add up
    // and a test can name any pointer position directly.
    WindowID grabbed = 0;
    Point grabPoint;
    Rect grabFrame;

    // At the usual 0.3, three columns take 10 + 3 × 429 = 1297 pt of a 1440 pt display, so the
    // strip fits and starts unscrolled.
    explicit DragDesk(int count, Config config = withWidth(0.3), Display shown = kMain)
        : e(std::move(config)), display(shown), key{shown.uuid, 0, 0} {
        e.system().setDisplays({display});
        ids = e.platform.addAppWithWindows(10, "com.example.editor", "Editor", count, {400, 400});
        // Parked above the visible frame, off the windows, and done before start-up so the
        // pointer's place doesn't come into it.
        e.input().setPointer({5, 5});
        e.startAndSettle();
    }

    // Refers to the live strip, which changes during a drag; a test that needs the earlier
    // arrangement copies it first.
    const Strip& strip() const { return e.strip(key); }
    // The frame the animator is heading for, which a window on its way may not have reached. The
    // window must be known to the animator.
    Rect frame(WindowID id) const { return *e.wm->animator->target(id); }
    const std::optional<DragController::Drag>& drag() const { return e.wm->drag().drag; }

    // Screen x at a fraction of a column's width, as the strip stands now.
    double columnX(int column, double fraction) const {
        // Strip coordinates become screen coordinates by taking off the scroll. With three columns
        // of 0.3, column 2 starts at 10 + 2 × 429 = 868 and is 419 wide, so fraction 0.9 lies at
        // about x 1245.
        const auto spans = Layout::spans(strip(), display.visible.width(), e.wm->config.gap, e.wm->minWidths);
        const auto& span = spans.at(static_cast<std::size_t>(column));
        return display.visible.minX() - strip().scroll + span.x + fraction * span.width;
    }

    // Where the layout puts a window in the strip as it stands.
    std::optional<Rect> placement(WindowID id) const {
        for (const auto& p : Layout::placements(strip(), display.visible, e.wm->config.layout(),
                                                e.wm->minWidths, e.wm->ownHeights))
            if (p.id == id) return p.frame;
        // Empty for a window outside the strip, so tests compare it with a frame they know to
        // exist.
        return std::nullopt;
    }

    void press(Point at) { e.input().mouseDown(at); }

    // Presses on the window and moves it by a few points, so the drag begins and takes its first
    // reading.
    void grab(WindowID id, std::optional<Point> at = std::nullopt) {
        grabbed = id;
        grabFrame = frame(id);
        grabPoint = at.value_or(grabFrame.center());
        press(grabPoint);
        // Enough to begin a drag but too little to rearrange anything, which the test of a small
        // drag relies on.
        moveTo({grabPoint.x + 2, grabPoint.y});
    }

    // The pointer moves and the window follows it, as a window does under a dragging hand.
    void moveTo(Point p) {
        // The pointer moves before the window's report, so a reading taken on the report already
        // sees the new position. The short advance then lets the polling run.
        e.input().setPointer(p);
        e.system().userMoveWindow(grabbed, grabFrame.offsetBy(p.x - grabPoint.x, p.y - grabPoint.y));
        e.platform.advance(0.05);
    }

    // The window keeps its left edge and takes a new size, as under a hand on its edge.
    void resizeTo(Rect frame) {
        // The pointer stays where it pressed; the new size comes from the reported frame. The
        // frame is passed on unchanged, so a test can shift its left edge too.
        e.system().userMoveWindow(grabbed, frame);
        e.platform.advance(0.05);
    }

    void release() {
        // The button goes up first and the drop is carried out as the clock runs, so results are
        // read after this advance.
        e.input().mouseUp();
        e.platform.advance(0.05);
    }
};

// ---- Grabs ------------------------------------------------------------------------------------

TEST(DragGrab, WhereThePressLandsDecidesBetweenMovingAndResizing) {
    enum class Outcome { none, move, resizeFromLeft, resizeOtherEdge };
    struct Case {
        const char* what;
        // A function of the frame, because the frame isn't known until a desk has been laid out.
        Point (*at)(const Rect&);
        Outcome outcome;
    };
    // Cases come close on both sides of a border. The left edge resizes from 8 pt outside to at
    // least 4 pt inside, and 6 pt inside moves. The top edge is thinner: 2 pt inside resizes and 4
    // pt moves, while 4 pt inside the bottom still resizes.
    const Case cases[] = {
        {"9 pt left of the frame",
         [](const Rect& f) {
             return Point{f.minX() - 9, f.midY()};
         },
         Outcome::none},
        {"8 pt left of the frame",
         [](const Rect& f) {
             return Point{f.minX() - 8, f.midY()};
         },
         Outcome::resizeFromLeft},
        {"4 pt inside the left edge",
         [](const Rect& f) {
             return Point{f.minX() + 4, f.midY()};
         },
         Outcome::resizeFromLeft},
        {"6 pt inside the left edge",
         [](const Rect& f) {
             return Point{f.minX() + 6, f.midY()};
         },
         Outcome::move},
        {"2 pt below the top edge",
         [](const Rect& f) {
             return Point{f.midX(), f.minY() + 2};
         },
         Outcome::resizeOtherEdge},
        {"4 pt below the top edge",
         [](const Rect& f) {
             return Point{f.midX(), f.minY() + 4};
         },
         Outcome::move},
        {"4 pt above the bottom edge",
         [](const Rect& f) {
             return Point{f.midX(), f.maxY() - 4};
         },
         Outcome::resizeOtherEdge},
        {"50 pt below the frame",
         [](const Rect& f) {
             return Point{f.midX(), f.maxY() + 50};
         },
         Outcome::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragDesk desk(3);
        const WindowID b = desk.ids[1];
        const Rect f = desk.frame(b);
        const Point at = c.at(f);
        desk.press(at);
        // The same 1 pt shift is reported in each case, so just the place of the press can decide
        // the outcome. The clock isn't advanced: the drag has to exist as soon as the report is
        // handled.
        desk.e.system().userMoveWindow(b, f.offsetBy(1, 0));
        const auto& drag = desk.drag();
        if (c.outcome == Outcome::none) {
            EXPECT_FALSE(drag);
            EXPECT_FALSE(desk.e.wm->drag().polling);
            continue;
        }
        ASSERT_TRUE(drag);
        EXPECT_EQ(drag->id, b);
        EXPECT_EQ(drag->origin, f);
        // The drag keeps the strip as it stood at the grab, whatever the pointer does to it
        // afterwards.
        EXPECT_EQ(drag->base, desk.strip());
        EXPECT_EQ(drag->resizing, c.outcome != Outcome::move);
        EXPECT_EQ(drag->fromLeft, c.outcome == Outcome::resizeFromLeft);
        EXPECT_TRUE(desk.e.wm->drag().polling);
        EXPECT_TRUE(desk.e.wm->stripIsMoving());
    }
}

TEST(DragGrab, NoDragStartsWhileSomethingElseMovesOrTheButtonIsUp) {
    struct Case {
        const char* what;
        // Runs between the press and the reported move, so the obstacle is in place when the drag
        // would begin.
        void (*arrange)(DragDesk&);
    };
    const Case cases[] = {
        {"a swipe moves the strip",
         [](DragDesk& d) { d.e.input().send(InputEvent{InputEvent::SwipeBegan{}}); }},
        {"content is being dragged", [](DragDesk& d) { d.e.input().setDraggingContent(true); }},
        {"a floating window is carried", [](DragDesk& d) { d.e.wm->drag().carrying = 4242; }},
        {"content scrolled earlier in this press",
         [](DragDesk& d) { d.e.wm->drag().scrolledForContent = d.key; }},
        {"the button is up", [](DragDesk& d) { d.e.input().setPressedButtons(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragDesk desk(3);
        const WindowID b = desk.ids[1];
        const Rect f = desk.frame(b);
        desk.press(f.center());
        c.arrange(desk);
        // 20 pt is far more than the 1 pt that begins a drag above, and the advance after it shows
        // that none begins later either.
        desk.e.system().userMoveWindow(b, f.offsetBy(20, 0));
        desk.e.platform.advance(0.1);
        EXPECT_FALSE(desk.drag());
    }
}

TEST(DragGrab, AWindowThatGoesAwayEndsTheDragWithoutADrop) {
    DragDesk desk(3);
    const WindowID a = desk.ids[0];
    desk.grab(a);
    // Opens the gap after the last column first, so the window closes while the strip is already
    // rearranged around it.
    desk.moveTo({desk.columnX(2, 0.9), desk.grabPoint.y});
    ASSERT_TRUE(desk.drag());
    desk.e.system().closeWindow(a);
    desk.e.platform.advance(0.05);
    EXPECT_FALSE(desk.drag());
    EXPECT_FALSE(desk.e.wm->drag().polling);
    EXPECT_EQ(desk.strip().windows(), (std::vector<WindowID>{desk.ids[1], desk.ids[2]}));
}

// ---- Gaps and drops ---------------------------------------------------------------------------

TEST(DragGap, MovingOverAColumnOpensAGapThereAndTheDropKeepsIt) {
    DragDesk desk(3);
    const WindowID a = desk.ids[0], b = desk.ids[1], c = desk.ids[2];
    // Copied before the grab, as the live strip changes with the gap while the undo entry has to
    // hold this arrangement.
    const Strip before = desk.strip();
    desk.grab(a);
    // Drops the writes made during start-up, so those counted for the dragged window below belong
    // to the drag.
    desk.e.writer().clearRecords();

    // Over the right quarter of the last column: the window would land after it.
    desk.moveTo({desk.columnX(2, 0.9), desk.grabPoint.y + 30});
    EXPECT_EQ(desk.strip().windows(), (std::vector<WindowID>{b, c, a}));
    // The gap is as wide as the column the window came from, not the one it passes over.
    EXPECT_DOUBLE_EQ(desk.strip().columns[2].width, before.columns[0].width);
    ASSERT_TRUE(desk.placement(a));
    EXPECT_EQ(desk.e.overlays().dropIndicator(), desk.placement(a));
    EXPECT_EQ(desk.e.overlays().last("showDropIndicator")->window, a)
        << "the preview sits just below the window";
    EXPECT_EQ(desk.frame(b), desk.placement(b)) << "the others make room";
    EXPECT_TRUE(desk.e.writer().callsFor(a).empty()) << "the dragged window stays under the hand";

    desk.release();
    EXPECT_FALSE(desk.drag());
    EXPECT_FALSE(desk.e.overlays().dropIndicator());
    EXPECT_EQ(desk.strip().windows(), (std::vector<WindowID>{b, c, a}));
    EXPECT_EQ(desk.strip().focused, 2);
    // One entry for the whole drag, though the strip already changed when the gap opened.
    ASSERT_EQ(desk.e.wm->undoStack[desk.key].size(), 1u);
    EXPECT_EQ(desk.e.wm->undoStack[desk.key].back(), before);
    // Gives the windows time to arrive before the written frame is read.
    desk.e.platform.advance(1);
    EXPECT_EQ(desk.e.written(a), desk.placement(a)) << "the drop puts the window into its slot";
    EXPECT_EQ(desk.e.overlays().last("showStrip")->key, desk.key);
}

TEST(DragGap, TheMiddleOfAColumnStacksAndHoldsWhileThePointerStaysThere) {
    DragDesk desk(3);
    const WindowID a = desk.ids[0], b = desk.ids[1], c = desk.ids[2];
    desk.grab(a);
    const double middle = desk.columnX(1, 0.5);
    // Measured before the move, because the columns shift as soon as the window is stacked.
    const double left = desk.columnX(1, 0), right = desk.columnX(1, 1);
    const double lower = desk.frame(b).midY() + 100;
    desk.moveTo({middle, lower});
    ASSERT_EQ(desk.strip().count(), 2);
    EXPECT_EQ(desk.strip().columns[0].windows, (std::vector<WindowID>{b, a})) << "below the middle: under b";
    EXPECT_EQ(desk.strip().columns[1].windows, std::vector<WindowID>{c});
    // The stacked column slid left under the pointer; the target holds until the pointer leaves
    // where that column stood.
    ASSERT_TRUE(desk.drag()->hold);
    // The columns start at x 10, 439 and 868. Once a is stacked, b's column slides to 10 while the
    // pointer stays at 648.5, now over c. Without the hold the target would jump to c, so b's old
    // span, 439 to 858, keeps it.
    EXPECT_DOUBLE_EQ(desk.drag()->hold->lower, left);
    EXPECT_DOUBLE_EQ(desk.drag()->hold->upper, right);
    const Strip stacked = desk.strip();
    // 708.5 is still inside the held span, so nothing may change.
    desk.moveTo({middle + 60, lower});
    EXPECT_EQ(desk.strip(), stacked);

    desk.release();
    EXPECT_EQ(desk.strip().columns[0].windows, (std::vector<WindowID>{b, a}));
    EXPECT_EQ(desk.strip().focusedWindow(), a);
}

TEST(DragGap, ASmallDragOnlyFocusesTheWindow) {
    DragDesk desk(3);
    const Strip before = desk.strip();
    desk.grab(desk.ids[1]); // 2 pt
    desk.release();
    EXPECT_EQ(desk.strip().windows(), before.windows());
    EXPECT_EQ(desk.strip().focused, 1);
    // The focus moved, but focusing alone leaves nothing to undo.
    EXPECT_TRUE(desk.e.wm->undoStack[desk.key].empty()) << "the columns kept their shapes";
}

// ---- Edge scrolling ---------------------------------------------------------------------------

TEST(DragEdges, ZonesLieAlongOuterEdgesOnly) {
    struct Case {
        const char* what;
        bool twoDisplays;
        Point at;
        // A direction, -1 for left and 1 for right, with a depth from 0 to 1. The zone is 40 pt
        // wide, so x 10 is 30 pt deep and gives 30 / 40 = 0.75, while x 40 has no depth and gives
        // no edge.
        std::optional<DragController::Edge> edge;
    };
    const Case cases[] = {
        {"deep in the left zone", false, {10, 400}, DragController::Edge{-1, 0.75}},
        {"at the left zone's border", false, {40, 400}, std::nullopt},
        {"deep in the right zone", false, {1430, 400}, DragController::Edge{1, 0.75}},
        {"in the middle", false, {700, 400}, std::nullopt},
        {"outside the display", false, {-10, 400}, std::nullopt},
        {"at an edge shared with a display", true, {1430, 400}, std::nullopt},
        {"at the outer edge beside it", true, {10, 400}, DragController::Edge{-1, 0.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        // Assigned directly, without starting the engine, because the answer depends on the
        // display list: x 1430 counts as an edge until the right display adjoins it.
        e.wm->displays = c.twoDisplays ? std::vector<Display>{kLeft, kRight} : std::vector<Display>{kLeft};
        EXPECT_EQ(e.wm->drag().edge(kLeft, c.at), c.edge);
    }
}

TEST(DragEdges, AWindowHeldAtTheEdgeScrollsTheStripAfterTheFirstTick) {
    // Four columns of 0.5 take 10 + 4 × 715 = 2870 pt on a 1440 pt display, which leaves 1430 pt
    // to scroll.
    DragDesk desk(4, withWidth(0.5));
    desk.grab(desk.ids[0]);
    desk.moveTo({700, desk.grabPoint.y}); // moving for good
    ASSERT_TRUE(desk.drag()->moving);

    // Into the right zone, 30 pt deep: 300 + 1500 × 0.75 points a second.
    const double speed = 300 + 1500 * 0.75;
    const Point edge{desk.display.visible.maxX() - 10, desk.grabPoint.y};
    // Just the pointer moves, with no report from the window, so the scrolling has to come from
    // the drag's own polling.
    desk.e.input().setPointer(edge);
    const double before = desk.strip().scroll;
    double armedAt = 0;
    // Small steps stop soon after the tick that arms the zone, so the strip can be seen before it
    // scrolls. The bound ends the loop if the tick never comes.
    for (int i = 0; i < 100 && !desk.drag()->edgeScrolled; ++i)
        desk.e.platform.advance(0.002);
    ASSERT_TRUE(desk.drag()->edgeScrolled);
    armedAt = *desk.drag()->edgeScrolled;
    EXPECT_EQ(desk.strip().scroll, before) << "the first tick only arms the zone";
    for (int i = 0; i < 100 && desk.strip().scroll == before; ++i)
        desk.e.platform.advance(0.002);
    // A tick scrolls by the time since the one before it, so the distance doesn't depend on how
    // often ticks come.
    const double dt = *desk.drag()->edgeScrolled - armedAt;
    EXPECT_NEAR(desk.strip().scroll - before, dt * speed, 1e-6);

    desk.e.platform.advance(0.5);
    // Over many ticks the total still equals the time since arming times 1425 pt a second.
    EXPECT_NEAR(desk.strip().scroll - before, (*desk.drag()->edgeScrolled - armedAt) * speed, 1e-6);
    // A lower bound of 570 pt shows that scrolling went on through most of the half second.
    EXPECT_GT(desk.strip().scroll - before, 0.4 * speed);
}

// ---- Other displays ---------------------------------------------------------------------------

TEST(DragDisplays, ReleasingOnAnotherDisplayMovesTheWindowThereUnlessItIsDisabled) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        Config config = withWidth(0.3);
        // Set before the engine is built, which takes its configuration then.
        if (disabled) config.disabledDisplays = {"right"};
        Engine e(config);
        e.system().setDisplays({kLeft, kRight});
        e.system().addApp(10, "com.example.editor", "Editor");
        const WindowID a = e.system().addWindow(10, "a", {50, 100, 400, 400}).id;
        const WindowID b = e.system().addWindow(10, "b", {600, 100, 400, 400}).id;
        const WindowID c = e.system().addWindow(10, "c", {1600, 100, 400, 400}).id;
        e.input().setPointer({5, 5});
        e.startAndSettle();
        const StripKey left{"left", 0, 0}, right{"right", 0, 0};
        // Copied at rest, as it is compared with the live strip once the drag has left this
        // display.
        const Strip base = e.strip(left);
        const double width = base.columns[0].width;

        const Rect f = *e.wm->animator->target(a);
        const Point grab = f.center();
        e.input().mouseDown(grab);
        // The drag begins on the window's own display, so crossing the edge is a step of a drag
        // already under way.
        e.system().userMoveWindow(a, f.offsetBy(3, 0));
        e.platform.advance(0.05);
        // Across the shared edge, the strip it leaves shows as it was and the preview goes.
        const Point over{2000, 300};
        e.input().setPointer(over);
        e.system().userMoveWindow(a, f.offsetBy(over.x - grab.x, over.y - grab.y));
        e.platform.advance(0.05);
        EXPECT_EQ(e.strip(left), base);
        EXPECT_FALSE(e.overlays().dropIndicator());
        EXPECT_EQ(e.strip(left).scroll, 0) << "a shared edge never scrolls";

        e.input().mouseUp();
        e.platform.advance(0.05);
        const ManagedWindow& window = *e.wm->windows.at(a);
        if (disabled) {
            // A disabled display takes no window, so the drop leaves the strip and the window's
            // key as they were.
            EXPECT_EQ(e.strip(left).windows(), (std::vector<WindowID>{a, b}));
            EXPECT_EQ(window.key, left);
            continue;
        }
        EXPECT_EQ(e.strip(left).windows(), std::vector<WindowID>{b});
        const Strip& joined = e.strip(right);
        // Asks the layout which column lies under the pointer in the right strip as it was before
        // the drop, holding c alone. The window takes that index.
        const int index =
            *Layout::columnAtViewportX(over.x - kRight.visible.minX(), Strip({Column({c}, width)}),
                                       kRight.visible.width(), e.wm->config.layout(), {});
        ASSERT_EQ(joined.count(), 2);
        EXPECT_EQ(joined.columns[static_cast<std::size_t>(index)].windows, std::vector<WindowID>{a});
        // The column keeps its fraction, not its points: 419 pt on the left display becomes 563 pt
        // here.
        EXPECT_DOUBLE_EQ(joined.columns[static_cast<std::size_t>(index)].width, width);
        EXPECT_EQ(joined.focusedWindow(), a);
        EXPECT_EQ(window.key, right);
        EXPECT_EQ(e.wm->activeKey, right);

        // Worked out by hand: x 2000 is 560 into the right display's strip, inside column 0 (10 to
        // 573 plus its gap), so the window goes first. Columns of 0.3 on the 1920 wide display are
        // round(1910 * 0.3 - 10) = 563 wide at 1440 + 10 and 1440 + 583; the visible frame starts at
        // y 25 and is 1055 high, so windows stand at y 35, 1035 high. On the left display b is
        // alone: round(1430 * 0.3 - 10) = 419 wide at 10, 855 high.
        EXPECT_EQ(joined.columns[0].windows, std::vector<WindowID>{a});
        EXPECT_EQ(joined.columns[1].windows, std::vector<WindowID>{c});
        e.platform.advance(2);
        const std::map<WindowID, Rect> landed{
            {a, {1450, 35, 563, 1035}}, {c, {2023, 35, 563, 1035}}, {b, {10, 35, 419, 855}}};
        // The target and the window's real frame are both compared, so a frame that was planned
        // but never applied would show.
        for (const auto& [id, frame] : landed) {
            EXPECT_EQ(e.wm->animator->target(id), frame) << id;
            EXPECT_EQ(e.system().window(id)->frame, frame) << id;
        }
    }
}

// ---- Resizing ---------------------------------------------------------------------------------

TEST(DragResize, WideningToNinetyFivePercentMakesTheColumnFullWidth) {
    DragDesk desk(3);
    const WindowID b = desk.ids[1];
    const Rect f = desk.frame(b);
    // 2 pt inside the right edge is within the resizing zone.
    desk.grab(b, Point{f.maxX() - 2, f.midY()});
    ASSERT_TRUE(desk.drag()->resizing);
    // 1368 of 1440 pt. By the rule in the next test that would be a fraction of (1368 + 10) /
    // 1430, about 0.964, but so near the full width it becomes 1.0.
    desk.resizeTo({f.x(), f.y(), 0.95 * desk.display.visible.width(), f.height()});
    desk.release();
    const Column& column = desk.strip().columns[1];
    EXPECT_DOUBLE_EQ(column.width, 1.0);
    EXPECT_EQ(column.savedWidth, 0.3) << "the full-width toggle can take it back";
}

TEST(DragResize, ANarrowerWidthBecomesTheColumnFractionAndIsLearned) {
    DragDesk desk(3);
    const WindowID b = desk.ids[1];
    const Rect f = desk.frame(b);
    desk.grab(b, Point{f.maxX() - 2, f.midY()});
    desk.resizeTo({f.x(), f.y(), 600, f.height()});
    // Reverses the layout's width rule, fraction × (visible width - gap) - gap. For 600 pt on a
    // 1440 pt display that is 610 / 1430, about 0.427. It is wider than the 419 pt the column had,
    // but well short of full width.
    const double fraction = (600 + 10) / (desk.display.visible.width() - 10);
    EXPECT_DOUBLE_EQ(desk.strip().columns[1].width, fraction) << "the column follows the hand";
    desk.release();
    EXPECT_DOUBLE_EQ(desk.strip().columns[1].width, fraction);
    // A saved width belongs to a full-width column, and this one isn't.
    EXPECT_FALSE(desk.strip().columns[1].savedWidth);
    EXPECT_DOUBLE_EQ(desk.e.wm->openingWidth(*desk.e.wm->windows.at(b)), fraction)
        << "the app opens at it next";
    EXPECT_EQ(desk.e.wm->undoStack[desk.key].size(), 1u);
}

TEST(DragResize, ResizingFromTheLeftEdgeKeepsTheRightEdgeInPlace) {
    DragDesk desk(3);
    const WindowID c = desk.ids[2];
    const Rect f = desk.frame(c);
    desk.grab(c, Point{f.minX() + 2, f.midY()});
    ASSERT_TRUE(desk.drag()->fromLeft);
    // The left edge moves out by 150 pt and the width grows by the same amount, so the right edge
    // stays put on screen.
    desk.resizeTo({f.x() - 150, f.y(), f.width() + 150, f.height()});
    const auto spans = Layout::spans(desk.strip(), desk.display.visible.width(), desk.e.wm->config.gap,
                                     desk.e.wm->minWidths);
    // In the strip the column still starts at 868, so widening it from 419 to 569 moves its right
    // edge from 1287 to 1437. The strip has to scroll by 150 for that edge to stay at 1287 on
    // screen.
    EXPECT_DOUBLE_EQ(desk.display.visible.minX() - desk.strip().scroll + spans[2].maxX(), f.maxX());
    EXPECT_GT(desk.strip().columns[2].width, 0.3);
}

TEST(DragResize, HeightsChangeOnlyInAnUntabbedStack) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> columns; // indexes into the desk's windows
        bool tabbed;
        // A weight is a window's share of the column's height. Two equal windows start at 1 and 1,
        // so making the upper one half as high again gives 1.5 to 1.
        std::vector<double> weights; // of the first column after the drag
    };
    const Case cases[] = {
        {"a stack of two", {{0, 1}, {2}}, false, {1.5, 1}},
        {"tabs", {{0, 1}, {2}}, true, {1, 1}},
        {"one window", {{0}, {1}, {2}}, false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragDesk desk(3);
        std::vector<Column> columns;
        for (const auto& rows : c.columns) {
            std::vector<WindowID> ids;
            for (int i : rows)
                ids.push_back(desk.ids[static_cast<std::size_t>(i)]);
            // Tabs are asked for just where a column holds more than one window.
            columns.emplace_back(ids, 0.3, c.tabbed && rows.size() > 1);
        }
        desk.e.wm->strips[desk.key] = Strip(columns);
        // The strip was replaced directly, so the windows have to be laid out again and settle
        // before their frames can be grabbed.
        desk.e.wm->relayout({desk.key}, false, WindowManager::ScrollPolicy::reveal, true, false);
        desk.e.platform.advance(1);
        const WindowID top = desk.ids[0];
        const Rect f = desk.frame(top);
        desk.grab(top, Point{f.midX(), f.maxY() - 2});
        desk.resizeTo({f.x(), f.y(), f.width(), f.height() * 1.5});
        // Checked during the drag and again after the release, which must neither undo the change
        // nor add one of its own.
        EXPECT_EQ(desk.strip().columns[0].weights, c.weights);
        desk.release();
        EXPECT_EQ(desk.strip().columns[0].weights, c.weights);
    }
}

// ---- Content and carried windows --------------------------------------------------------------

TEST(DragContent, WhatIsCarriedToTheEdgeScrollsTheStripUntilTheRelease) {
    enum class Carry { content, floatingWindow, nothing };
    for (Carry carry : {Carry::content, Carry::floatingWindow, Carry::nothing}) {
        SCOPED_TRACE(static_cast<int>(carry));
        Engine e(withWidth(0.5));
        e.system().setDisplays({kMain});
        const auto ids = e.platform.addAppWithWindows(10, "com.example.editor", "Editor", 4, {400, 400});
        // Its fixed size makes this window float, so moving it counts as carrying and not as a
        // drag within the strip.
        TestWindow fixed{
            .id = 0, .pid = 10, .title = "palette", .frame = {600, 300, 200, 200}, .fixedSize = true};
        const WindowID palette = e.system().addWindow(fixed).id;
        e.input().setPointer({5, 5});
        e.startAndSettle();
        const StripKey key{"main", 0, 0};
        ASSERT_EQ(e.wm->windows.at(palette)->state, ManagedWindow::State::floating);

        e.input().mouseDown({700, 400});
        // Set by hand to stand for a click that still has a reveal pending, which edge scrolling
        // has to cancel.
        e.wm->focus().revealAfterClick = ids[1];
        if (carry == Carry::content) e.input().setDraggingContent(true);
        if (carry == Carry::floatingWindow) {
            e.system().userMoveWindow(palette, {640, 300, 200, 200});
            EXPECT_EQ(e.wm->drag().carrying, palette);
        }
        // 5 pt from the edge is 35 / 40 = 0.875 deep, which scrolls at 300 + 1500 × 0.875 = 1612.5
        // pt a second. In 0.3 s that comes to at most about 484 pt, so the bound of 100 below
        // leaves room for the tick that arms the zone.
        e.input().setPointer({kMain.visible.maxX() - 5, 400});
        e.platform.advance(0.3);
        // A plain press held at the edge doesn't scroll; something has to be carried there.
        if (carry == Carry::nothing) {
            EXPECT_EQ(e.strip(key).scroll, 0);
            EXPECT_FALSE(e.wm->drag().scrolledForContent);
            continue;
        }
        EXPECT_GT(e.strip(key).scroll, 100);
        EXPECT_EQ(e.wm->drag().scrolledForContent, key);
        EXPECT_TRUE(e.wm->stripIsMoving());
        EXPECT_FALSE(e.wm->focus().revealAfterClick) << "the release must not scroll back";

        // A tiled window reporting a move now is not a drag: the strip slid under the pointer.
        const WindowID a = ids[0];
        e.system().userMoveWindow(a, e.wm->animator->target(a)->offsetBy(5, 0));
        EXPECT_FALSE(e.wm->drag().drag);

        // Copied before the release, which moves the scroll on to a snapped position worked out
        // from this one.
        Strip atRelease = e.strip(key);
        e.input().mouseUp();
        e.platform.advance(0.05);
        EXPECT_DOUBLE_EQ(e.strip(key).scroll,
                         Layout::snapScroll(atRelease, atRelease.scroll, kMain.visible.width(),
                                            e.wm->config.layout(), e.wm->minWidths));
        // Both have to be cleared, or the next press would still count as carrying something.
        EXPECT_FALSE(e.wm->drag().contentPolling);
        EXPECT_FALSE(e.wm->drag().carrying);
    }
}

} // namespace
} // namespace drag_controller_tests
} // namespace varandel
