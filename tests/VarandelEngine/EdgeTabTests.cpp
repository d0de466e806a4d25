/*
 * Checks when a strip with columns scrolled out of view reports edge tabs, and what each tab
 * carries: strip key, side, window to name, count of hidden columns and area. Each test builds a
 * Desk from a config and displays, writes strips with a chosen scroll straight into the window
 * manager's table, then compares the whole list from edgeTabs(), so order matters as well as
 * content. The last test leaves tabs aside and sets the drag and scroll controllers' state by hand
 * to see when stripIsMoving() holds. Expected positions are worked out from the gap and column
 * width, so a change to either shifts the scroll values at the boundaries.
 */
#include "VarandelEngine/DragController.h"
#include "VarandelEngine/QueriesTestSupport.h"
#include "VarandelEngine/ScrollController.h"

#include <gtest/gtest.h>

namespace varandel {
namespace edge_tab_tests {
namespace {

using queriestest::Desk;
using Side = WindowManager::EdgeTab::Side;
using Tab = WindowManager::EdgeTab;

const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left"); // visible 0,25 1440×875
const Display kRight = TestPlatform::display("right", {1440, 0, 1440, 900}, 2, "Right"); // visible 1440,25
// Both keys use space 0 and level 0, the place each display shows in these tests. A strip stored
// under another level is not shown and yields nothing.
const StripKey kLeftKey{"left", 0, 0};
const StripKey kRightKey{"right", 0, 0};
// Equals the visible part of the left display, which a tab reports as its area while no height is
// reserved.
const Rect kLeftArea{0, 25, 1440, 875};

Config tabsOn() {
    Config config;
    config.edgeTabs = true; // gap 10: a half-width column is round(1430 × 0.5 - 10) = 705 points wide
    return config;
}

// Columns of half the width each, windows numbered from `first`, scrolled to `scroll`. Column i
// spans x = 10 + 715 i to 715 + 715 i in strip coordinates.
Strip halves(int count, WindowID first, double scroll) {
    // Window numbers follow column order, so the expected window in a tab also tells which column
    // was picked: with first = 1, window 3 sits in column index 2.
    Strip strip;
    for (int i = 0; i < count; ++i)
        strip.columns.push_back(Column({first + static_cast<WindowID>(i)}, 0.5));
    strip.scroll = scroll;
    return strip;
}

// A column counts as hidden once at most 2 points of it remain in view. With 1440 visible points,
// the first column's right edge at 715 is hidden at scroll 713 but not at 712.5. The third
// column's left edge at 1440 is hidden at scroll 2, where the view ends at 1442, but not at 2.5.
TEST(EdgeTabsEngine, TheBoundaryLiesTwoPointsPastTheViewsEdges) {
    struct Case {
        const char* name;
        int columns;
        double scroll;
        std::vector<Tab> tabs;
    };
    const std::vector<Case> cases{
        {"fits the display", 2, 0, {}},
        {"gap 10, scroll 0: nothing hides on the left", 3, 0, {{kLeftKey, Side::right, 3, 1, kLeftArea}}},
        {"right edge 2 points past the scroll", 2, 713, {{kLeftKey, Side::left, 1, 1, kLeftArea}}},
        {"right edge 2.5 points past the scroll", 2, 712.5, {}},
        {"left edge 2 points before the view's end", 3, 2, {{kLeftKey, Side::right, 3, 1, kLeftArea}}},
        {"left edge 2.5 points before the view's end", 3, 2.5, {}},
        {"three hidden on the left", 5, 2150, {{kLeftKey, Side::left, 3, 3, kLeftArea}}},
        {"hidden on both sides",
         5,
         1430,
         {{kLeftKey, Side::left, 2, 2, kLeftArea}, {kLeftKey, Side::right, 5, 1, kLeftArea}}},
    };
    // A new Desk for each case keeps strips of one case from leaking into the next. At scroll 1430
    // the view ends at 2870: columns one and two end at 715 and 1430, and the fifth starts at
    // 2870, hence two hidden on the left and one on the right.
    for (const auto& c : cases) {
        Desk desk(tabsOn(), {kLeft});
        desk.wm->strips[kLeftKey] = halves(c.columns, 1, c.scroll);
        EXPECT_EQ(desk.wm->edgeTabs(), c.tabs) << c.name;
    }
}

// A stored gap larger than a display can hold: the tabs count columns with the gap the layout
// uses, bounded to a quarter of the smallest display's visible height and width.
TEST(EdgeTabsBoundedGap, TabsCountColumnsWithTheLayoutsGap) {
    // Visible 800 × 575: a quarter of its height, 143.75, bounds the gap of every strip.
    const Display small = TestPlatform::display("small", {1440, 0, 800, 600}, 2, "Small");
    struct Case {
        const char* name;
        std::vector<Display> displays;
        int columns;
        double scroll;
        std::vector<Tab> tabs;
    };
    // Gap 300 on the left display alone is bounded to 875 / 4 = 218.75: half-width columns are
    // round(1221.25 × 0.5 - 218.75) = 392 wide, at x = 218.75, 829.5, 1440.25 and 2051. With the
    // small display beside it the gap is 143.75: columns of round(1296.25 × 0.5 - 143.75) = 504
    // at x = 143.75, 791.5 and 1439.25.
    const std::vector<Case> cases{
        {"the first column's right edge 10.75 points past the scroll", {kLeft}, 3, 600, {}},
        {"its right edge 2 points past the scroll",
         {kLeft},
         3,
         608.75,
         {{kLeftKey, Side::left, 1, 1, kLeftArea}}},
        {"its right edge 2.25 points past the scroll", {kLeft}, 3, 608.5, {}},
        {"two columns past the right end", {kLeft}, 4, 0, {{kLeftKey, Side::right, 3, 2, kLeftArea}}},
        {"the third column's left edge 2 points before the end",
         {kLeft},
         4,
         2.25,
         {{kLeftKey, Side::right, 3, 2, kLeftArea}}},
        {"the third column's left edge 2.25 points before the end",
         {kLeft},
         4,
         2.5,
         {{kLeftKey, Side::right, 4, 1, kLeftArea}}},
        {"the smallest display bounds the gap: 2.25 points before the end", {kLeft, small}, 3, 1.5, {}},
        {"the smallest display bounds the gap: 2 points before the end",
         {kLeft, small},
         3,
         1.25,
         {{kLeftKey, Side::right, 3, 1, kLeftArea}}},
        {"the smallest display bounds the gap: 2 points past the scroll",
         {kLeft, small},
         3,
         645.75,
         {{kLeftKey, Side::left, 1, 1, kLeftArea}}},
        {"the smallest display bounds the gap: 2.25 points past the scroll", {kLeft, small}, 3, 645.5, {}},
    };
    // The stored gap stays 300 throughout, and only the display list changes the bound. With the
    // left display alone, the first column ends at 218.75 + 392 = 610.75, so it hides at scroll
    // 608.75. With the small display added it ends at 143.75 + 504 = 647.75 and hides at 645.75.
    for (const auto& c : cases) {
        Config config = tabsOn();
        config.gap = 300;
        Desk desk(config, c.displays);
        desk.wm->strips[kLeftKey] = halves(c.columns, 1, c.scroll);
        EXPECT_EQ(desk.wm->edgeTabs(), c.tabs) << c.name;
    }
}

// Relies on edge tabs being off in a default Config. Turning the setting on in the running manager
// takes effect at the next call, without storing the strip again.
TEST(EdgeTabsEngine, NoTabsWhileOffOrStopped) {
    Config off;
    Desk desk(off, {kLeft});
    desk.wm->strips[kLeftKey] = halves(5, 1, 2150);
    EXPECT_TRUE(desk.wm->edgeTabs().empty()) << "setting off";
    desk.wm->config.edgeTabs = true;
    EXPECT_EQ(desk.wm->edgeTabs().size(), 1u);
    desk.wm->stop();
    // The strip is stored again after stop(), so the empty answer must come from the stopped state
    // and not from a missing strip.
    desk.wm->strips[kLeftKey] = halves(5, 1, 2150);
    EXPECT_TRUE(desk.wm->edgeTabs().empty()) << "stopped";
}

// The right display is listed first on purpose: tabs come in the order of the display list, not by
// position, and within one display the left side precedes the right. Windows 11 to 14 at scroll
// 2150 leave three hidden, the nearest being 13.
TEST(EdgeTabsEngine, TabsFollowTheShownStripsDisplayByDisplay) {
    Desk desk(tabsOn(), {kRight, kLeft});
    desk.wm->strips[kLeftKey] = halves(5, 1, 1430);
    desk.wm->strips[kRightKey] = halves(4, 11, 2150);
    // A level that is not shown gets no tabs.
    desk.wm->strips[kLeftKey.at(1)] = halves(5, 21, 2150);
    const Rect rightArea{1440, 25, 1440, 875};
    EXPECT_EQ(desk.wm->edgeTabs(), (std::vector<Tab>{{kRightKey, Side::left, 13, 3, rightArea},
                                                     {kLeftKey, Side::left, 2, 2, kLeftArea},
                                                     {kLeftKey, Side::right, 5, 1, kLeftArea}}));
}

TEST(EdgeTabsEngine, ATabNamesTheActiveWindowOfTheNearestHiddenColumn) {
    Desk desk(tabsOn(), {kLeft});
    Strip strip = halves(5, 1, 1430);
    strip.columns[1] = Column({20, 21, 22}, 0.5, true);
    // Index 2 selects window 22 in the stacked list, so the tab must name it and not the column's
    // first window. The count stays 2 because it counts columns, not windows.
    strip.columns[1].active = 2;
    desk.wm->strips[kLeftKey] = strip;
    EXPECT_EQ(desk.wm->edgeTabs(), (std::vector<Tab>{{kLeftKey, Side::left, 22, 2, kLeftArea},
                                                     {kLeftKey, Side::right, 5, 1, kLeftArea}}));

    // A hidden column without a window gives no tab on its side; the other side still has one.
    strip.columns[1] = Column({}, 0.5);
    desk.wm->strips[kLeftKey] = strip;
    // Column one still holds window 1, yet the left side gets no tab: the search does not move on
    // past an empty nearest column.
    EXPECT_EQ(desk.wm->edgeTabs(), (std::vector<Tab>{{kLeftKey, Side::right, 5, 1, kLeftArea}}));
}

TEST(EdgeTabsEngine, AReservedStripBarShortensTheArea) {
    Desk desk(tabsOn(), {kLeft});
    // The 60 points come off the far end: the area keeps its origin at y = 25 and its height drops
    // from 875 to 815. Which columns are hidden does not change, since that depends on the width.
    desk.overlays().setReservedHeight(60);
    desk.wm->strips[kLeftKey] = halves(5, 1, 2150);
    EXPECT_EQ(desk.wm->edgeTabs(), (std::vector<Tab>{{kLeftKey, Side::left, 3, 3, Rect{0, 25, 1440, 815}}}));
}

// Any one of a drag, a gesture or a stepped scroll is enough by itself. Scrolling for held content
// counts only when both its time and its strip are set, which is why each half alone has its own
// row.
TEST(EdgeTabsEngine, StripIsMovingTruthTable) {
    struct Case {
        const char* name;
        bool dragging, contentTime, contentStrip, gesture, stepping;
        bool moving;
    };
    const std::vector<Case> cases{
        {"nothing", false, false, false, false, false, false},
        {"a window drag", true, false, false, false, false, true},
        {"content held and its strip scrolled", false, true, true, false, false, true},
        {"content time without a strip", false, true, false, false, false, false},
        {"a strip without content time", false, false, true, false, false, false},
        {"a swipe or chord scroll", false, false, false, true, false, true},
        {"a stepped scroll landing", false, false, false, false, true, true},
        {"everything", true, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        Desk desk(tabsOn(), {kLeft});
        // These must be references, because stripIsMoving() reads the manager's own controllers
        // and would not notice changes made to copies.
        auto& drag = desk.wm->drag();
        auto& scroll = desk.wm->scroll();
        if (c.dragging) {
            drag.drag.emplace();
            drag.drag->id = 1;
        }
        if (c.contentTime) drag.contentScrolled = 3.0;
        if (c.contentStrip) drag.scrolledForContent = kLeftKey;
        if (c.gesture) scroll.key = kLeftKey;
        if (c.stepping) scroll.stepping = ScrollController::Stepping{kLeftKey, nullptr};
        EXPECT_EQ(desk.wm->stripIsMoving(), c.moving) << c.name;
        // Each field is cleared whether or not the case set it, so the final check shows that
        // nothing but these fields keeps the strip moving.
        drag.drag.reset();
        drag.contentScrolled.reset();
        drag.scrolledForContent.reset();
        scroll.key.reset();
        scroll.stepping.reset();
        EXPECT_FALSE(desk.wm->stripIsMoving()) << c.name << ": once all end";
    }
}

} // namespace
} // namespace edge_tab_tests
} // namespace varandel
