// The strip bar as the overlay controller's children: the presenter's calls reach the indicator and
// timeline, the levels display and the tab bars made from the app's parts, the pinned timeline
// claims Escape on the controller's shared claim stack, and an always-shown bar reserves its height.
#include "EdgeTabsTestSupport.h"
#include "Overlays/OverlayFakes.h"
#include "StripBar/StripBarFakes.h"
#include "Varandel/Overlays/StripBarChildren.h"
#include "VarandelEngine/QueriesTestSupport.h"
#include "VarandelEngine/ScrollController.h"

#include <gtest/gtest.h>

namespace varandel {
namespace strip_bar_hookup_tests {
namespace {

using queriestest::Desk;
using queriestest::State;

const Display kLeft = TestPlatform::display("left", {0, 0, 1440, 900}, 1, "Left");
const StripKey kLeftKey{"left", 0, 0};
const brevant::KeyCombo kEscape{53, 0};

// Wires an overlay controller to a fake stack, toolkit, windows, pointer and key registry, so a
// test can drive the controller and read the outcome from the fakes. The manager and the claim
// stack are both assigned in the constructor, before a test can ask for a child that needs them.
struct Rig {
    Desk desk;
    overlaytest::FakeStack stack;
    std::shared_ptr<overlaytest::FakeToolkit> toolkit = std::make_shared<overlaytest::FakeToolkit>(stack);
    std::shared_ptr<overlaytest::FakeEnvironment> env = std::make_shared<overlaytest::FakeEnvironment>();
    std::shared_ptr<edgetabstest::FakeClaims> registry = std::make_shared<edgetabstest::FakeClaims>();
    std::shared_ptr<stripbar::test::FakeWindows> windows = std::make_shared<stripbar::test::FakeWindows>();
    std::shared_ptr<stripbar::test::FakePointer> pointer = std::make_shared<stripbar::test::FakePointer>();
    std::shared_ptr<Overlays> overlays;
    std::shared_ptr<stripbar::EngineStripBarHost> host;

    explicit Rig(Config config = Config{}) : desk(config, {kLeft}) {
        // The stack is a plain member of the rig, so the shared pointer gets a deleter that does
        // nothing; the default one would try to delete a member.
        overlays = Overlays::create({toolkit, std::shared_ptr<WindowList>(&stack, [](WindowList*) {}), env,
                                     desk.platform.scheduler, desk.platform.input});
        overlays->manager = desk.wm;
        // Claims pass through this stack to the registry, which is why tests look at both:
        // claimants names the holders, and the registry has the action that a press runs.
        overlays->keyClaims = std::make_shared<KeyClaimStack>(registry);
        StripBarParts parts;
        parts.windows = windows;
        parts.scheduler = desk.platform.scheduler;
        parts.pointer = pointer;
        parts.appearance = std::make_shared<stripbar::test::FakeAppearance>();
        parts.measure = std::make_shared<stripbar::test::FakeMeasure>();
        parts.icons = [](ProcessID) { return stripbar::test::makeIcon(); };
        host = useStripBarChildren(*overlays, std::move(parts));
    }
    // Drops the rig's hold on the controller while the desk, the stack and the fakes are still
    // alive. Left to member order, host would be released first, as it is declared after overlays.
    ~Rig() { overlays.reset(); }

    // Fills both the strip's columns and the tracked windows, one window to a column. The ids 1 to
    // 3 have to match in the two loops.
    void threeColumns() {
        Strip strip;
        for (int i = 0; i < 3; ++i)
            strip.columns.push_back(Column({static_cast<WindowID>(i + 1)}, 0.5));
        desk.wm->strips[kLeftKey] = strip;
        for (WindowID id = 1; id <= 3; ++id)
            desk.track(id, 30, "com.example.textedit", "TextEdit", State::tiled, kLeftKey, "Doc");
    }
    // The cast is to a reference, so if the controller holds another kind of child it throws
    // std::bad_cast and the test fails there.
    stripbar::StripOverlay& indicator() {
        return dynamic_cast<StripIndicatorChild&>(overlays->indicator()).overlay();
    }
};

TEST(StripOverlayHookup, ThePinnedTimelineHoldsEscapeOnTheSharedStackUntilItCloses) {
    Rig rig;
    rig.threeColumns();
    rig.pointer->chord = true;
    rig.overlays->beginTimelinePeek(kLeftKey);
    EXPECT_TRUE(rig.overlays->timelineOpen());
    EXPECT_FALSE(rig.overlays->timelinePinned());
    EXPECT_EQ(rig.indicator().timeline(), stripbar::StripOverlay::TimelineMode::peek);
    ASSERT_EQ(rig.windows->bars.size(), 1u) << "the peek shows the bar on the strip's display";
    EXPECT_TRUE(rig.windows->bars[0]->visible);
    EXPECT_TRUE(rig.overlays->keyClaims->claimants(kEscape).empty()) << "a peek takes no keys";
    const auto report = rig.overlays->indicator().report();
    ASSERT_EQ(report.size(), 1u) << "the state dump's timeline has the one bar";
    ASSERT_EQ(report.begin()->first, "left");
    EXPECT_NE(report.begin()->second.find(" visible expanded"), std::string::npos) << report.begin()->second;

    // Ending the peek with true pins the timeline, and only then does the claim on Escape appear,
    // both as a name on the stack and as an action in the registry.
    rig.overlays->endTimelinePeek(true);
    EXPECT_TRUE(rig.overlays->timelinePinned());
    EXPECT_EQ(rig.overlays->keyClaims->claimants(kEscape), std::vector<std::string>{"timeline"});
    EXPECT_EQ(rig.registry->actions.count(kEscape), 1u);

    ASSERT_TRUE(rig.registry->press(kEscape));
    EXPECT_FALSE(rig.overlays->timelineOpen()) << "Escape closes the pinned timeline";
    EXPECT_TRUE(rig.overlays->keyClaims->claimants(kEscape).empty());
    EXPECT_EQ(rig.registry->actions.count(kEscape), 0u) << "and hands the key back";
}

TEST(StripOverlayHookup, AnotherClaimantKeepsEscapeWhenTheTimelineCloses) {
    Rig rig;
    rig.threeColumns();
    rig.pointer->chord = true;
    bool jumped = false;
    rig.overlays->keyClaims->claim(kEscape, "jump", [&] { jumped = true; });
    rig.overlays->beginTimelinePeek(kLeftKey);
    rig.overlays->endTimelinePeek(true);
    // Claimants are listed oldest first: jump claimed the key before the timeline was pinned.
    EXPECT_EQ(rig.overlays->keyClaims->claimants(kEscape), (std::vector<std::string>{"jump", "timeline"}));
    rig.overlays->closeTimeline();
    EXPECT_EQ(rig.overlays->keyClaims->claimants(kEscape), std::vector<std::string>{"jump"});
    // The registry still holds an action for Escape after the timeline lets go, and pressing it
    // now reaches jump.
    ASSERT_TRUE(rig.registry->press(kEscape));
    EXPECT_TRUE(jumped);
}

TEST(StripOverlayHookup, LevelsGoToTheirPanelAndEverythingHidesTogether) {
    Rig rig;
    rig.threeColumns();
    rig.overlays->showLevels(kLeftKey, std::string("Moved"));
    ASSERT_EQ(rig.windows->levels.size(), 1u);
    EXPECT_TRUE(rig.windows->levels[0]->visible);
    // The panel stays in the fake's list after hiding, so its visible flag can still be read.
    rig.overlays->hideAll();
    EXPECT_FALSE(rig.windows->levels[0]->visible);
}

TEST(StripOverlayHookup, AnAlwaysShownIconsBarReservesItsHeight) {
    struct Case {
        TimelineLabels labels;
        double expected; // classic look, 3 columns: tile 44, paddings 8 + 8, 14 margin, labels 15
    };
    // Without labels the height is 44 + 8 + 8 + 14 = 74; showing the app name adds 15, giving 89.
    for (const Case& c : {Case{TimelineLabels::off, 74}, Case{TimelineLabels::appName, 89}}) {
        Config config;
        config.stripIndicator = StripIndicator::icons;
        config.stripIndicatorAlways = true;
        config.timelineLook = TimelineLook::classic;
        config.timelineLabels = c.labels;
        // The config is handed over when the desk is built, so each case needs a rig of its own.
        Rig rig(config);
        EXPECT_DOUBLE_EQ(rig.overlays->reservedHeight(3, kLeft), c.expected);
    }
    Rig plain;
    EXPECT_EQ(plain.overlays->reservedHeight(3, kLeft), 0) << "no bar always shown, nothing reserved";
}

TEST(StripOverlayHookup, TheHostAnswersForTheControllersManagerAndSwipes) {
    Rig rig;
    // The manager is read when a child is made: the composition root assigns it after the controller.
    rig.overlays->tabBars();
    ASSERT_NE(rig.host->manager(), nullptr);
    EXPECT_FALSE(rig.host->swipeTracking());
    // swipeTracking turns true once the scroll state has a key, so no gesture has to be played.
    rig.desk.wm->scroll().key = kLeftKey;
    EXPECT_TRUE(rig.host->swipeTracking());
    rig.desk.wm->scroll().key.reset();
    EXPECT_FALSE(rig.host->overviewOpen());
    EXPECT_NE(rig.host->icon(30), nullptr);
}

} // namespace
} // namespace strip_bar_hookup_tests
} // namespace varandel
