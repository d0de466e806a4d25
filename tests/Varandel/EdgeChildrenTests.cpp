// The edge tabs and jump labels as children of the overlay controller: the engine's presenter calls
// reach them, they ask the controller for the engine and the Overview, and the state dump carries
// their reports.
#include "EdgeTabsTestSupport.h"
#include "Overlays/OverlayFakes.h"
#include "Varandel/Overlays/EdgeChildren.h"
#include "VarandelEngine/QueriesTestSupport.h"
#include "VarandelEngine/ScrollController.h"

#include <gtest/gtest.h>

namespace varandel {
namespace edge_children_tests {
namespace {

using edgetabstest::FakeClaims;
using edgetabstest::FakeJumpPanel;
using edgetabstest::FakePointer;
using edgetabstest::FakeSurface;
using edgetabstest::PanelLog;
using edgetabstest::SurfaceLog;
using queriestest::Desk;
using queriestest::State;

const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left"); // visible 0,25 1440×875
const StripKey kLeftKey{"left", 0, 0};
const brevant::KeyCombo kEscape{53, 0};

// The tabs are switched on explicitly, so the tests do not depend on the default setting.
Config tabsOn() {
    Config config;
    config.edgeTabs = true;
    return config;
}

// The controller over a running manager, its edge tabs and jump labels drawn on recording panels.
struct Rig {
    // The stack comes before the toolkit because the toolkit's initializer takes a reference to
    // it, and members are built in the order they are declared.
    Desk desk{tabsOn(), {kLeft}};
    overlaytest::FakeStack stack;
    std::shared_ptr<overlaytest::FakeToolkit> toolkit = std::make_shared<overlaytest::FakeToolkit>(stack);
    std::shared_ptr<overlaytest::FakeEnvironment> env = std::make_shared<overlaytest::FakeEnvironment>();
    std::shared_ptr<SurfaceLog> surfaces = std::make_shared<SurfaceLog>();
    std::shared_ptr<FakePointer> pointer = std::make_shared<FakePointer>();
    std::shared_ptr<PanelLog> panels = std::make_shared<PanelLog>();
    std::shared_ptr<FakeClaims> registry = std::make_shared<FakeClaims>();
    // These pointers do not own anything: the surfaces and panels belong to the children that
    // asked for them. They must not be used once the children are gone.
    std::vector<FakeSurface*> made;
    std::map<std::string, FakeJumpPanel*> labelPanels;
    std::shared_ptr<Overlays> overlays;

    Rig() {
        // The stack is a plain member of the rig, so the shared pointer to it gets a deleter that
        // does nothing. A normal one would try to free memory that was never allocated on its own.
        overlays = Overlays::create({toolkit, std::shared_ptr<WindowList>(&stack, [](WindowList*) {}), env,
                                     desk.platform.scheduler, desk.platform.input});
        // The manager, pointer and claims are set before the children are installed, because the
        // makers below read the pointer and the claims from the controller.
        overlays->manager = desk.wm;
        overlays->edgePointer = pointer;
        overlays->keyClaims = std::make_shared<KeyClaimStack>(registry);
        useEdgeChildren(
            *overlays,
            [this](EdgeTabsHost& host) {
                EdgeTabEnvironment tabs;
                tabs.makeSurface = [this](EdgeTabSide side, bool inCaptures) {
                    auto surface = std::make_unique<FakeSurface>(side, inCaptures, surfaces);
                    // The raw pointer is noted before ownership passes to the caller, so a test
                    // can still inspect the surface afterwards.
                    made.push_back(surface.get());
                    return surface;
                };
                tabs.scheduler = desk.platform.scheduler;
                tabs.pointer = overlays->edgePointer;
                return EdgeTabs::create(host, tabs);
            },
            [this](JumpLabelsHost& host) {
                JumpLabelsEnvironment labels;
                labels.makePanel = [this](const std::string& uuid) {
                    auto panel = std::make_unique<FakeJumpPanel>(uuid, panels);
                    // Panels are filed by display uuid. A second panel for the same display
                    // replaces the noted pointer, so the map refers to the latest one.
                    labelPanels[uuid] = panel.get();
                    return panel;
                };
                labels.claims = overlays->keyClaims;
                return JumpLabels::create(host, labels);
            });
    }
    // The makers capture this rig, so the controller and its children go first, while the logs and
    // fakes they use still exist.
    ~Rig() { overlays.reset(); }

    // Five half-width columns scrolled so that three hide on the left: the tab names window 3.
    void threeHiddenOnTheLeft() {
        Strip strip;
        for (int i = 0; i < 5; ++i)
            strip.columns.push_back(Column({static_cast<WindowID>(i + 1)}, 0.5));
        // Half of the 1440-point display is 720, so three columns take about 2160 points and a
        // scroll of 2150 puts them out of view on the left. Columns 4 and 5 remain in view.
        strip.scroll = 2150;
        desk.wm->strips[kLeftKey] = strip;
        // Only window 3 is titled "Notes", so the title on a tab tells which hidden window was
        // chosen: the one nearest the edge.
        for (WindowID id = 1; id <= 5; ++id)
            desk.track(id, 30, "com.example.textedit", "TextEdit", State::tiled, kLeftKey,
                       id == 3 ? "Notes" : "Other");
    }
    // The casts are to references, so they throw std::bad_cast if the controller holds another
    // kind of child instead of returning null.
    EdgeTabs& tabs() { return dynamic_cast<OverlayEdgeTabs&>(overlays->edges()).tabs(); }
    JumpLabels& labels() { return dynamic_cast<OverlayJumpLabels&>(overlays->jump()).labels(); }
    bool tabShown() {
        // A panel can be in the map yet hidden, so presence alone is not enough; a panel that was
        // never made counts as not shown.
        auto found = tabs().panels().find({"left", EdgeTabSide::left});
        return found != tabs().panels().end() && found->second->visible();
    }
};

TEST(EdgeTabPanelInController, ThePresentersCallsShowHideAndBringBackTheTabs) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.overlays->refresh();
    ASSERT_TRUE(rig.tabShown()) << "a refresh of the controller shows the tab";
    // One surface is made, since no column is hidden on the right.
    ASSERT_EQ(rig.made.size(), 1u);
    EXPECT_EQ(rig.made[0]->title, "Notes");
    // Three windows are hidden and the tab names one, which leaves "2 more".
    EXPECT_EQ(rig.made[0]->detail, "TextEdit · 2 more");
    EXPECT_TRUE(rig.tabs().watchingPointer()) << "the tabs watch the controller's pointer";
    EXPECT_EQ(rig.pointer->watches, 1);

    // While a swipe moves the strip, following the frames takes the tabs away; a refresh after it
    // brings them back.
    rig.desk.wm->scroll().key = kLeftKey;
    rig.overlays->followFrames();
    EXPECT_FALSE(rig.tabShown());
    EXPECT_FALSE(rig.tabs().watchingPointer());
    // Clearing the key ends the swipe as far as the engine is concerned. The tab still waits for a
    // full refresh, so both steps are checked apart.
    rig.desk.wm->scroll().key.reset();
    rig.overlays->followFrames();
    EXPECT_FALSE(rig.tabShown()) << "following frames alone does not bring them back";
    rig.overlays->refresh();
    EXPECT_TRUE(rig.tabShown());

    // The log is emptied so that entries from the earlier showing and hiding cannot satisfy the
    // checks below.
    rig.surfaces->calls.clear();
    rig.overlays->spaceChanged();
    EXPECT_TRUE(rig.tabShown());
    const auto& calls = rig.surfaces->calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "left out"), calls.end())
        << "a Space change hides at once";
    // The fade has to be the last entry: finding both calls in the log would not show that the
    // hiding came first.
    EXPECT_EQ(calls.back(), "left fade 100") << "and shows again with a fade-in";

    rig.overlays->hideAll();
    EXPECT_FALSE(rig.tabShown());
    EXPECT_TRUE(rig.overlays->edges().report().empty());
}

TEST(EdgeTabPanelInController, NoTabsWhileTheEngineIsGoneOrStopped) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.overlays->refresh();
    // The tab must be up before the engine stops; otherwise its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(rig.tabShown());
    rig.desk.wm->stop();
    rig.overlays->refresh();
    EXPECT_FALSE(rig.tabShown()) << "tiling stopped";
}

TEST(EdgeTabPanelInController, TheControllersChildrenGiveTheReportsOfTheStateDump) {
    Rig rig;
    rig.threeHiddenOnTheLeft();
    rig.overlays->refresh();
    // Each label gives its key, window number, window frame and a point at the frame's centre: 800
    // + 400 / 2 = 1000 and 100 + 400 / 2 = 300.
    rig.overlays->showJumpLabels(
        {{"a", 4, {800, 100, 400, 400}, {1000, 300}}, {"s", 5, {0, 100, 400, 400}, {200, 300}}});
    // Bottom-left frames, as the dump gives them: y = 900 - 433 - 60 = 407.
    EXPECT_EQ(rig.overlays->edges().report(),
              std::vector<std::string>{"left left: Notes (TextEdit · 2 more), resting at 0,407 18×60"});
    // The report pairs each key, in upper case, with its window number, in the order the labels
    // were given.
    EXPECT_EQ(rig.overlays->jump().report(), "A:4 S:5");
}

TEST(JumpLabelsOverlayInController, ShowCloseAndEscapeGoThroughTheControllersClaims) {
    Rig rig;
    rig.overlays->showJumpLabels({{"a", 4, {800, 100, 400, 400}, {1000, 300}}});
    ASSERT_TRUE(rig.overlays->jumpLabelsOpen());
    // The label lies on the display "left", so its panel is filed under that uuid. The count is
    // checked first because operator[] would insert a null pointer for a missing one.
    ASSERT_EQ(rig.labelPanels.count("left"), 1u);
    EXPECT_TRUE(rig.labelPanels["left"]->shown);
    // Opening the labels claims Escape under this name. The claim has to go when they close, or
    // the key would stay taken with nothing left to close.
    EXPECT_EQ(rig.overlays->keyClaims->claimants(kEscape), std::vector<std::string>{"jump labels"});

    // Escape, through the registry the controller's claims reach, closes the labels.
    ASSERT_TRUE(rig.registry->press(kEscape));
    EXPECT_FALSE(rig.overlays->jumpLabelsOpen());
    EXPECT_FALSE(rig.labelPanels["left"]->shown);
    EXPECT_TRUE(rig.overlays->keyClaims->claimants(kEscape).empty());

    // A click elsewhere and hiding everything close them too, each releasing the claim.
    for (auto close : {+[](Overlays& o) { o.clickedElsewhere(); }, +[](Overlays& o) { o.hideAll(); },
                       +[](Overlays& o) { o.closeJumpLabels(); }}) {
        // The unary + turns the three lambdas into plain function pointers of one type, which the
        // loop's list needs. Opening the labels anew in each round also shows that the previous
        // way of closing left them usable.
        rig.overlays->showJumpLabels({{"a", 4, {800, 100, 400, 400}, {1000, 300}}});
        ASSERT_TRUE(rig.overlays->jumpLabelsOpen());
        close(*rig.overlays);
        EXPECT_FALSE(rig.overlays->jumpLabelsOpen());
        EXPECT_EQ(rig.overlays->jump().report(), "closed");
        EXPECT_TRUE(rig.overlays->keyClaims->claimants(kEscape).empty());
    }
}

TEST(JumpLabelsOverlayInController, WithoutDrawingTheChildrenStillTrackAndReport) {
    // Makers that make nothing leave the children working without panels.
    Desk desk{tabsOn(), {kLeft}};
    // The stack is declared before the controller and so outlives it, which the shared pointer
    // with the empty deleter depends on.
    overlaytest::FakeStack stack;
    auto overlays = Overlays::create({std::make_shared<overlaytest::FakeToolkit>(stack),
                                      std::shared_ptr<WindowList>(&stack, [](WindowList*) {}),
                                      std::make_shared<overlaytest::FakeEnvironment>(),
                                      desk.platform.scheduler, desk.platform.input});
    overlays->manager = desk.wm;
    // Both makers are empty functions, so neither child gets anything to draw on.
    useEdgeChildren(*overlays, {}, {});
    overlays->showJumpLabels({{"b", 7, {100, 100, 400, 400}, {300, 300}}});
    EXPECT_TRUE(overlays->jumpLabelsOpen());
    // The report comes from the labels being tracked, not from a panel, so it reads the same as it
    // would with drawing.
    EXPECT_EQ(overlays->jump().report(), "B:7");
    overlays->closeJumpLabels();
    EXPECT_EQ(overlays->jump().report(), "closed");
    EXPECT_TRUE(overlays->edges().report().empty());
}

} // namespace
} // namespace edge_children_tests
} // namespace varandel
