// The edge tabs apart from any drawing: texts, sizes and places, nearness, the delayed opening,
// the report, over a running window manager on the in-memory platform.
#include "EdgeTabsTestSupport.h"
#include "VarandelEngine/QueriesTestSupport.h"
#include "VarandelEngine/ScrollController.h"

#include <gtest/gtest.h>

namespace varandel {
namespace edge_tab_logic_tests {
namespace {

using edgetabstest::FakeHost;
using edgetabstest::FakePointer;
using edgetabstest::FakeSurface;
using edgetabstest::SurfaceLog;
using queriestest::Desk;
using queriestest::State;
using Mode = EdgeTabMode;
using Side = EdgeTabSide;
namespace G = EdgeTabGeometry;

// Mid height of the visible area is 25 + 875 / 2 = 462.5. The pointer positions and the tab frames
// in the cases below are worked out from that value.
const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left"); // visible 0,25 1440×875
// Lies directly to the right of the left display, so its right edge is at x = 2880. The uuid
// starts with a digit and therefore sorts before "left", which the report test relies on.
const Display kWide = TestPlatform::display("4e6f7274682d3031", {1440, 0, 1440, 900}, 2, "North");
const StripKey kLeftKey{"left", 0, 0};
const StripKey kWideKey{"4e6f7274682d3031", 0, 0};
// The same rectangle as the visible part of the left display, so the pure geometry cases and the
// cases with a running manager expect the same frames.
const Rect kArea{0, 25, 1440, 875};

Config tabsOn() {
    Config config;
    config.edgeTabs = true;
    return config;
}

// Half-width columns numbered from `first`: column i spans x = 10 + 715 i to 715 + 715 i.
Strip halves(int count, WindowID first, double scroll) {
    Strip strip;
    // With two columns and a scroll of 0 the last one ends at 1430, inside a view 1440 wide, so
    // nothing hides. A third column would start at 1440, just past the view.
    for (int i = 0; i < count; ++i)
        strip.columns.push_back(Column({first + static_cast<WindowID>(i)}, 0.5));
    strip.scroll = scroll;
    return strip;
}

// Tabs over a running manager with recording surfaces and pointer.
struct Rig {
    // Members are destroyed in reverse order, so the tabs go first, while the desk, the host and
    // everything the environment's callbacks reach are still alive.
    Desk desk;
    FakeHost host;
    std::shared_ptr<SurfaceLog> log = std::make_shared<SurfaceLog>();
    std::shared_ptr<FakePointer> pointer = std::make_shared<FakePointer>();
    // Borrowed pointers in the order of making. The surfaces belong to whoever received them from
    // makeSurface, so an entry is good only as long as that owner keeps its surface.
    std::vector<FakeSurface*> made;
    // Read through a callback, so a test can still set it after the rig has been built, as long as
    // it does so before the refresh that shows the tab.
    bool reduceMotion = false;
    std::shared_ptr<EdgeTabs> tabs;

    // The callbacks stored in the environment capture this rig's address, so a rig must stay where
    // it was built and must not be copied or moved.
    explicit Rig(std::vector<Display> displays = {kLeft}, Config config = tabsOn())
        : desk(std::move(config), std::move(displays)) {
        // The host has its own handle to the manager. A test can reset that handle to act out a
        // missing manager while the desk keeps its own.
        host.wm = desk.wm;
        EdgeTabEnvironment env;
        env.makeSurface = [this](Side side, bool inCaptures) {
            auto surface = std::make_unique<FakeSurface>(side, inCaptures, log);
            made.push_back(surface.get());
            return surface;
        };
        env.scheduler = desk.platform.scheduler;
        env.pointer = pointer;
        env.reduceMotion = [this] { return reduceMotion; };
        // The tabs follow later changes to the host: tests switch its overview flag or drop its
        // manager and expect the next refresh to notice.
        tabs = EdgeTabs::create(host, env);
    }

    // Five columns scrolled so that three hide on the left: the tab names window 3.
    void threeHiddenOnTheLeft(const std::string& title = "Notes") {
        // The third column ends at 715 + 2 × 715 = 2145, left of the scroll position 2150. The
        // fifth ends at 3575, before the view's end at 3590, so nothing hides on the right and
        // only a left tab appears.
        desk.wm->strips[kLeftKey] = halves(5, 1, 2150);
        // Only window 3, the hidden one nearest to the view, gets the given title. A tab that
        // named another window would show "Other" and fail the comparison.
        for (WindowID id = 1; id <= 5; ++id)
            desk.track(id, 30, "com.example.textedit", "TextEdit", State::tiled, kLeftKey,
                       id == 3 ? title : "Other");
    }
    // Gives null when the slot has never had a panel. The shared pointer keeps a panel alive for
    // the test even after the tabs have replaced it in their map.
    std::shared_ptr<EdgeTabPanel> panel(const std::string& display, Side side) const {
        auto found = tabs->panels().find({display, side});
        return found == tabs->panels().end() ? nullptr : found->second;
    }
};

// The count includes the window that the tab names, so the number shown is one less: 3 hidden
// columns read "2 more", and a single one shows no count.
TEST(EdgeTabPanelTexts, DetailNamesTheAppAndHowManyMoreColumnsHide) {
    struct Case {
        int hidden;
        const char* detail;
    };
    for (const Case& c : {Case{1, "TextEdit"}, Case{2, "TextEdit · 1 more"}, Case{3, "TextEdit · 2 more"}})
        EXPECT_EQ(EdgeTabTexts::detail("TextEdit", c.hidden), c.detail) << c.hidden;
    EXPECT_EQ(EdgeTabTexts::title("Quarterly notes", "TextEdit"), "Quarterly notes");
    EXPECT_EQ(EdgeTabTexts::title("", "TextEdit"), "TextEdit") << "an empty title shows the app";
    EXPECT_EQ(EdgeTabTexts::accessibilityLabel("Notes"), "Go to Notes");
    EXPECT_EQ(EdgeTabTexts::chevronSymbol(Side::left), "chevron.left");
    EXPECT_EQ(EdgeTabTexts::chevronSymbol(Side::right), "chevron.right");
}

TEST(EdgeTabPanelTexts, ARefreshShowsTheHiddenWindowWithItsCount) {
    // Each count gets a fresh rig, so the surfaces and panels of one round cannot satisfy the
    // checks of the next.
    for (int hidden : {1, 2, 3}) {
        Rig rig;
        // Five columns; `hidden` of them wholly left of the view.
        const double scroll = hidden == 1 ? 713 : hidden == 2 ? 1430 : 2150;
        // At 713 the view ends at 2153 and the fourth column starts at 2155, so columns hide on
        // the right as well. The checks therefore pick out the left tab and don't assume that it
        // is the only one.
        rig.desk.wm->strips[kLeftKey] = halves(5, 1, scroll);
        // The windows have empty titles, which makes the refresh fall back to the app's name for
        // the title as well as the detail.
        for (WindowID id = 1; id <= 5; ++id)
            rig.desk.track(id, 30, "com.example.textedit", "TextEdit", State::tiled, kLeftKey, "");
        rig.tabs->refresh();
        auto panel = rig.panel("left", Side::left);
        ASSERT_TRUE(panel) << hidden;
        ASSERT_TRUE(panel->content()) << hidden;
        const std::vector<std::string> details{"TextEdit", "TextEdit · 1 more", "TextEdit · 2 more"};
        // The last value is the process id that the windows were tracked with.
        EXPECT_EQ(*panel->content(), (EdgeTabPanel::Content{"TextEdit", details[hidden - 1], 30})) << hidden;
        // The left tab is made first: the engine lists left before right.
        EXPECT_EQ(rig.made.front()->title, "TextEdit") << "an empty window title shows the app's name";
        EXPECT_EQ(rig.made.front()->detail, details[hidden - 1]);
    }
}

// An open panel is the text width rounded up and stopped at 240, plus 68 for the rest of the card
// and 4 for the gap to the edge. So 100.2 gives 101 + 68 + 4 = 173, and 5000 gives 240 + 72 = 312.
TEST(EdgeTabPanelGeometry, WidthsPlacesAndTheWidestCard) {
    // Only the open mode depends on the text: a text width of 500 leaves the resting and near
    // widths as they are.
    EXPECT_EQ(G::panelWidth(Mode::resting, 500), 18);
    EXPECT_EQ(G::panelWidth(Mode::near, 500), 34);
    struct Case {
        double text;
        double width;
    };
    for (const Case& c : {Case{6, 78}, Case{100.2, 173}, Case{240, 312}, Case{240.5, 312}, Case{5000, 312}})
        EXPECT_EQ(G::panelWidth(Mode::open, c.text), c.width) << c.text;
    // Halves round away from zero: mid y 462.5 - 30 = 432.5 gives 433.
    EXPECT_EQ(G::panelFrame(Side::left, Mode::resting, kArea, 0), (Rect{0, 433, 18, 60}));
    // Right panels end flush with the area's right edge: 1440 - 34 = 1406 here, and 1440 - 312 =
    // 1128 for the open one.
    EXPECT_EQ(G::panelFrame(Side::right, Mode::near, kArea, 0), (Rect{1406, 433, 34, 60}));
    EXPECT_EQ(G::panelFrame(Side::right, Mode::open, kArea, 1000), (Rect{1128, 433, 312, 60}));
    // The wider of title and detail counts, plus 6 points: 120 + 6 = 126, then 80 + 6 = 86 where
    // the detail is the wider one.
    EXPECT_EQ(G::textWidth(120, 80), 126);
    EXPECT_EQ(G::textWidth(20, 80), 86);
}

TEST(EdgeTabPanelGeometry, TheOpenPanelIsAtMost312PointsWide) {
    Rig rig;
    rig.log->textWidth = 900; // a very long title
    rig.threeHiddenOnTheLeft(std::string(400, 'W'));
    rig.tabs->refresh();
    auto panel = rig.panel("left", Side::left);
    ASSERT_TRUE(panel);
    panel->hovered(true);
    // Longer than the 0.12 s that the pointer must rest on the tab, so the pending opening runs
    // within this step.
    rig.desk.advance(0.2);
    EXPECT_EQ(panel->mode(), Mode::open);
    ASSERT_TRUE(panel->frame());
    EXPECT_EQ(*panel->frame(), (Rect{0, 433, 312, 60}));
    // Both the panel's own idea of its frame and the one handed to its surface are checked, since
    // the two could drift apart.
    EXPECT_EQ(rig.made.back()->frame, (Rect{0, 433, 312, 60}));
}

TEST(EdgeTabPanelNearness, DistancesToTheEdgeAndTheMiddle) {
    // Right tab: edge x = 1440, middle y = 462.5.
    struct Case {
        const char* name;
        Side side;
        Point pointer;
        bool near;
    };
    // The two axes are limited separately, not by a straight-line distance: the point 40 in from
    // the edge and 109.9 below the middle is about 117 away from the edge's middle and still
    // counts as near. The limit of 110 itself is excluded, while 1 point outside the edge is
    // included.
    const std::vector<Case> cases{
        {"110 points from the edge", Side::right, {1330, 462.5}, false},
        {"109.9 points from the edge", Side::right, {1330.1, 462.5}, true},
        {"on the edge", Side::right, {1440, 462.5}, true},
        {"1 point outside the area", Side::right, {1441, 462.5}, true},
        {"1.1 points outside the area", Side::right, {1441.1, 462.5}, false},
        {"110 points above the middle", Side::right, {1400, 352.5}, false},
        {"109.9 points below the middle", Side::right, {1400, 572.4}, true},
        {"left tab, 1 point outside", Side::left, {-1, 462.5}, true},
        {"left tab, 109.9 in", Side::left, {109.9, 462.5}, true},
        {"left tab, 110 in", Side::left, {110, 462.5}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::isNear(c.side, kArea, c.pointer), c.near) << c.name;
    // The first flag decides alone: when it is set the tab is open whether or not the second one,
    // nearness, is set as well.
    EXPECT_EQ(G::modeFor(false, false), Mode::resting);
    EXPECT_EQ(G::modeFor(false, true), Mode::near);
    EXPECT_EQ(G::modeFor(true, false), Mode::open);
    EXPECT_EQ(G::modeFor(true, true), Mode::open);
}

TEST(EdgeTabPanelNearness, PointerMovesWidenTheTabAndNarrowItAgain) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.tabs->refresh();
    // The pointer is watched because this refresh left a tab on show. The end of the test checks
    // the other direction.
    EXPECT_TRUE(rig.tabs->watchingPointer());
    auto panel = rig.panel("left", Side::left);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->mode(), Mode::resting);

    // All three moves stay at the middle height of 462.5, so only the distance from the edge
    // changes the outcome.
    rig.pointer->move({109.9, 462.5});
    EXPECT_TRUE(panel->near());
    EXPECT_EQ(panel->mode(), Mode::near);
    EXPECT_EQ(*panel->frame(), (Rect{0, 433, 34, 60}));

    rig.pointer->move({-1, 462.5});
    EXPECT_EQ(panel->mode(), Mode::near) << "1 point outside the area is still near";

    rig.pointer->move({110, 462.5});
    EXPECT_FALSE(panel->near());
    EXPECT_EQ(panel->mode(), Mode::resting);
    EXPECT_EQ(*panel->frame(), (Rect{0, 433, 18, 60}));

    // Once no tab is wanted the pointer is no longer watched.
    rig.desk.wm->strips[kLeftKey] = halves(2, 1, 0);
    rig.tabs->refresh();
    EXPECT_FALSE(rig.tabs->watchingPointer());
    // The tabs must also take their callback back from the pointer source, so that later moves no
    // longer reach them.
    EXPECT_FALSE(rig.pointer->moved);
}

TEST(EdgeTabPanelOpening, LeavingBeforeTheDelayNeverOpens) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.tabs->refresh();
    auto panel = rig.panel("left", Side::left);
    ASSERT_TRUE(panel);
    // The pointer is brought near first, so that a tab which doesn't open has near as its mode to
    // fall back to, and not resting.
    rig.pointer->move({5, 462.5});
    ASSERT_EQ(panel->mode(), Mode::near);

    panel->hovered(true);
    rig.desk.advance(0.11);
    EXPECT_EQ(panel->mode(), Mode::near) << "not yet";
    panel->hovered(false);
    // Runs well past the delay, so an opening that had been left scheduled would show up here.
    rig.desk.advance(1.0);
    EXPECT_EQ(panel->mode(), Mode::near) << "left before 0.12 s: never opens";
    // The mode alone would miss a tab that opened and closed again in between. The log of surface
    // calls would still contain it.
    for (const auto& call : rig.log->calls)
        EXPECT_NE(call, "left mode open");

    panel->hovered(true);
    // Exactly the delay is enough. The earlier 0.11 s must not count towards it, because leaving
    // the tab starts the wait over.
    rig.desk.advance(0.12);
    EXPECT_EQ(panel->mode(), Mode::open) << "rested 0.12 s";
    panel->hovered(false);
    EXPECT_EQ(panel->mode(), Mode::near) << "leaving drops back at once";

    // Hidden while the opening is pending: it never opens, and a hide resets every flag.
    panel->hovered(true);
    // The pointer still sits at x = 5 and is still hovering, so the cleared flags below come from
    // the hide and not from a move.
    rig.tabs->hide();
    rig.desk.advance(1.0);
    EXPECT_FALSE(panel->visible());
    EXPECT_FALSE(panel->hovering());
    EXPECT_FALSE(panel->near());
    EXPECT_EQ(panel->mode(), Mode::resting);
}

TEST(EdgeTabPanelOpening, ClickingFocusesTheHiddenWindowInItsStrip) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.tabs->refresh();
    // At this scroll nothing hides on the right, so the only surface made belongs to the left tab.
    ASSERT_EQ(rig.made.size(), 1u);
    ASSERT_TRUE(rig.made[0]->click);
    rig.made[0]->click();
    // Window 3 is the hidden one nearest to the view and the one that the tab names. A click goes
    // there and not to the first hidden column.
    EXPECT_EQ(rig.desk.strip(kLeftKey).focusedWindow(), std::optional<WindowID>(3));
}

TEST(EdgeTabPanelShowing, AnUntrackedWindowsTabIsNotShownAndItsSlotIsHidden) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.tabs->refresh();
    auto panel = rig.panel("left", Side::left);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->visible());

    // The window stays in its strip, so its column still counts as hidden. What is missing is the
    // record that the tab's texts come from.
    rig.desk.wm->windows.erase(3); // the engine no longer knows the window the tab names
    rig.tabs->refresh();
    EXPECT_FALSE(panel->visible());
    EXPECT_TRUE(rig.made[0]->shown == false);
    EXPECT_TRUE(rig.tabs->report().empty());
    EXPECT_EQ(rig.tabs->panels().size(), 1u) << "the panel stays for later";
    // Watching follows the tabs on show, not the panels that exist: one panel is left here, but it
    // is hidden.
    EXPECT_FALSE(rig.tabs->watchingPointer());
}

TEST(EdgeTabPanelShowing, ANewTabFadesInOnceAndReducedMotionSetsTheAlphaAtOnce) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.tabs->refresh();
    // The order matters: content and frame are in place and the alpha is 0 before the surface
    // comes to the front, so no stale text, old place or fully opaque first frame is seen before
    // the fade.
    EXPECT_EQ(rig.log->calls, (std::vector<std::string>{"left content", "left frame", "left alpha 0",
                                                        "left front", "left fade 100"}));
    EXPECT_EQ(rig.made[0]->fadeSeconds, 0.18);
    rig.log->calls.clear();
    // An unchanged tab must cost no surface call, since a repeated refresh would otherwise restart
    // the fade.
    rig.tabs->refresh();
    EXPECT_TRUE(rig.log->calls.empty()) << "nothing changed, nothing done";

    Rig quiet;
    quiet.reduceMotion = true;
    quiet.threeHiddenOnTheLeft();
    quiet.tabs->refresh();
    // With reduced motion the last step sets full alpha directly where the other rig has a fade.
    EXPECT_EQ(quiet.log->calls.back(), "left alpha 100");
}

TEST(EdgeTabPanelShowing, NoTabsWhileAStripMovesOrTheOverviewIsOpenOrWithoutAManager) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.tabs->refresh();
    auto panel = rig.panel("left", Side::left);
    ASSERT_TRUE(panel && panel->visible());

    // A key set in the scroll controller marks its strip as moving, and the tabs stay away until
    // it is cleared.
    rig.desk.wm->scroll().key = kLeftKey; // a swipe moves the strip
    rig.tabs->refresh();
    EXPECT_FALSE(panel->visible());
    EXPECT_FALSE(rig.tabs->watchingPointer());
    rig.desk.wm->scroll().key.reset();
    // With the log emptied, the last call checked below can only come from this second showing.
    rig.log->calls.clear();
    rig.tabs->refresh();
    EXPECT_TRUE(panel->visible());
    EXPECT_EQ(rig.log->calls.back(), "left fade 100") << "back with a fade-in";

    rig.host.overview = true;
    rig.tabs->refresh();
    EXPECT_FALSE(panel->visible());
    rig.host.overview = false;

    rig.tabs->refresh();
    ASSERT_TRUE(panel->visible());
    // Only the host loses its manager; the desk still has one. The refresh has to cope with a host
    // that has none and take the tab out.
    rig.host.wm.reset();
    rig.tabs->refresh();
    EXPECT_FALSE(panel->visible());
}

TEST(EdgeTabPanelShowing, TurningTheCaptureSettingRemakesEveryPanel) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.tabs->refresh();
    // Holding on to the old panel lets the test ask it for its state after the tabs have dropped
    // it from their map.
    auto first = rig.panel("left", Side::left);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->inCaptures());

    // Whether a surface shows in captures is passed in when it is made, so a changed setting is
    // met with a new surface and panel, not by altering the old one.
    rig.desk.wm->config.decorationsInCaptures = true;
    rig.tabs->refresh();
    auto second = rig.panel("left", Side::left);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->visible()) << "the old panel went out";
    EXPECT_TRUE(second->inCaptures());
    EXPECT_TRUE(second->visible());
    ASSERT_EQ(rig.made.size(), 2u);
    EXPECT_TRUE(rig.made[1]->captures);
    EXPECT_EQ(rig.log->calls.back(), "left fade 100") << "the new one fades in";
}

TEST(EdgeTabPanelReport, OneLinePerShownTabInSlotOrder) {
    // The wide display is listed first but the left tab's line still has to follow it by uuid, not
    // by place on the desktop.
    Rig rig({kWide, kLeft});
    rig.threeHiddenOnTheLeft();
    // The second display: four columns, two hidden on the right, none on the left.
    rig.desk.wm->strips[kWideKey] = halves(4, 11, 0);
    // The third column starts at 1440, just past the view at scroll 0, so windows 13 and 14 hide
    // and the tab reads "1 more". It rests at 2880 - 18 = 2862.
    for (WindowID id = 11; id <= 14; ++id)
        rig.desk.track(id, 31, "com.example.mail", "Mail", State::tiled, kWideKey, "Inbox");
    rig.tabs->refresh();
    // Display order of the slots: by uuid, so "4e6f7274…" before "left". The primary display is
    // the first of the manager's, 900 high: bottom-left y = 900 - 433 - 60 = 407.
    EXPECT_EQ(rig.tabs->report(), (std::vector<std::string>{
                                      "4e6f7274 right: Inbox (Mail · 1 more), resting at 2862,407 18×60",
                                      "left left: Notes (TextEdit · 2 more), resting at 0,407 18×60",
                                  }));
    // The pointer is 10 points from the wide display's right edge and 7.5 below the middle, so
    // that tab turns near and moves to 2880 - 34 = 2846.
    rig.pointer->move({2870, 470});
    EXPECT_EQ(rig.tabs->report()[0], "4e6f7274 right: Inbox (Mail · 1 more), near at 2846,407 34×60");

    rig.tabs->hide();
    EXPECT_TRUE(rig.tabs->report().empty());
}

TEST(EdgeTabPanelReport, SpaceChangesHideAtOnceAndShowAgain) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.tabs->refresh();
    rig.log->calls.clear();
    rig.tabs->spaceChanged();
    // The hide resets the mode before the surface goes out. Content and frame are unchanged, so
    // they are not sent again before the new fade.
    EXPECT_EQ(rig.log->calls, (std::vector<std::string>{"left mode resting", "left out", "left alpha 0",
                                                        "left front", "left fade 100"}));
}

} // namespace
} // namespace edge_tab_logic_tests
} // namespace varandel

namespace varandel {
namespace edge_tab_logic_tests {
namespace {

namespace G = EdgeTabGeometry;
using Side = EdgeTabSide;

// Each surface is placed for every view width, even those wider than the view. In a right view of
// 18 the card of 74 starts at 14 - 74 = -60, so its end keeps the gap. The view shows only the
// surface of its current mode.
TEST(EdgeTabViewsLayout, SurfacesKeepAFourPointGapToTheirEdge) {
    struct Case {
        const char* name;
        Side side;
        Size view;
        double text;
        // In the order pill, icon tab, card. The first two are centred in the 60-point height: (60
        // - 30) / 2 = 15 and (60 - 48) / 2 = 6.
        G::ViewLayout layout;
    };
    const std::vector<Case> cases{
        // Right tab, 34 points: the icon tab at 30 - 26 = 4.
        {"right, near panel", Side::right, {34, 60}, 6, {{16, 15, 14, 30}, {4, 6, 26, 48}, {-44, 0, 74, 60}}},
        // Right tab, 18 points: the pill at 14 - 14 = 0.
        {"right, resting panel",
         Side::right,
         {18, 60},
         6,
         {{0, 15, 14, 30}, {-12, 6, 26, 48}, {-60, 0, 74, 60}}},
        {"left, open panel", Side::left, {312, 60}, 500, {{4, 15, 14, 30}, {4, 6, 26, 48}, {4, 0, 308, 60}}},
        {"right, open panel",
         Side::right,
         {173, 60},
         100.2,
         {{155, 15, 14, 30}, {143, 6, 26, 48}, {0, 0, 169, 60}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::viewLayout(c.side, c.view, c.text), c.layout) << c.name;
    // Empty title and detail: 6 points of text width each, a card of 6 + 68 = 74 points.
    EXPECT_EQ(G::viewLayout(Side::left, {78, 60}, G::textWidth(0, 0)).card.width(), 74);
}

TEST(EdgeTabViewsLayout, CardContentAndCentredIcons) {
    // Positions are measured from the bottom here: the title starts at 30, above the detail, which
    // ends at 14 + 15 = 29. The text's 100.2 rounds up to 101, and the card is 54 + 101 + 14 = 169
    // wide.
    EXPECT_EQ(G::cardLayout(60, 100.2),
              (G::CardLayout{{12, 14, 32, 32}, {54, 30, 101, 17}, {54, 14, 101, 15}}));
    EXPECT_EQ(G::cardLayout(61, 900), (G::CardLayout{{12, 15, 32, 32}, {54, 31, 240, 17}, {54, 15, 240, 15}}))
        << "halves away from zero; the text stops at 240";
    // Measured from the top in a 60-point card: the title's top at 60 - 30 - 17 = 13, the detail's at 31.
    EXPECT_EQ(G::fromTop({54, 30, 101, 17}, 60), (Rect{54, 13, 101, 17}));
    // The same flip for the lower line: 60 - 14 - 15 = 31.
    EXPECT_EQ(G::fromTop({54, 14, 101, 15}, 60), (Rect{54, 31, 101, 15}));
    EXPECT_EQ(G::centeredIcon({14, 30}, 10), (Rect{2, 10, 10, 10}));
    EXPECT_EQ(G::centeredIcon({26, 48}, 22), (Rect{2, 13, 22, 22}));
    EXPECT_EQ(G::centeredIcon({25, 47}, 22), (Rect{2, 13, 22, 22})) << "1.5 rounds to 2, 12.5 to 13";
}

TEST(EdgeTabViewsLayout, SampleImagesAndLooks) {
    // Stops the test before the rows are indexed, should one be missing.
    ASSERT_EQ(EdgeTabSamples::rows.size(), 4u);
    EXPECT_EQ(EdgeTabSamples::rows[0].name, "edge-tab-resting");
    EXPECT_EQ(EdgeTabSamples::rows[1].name, "edge-tab-near");
    EXPECT_EQ(EdgeTabSamples::rows[2].name, "edge-tab-right");
    EXPECT_EQ(EdgeTabSamples::rows[3].name, "edge-tab-left");
    EXPECT_EQ(EdgeTabSamples::rows[3].side, Side::left);
    EXPECT_EQ(EdgeTabSamples::rows[0].mode, EdgeTabMode::resting);
    // The backdrop adds 48 points to the tab's width and to its 60-point height: 18 + 48 = 66 and
    // 60 + 48 = 108.
    EXPECT_EQ(EdgeTabSamples::backdropSize(18), (Size{66, 108}));
    // A right tab starts 48 in, so it ends flush with the image's right edge (48 + 18 = 66), while
    // a left tab starts at 0. Both sit 24 from the top.
    EXPECT_EQ(EdgeTabSamples::tabOrigin(Side::right), (Point{48, 24}));
    EXPECT_EQ(EdgeTabSamples::tabOrigin(Side::left), (Point{0, 24}));
    EXPECT_NE(edgeTabPalette(EdgeTabLook::dark), edgeTabPalette(EdgeTabLook::light));
    EXPECT_EQ(edgeTabPalette(EdgeTabLook::dark).surface, (EdgeTabColor{0.16, 0.16, 0.16, 0.92}));
}

} // namespace
} // namespace edge_tab_logic_tests
} // namespace varandel
