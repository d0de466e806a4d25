/*
 * Performs the overview action on a rigged window manager and checks that the overlay layer's
 * controller follows: it opens, searches, focuses the chosen window and closes. State is read back
 * through rig.overlays, the controller's model, the panel and the rig's log of calls. Closing has
 * two stages, since the controller counts as closed while its panel still fades. Further tests
 * route Escape through claim registries, down to the process-wide hot-key one. The last group
 * checks when icon pictures are shared, dropped or refused.
 */
#include "Brevant/Hotkeys.h"
#include "Varandel/OverviewHookupSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varandel {
namespace overview_hookup_tests {
namespace {

using namespace hookuptest;
using overview::test::FakeClaims;
namespace keys = overview::keycodes;

TEST(OverviewControllerHookup, TheOverviewActionOpensAndClosesTheOverviewTheControllerMade) {
    HookupRig rig;
    ASSERT_TRUE(rig.wm->running);
    ASSERT_EQ(rig.stripWindows(enginetest::kMain).size(), 3u);
    EXPECT_FALSE(rig.overlays->overviewOpen());
    EXPECT_EQ(rig.dumped(), std::optional<std::string>("closed"));

    // The log is emptied first, so the two close entries looked for below can come only from this
    // opening.
    rig.said.clear();
    rig.wm->perform(Action::overview);
    ASSERT_TRUE(rig.overlays->overviewOpen());
    EXPECT_TRUE(rig.controller().isOpen());
    ASSERT_NE(rig.panel, nullptr);
    EXPECT_TRUE(rig.panel->shown);
    EXPECT_EQ(rig.panel->frame(), (Rect{0, 0, 1440, 900})) << "the panel covers the whole display";
    // The timeline and the jump labels never stay open beside it.
    EXPECT_NE(std::find(rig.said.begin(), rig.said.end(), "closeTimeline"), rig.said.end());
    EXPECT_NE(std::find(rig.said.begin(), rig.said.end(), "closeJump"), rig.said.end());
    EXPECT_EQ(rig.controller().model().rows.size(), 1u);
    EXPECT_EQ(rig.controller().model().cards.size(), 3u);
    EXPECT_EQ(rig.dumped(),
              std::optional<std::string>("open 1 strips, 3 windows, 0,0 1440×900, taking keys"));

    rig.wm->perform(Action::overview);
    EXPECT_FALSE(rig.overlays->overviewOpen());
    // The overview counts as closed while the panel is still fading to 0. The panel goes out of
    // sight once that fade ends, which the test forces with finishFades.
    ASSERT_EQ(rig.panel->fades.size(), 1u) << "it fades out, whatever the animate setting";
    EXPECT_EQ(rig.panel->fades.front().to, 0);
    rig.panel->finishFades();
    EXPECT_FALSE(rig.panel->shown);
    EXPECT_EQ(rig.dumped(), std::optional<std::string>("closed"));
}

TEST(OverviewControllerHookup, ATypedTitleAndReturnFocusThatWindow) {
    HookupRig rig;
    const auto focused = rig.wm->focusedID();
    ASSERT_TRUE(focused.has_value());
    // Picks a window that does not have the focus, so that Return has to move it. With ids[1]
    // focused the target is ids[2]; with ids[0] or ids[2] focused it is ids[1].
    const WindowID target = focused == rig.ids[1] ? rig.ids[2] : rig.ids[1];
    const std::string title = target == rig.ids[1] ? "editor 2" : "editor 3";

    rig.wm->perform(Action::overview);
    ASSERT_TRUE(rig.overlays->overviewOpen());
    EXPECT_EQ(rig.controller().model().selected, focused) << "the focused window is selected first";
    rig.controller().model().search(title);
    EXPECT_EQ(rig.controller().model().selected, std::optional<WindowID>(target));
    EXPECT_TRUE(rig.press(keys::returnKey));
    // Focus is checked after the rig's time has moved on, both as the manager sees it and as the
    // system reports it. The two must name the same window.
    rig.advance(2);

    EXPECT_FALSE(rig.overlays->overviewOpen());
    EXPECT_EQ(rig.wm->focusedID(), std::optional<WindowID>(target));
    EXPECT_EQ(rig.system().focusedWindowNow(), std::optional<WindowID>(target));
}

TEST(OverviewControllerHookup, EveryWayTheEngineHidesTheOverlaysClosesTheOverview) {
    HookupRig rig;
    rig.wm->perform(Action::overview);
    ASSERT_TRUE(rig.overlays->overviewOpen());
    // hideAll is called on the overlays directly, without the action. The overview must be opened
    // again afterwards, or the stop below would have nothing to close.
    rig.overlays->hideAll();
    EXPECT_FALSE(rig.overlays->overviewOpen());

    rig.wm->perform(Action::overview);
    ASSERT_TRUE(rig.overlays->overviewOpen());
    rig.wm->stop();
    EXPECT_FALSE(rig.overlays->overviewOpen()) << "tiling stopped";
    // Stopping also closes by way of a fade, so the panel is expected to be hidden only once the
    // fades are finished.
    rig.panel->finishFades();
    EXPECT_FALSE(rig.panel->shown);
}

TEST(OverviewControllerHookup, TheOverviewReachesTheOtherChildrenThroughItsController) {
    HookupRig rig;
    OverviewChild& child = rig.child();
    EXPECT_EQ(child.manager(), rig.wm);

    struct Case {
        std::function<void()> call;
        std::string said;
    };
    // Each call has to leave exactly one entry in the log. The log is cleared before each case, so
    // a call that reached a second child, or the wrong one, would fail the comparison.
    const std::vector<Case> cases{
        {[&] { child.refreshEdgeTabs(); }, "refreshEdges"},
        {[&] { child.closeTimeline(); }, "closeTimeline"},
        {[&] { child.closeJumpLabels(); }, "closeJump"},
    };
    for (const Case& c : cases) {
        rig.said.clear();
        c.call();
        EXPECT_EQ(rig.said, std::vector<std::string>{c.said});
    }

    // The controller holds the window manager weakly: once it lets go, so does the Overview.
    rig.overlays->manager.reset();
    EXPECT_EQ(child.manager(), nullptr);
    // Puts the manager back, so the rig is torn down with the same links it was built with.
    rig.overlays->manager = rig.wm;
}

TEST(OverviewControllerHookup, EscapeIsClaimedInTheConnectedRegistryWhileOpen) {
    HookupRig rig;
    auto registry = std::make_shared<FakeClaims>();
    // Connecting reports whether there was an overview to connect. The claim itself is made at
    // opening, not here, as the log at the end shows.
    ASSERT_TRUE(connectOverviewClaims(*rig.overlays, registry));

    rig.wm->perform(Action::overview);
    ASSERT_TRUE(registry->escapeClaimed());
    // Gives the first Escape a query to clear. With an empty query that press would already close
    // the overview.
    rig.controller().model().search("editor");
    registry->pressEscape();
    EXPECT_EQ(rig.controller().model().query, "") << "the first Escape clears the query";
    EXPECT_TRUE(rig.overlays->overviewOpen());
    registry->pressEscape();
    EXPECT_FALSE(rig.overlays->overviewOpen()) << "the second closes";
    EXPECT_FALSE(registry->escapeClaimed());
    // One claim and one release cover the whole opening: the Escape that cleared the query neither
    // dropped the claim nor made it again. 53 is the key code under which Escape is claimed.
    EXPECT_EQ(registry->log, (std::vector<std::string>{"claim 53", "release 53"}));
}

TEST(OverviewControllerHookup, ARegistryConnectedWhileOpenTakesOverTheStandingClaim) {
    HookupRig rig;
    rig.wm->perform(Action::overview);
    ASSERT_TRUE(rig.overlays->overviewOpen());
    // A claim made with no registry is remembered by the child, which is what lets a registry
    // connected later receive it.
    EXPECT_EQ(rig.child().claims().claimed().size(), 1u) << "kept here while no registry is connected";

    auto first = std::make_shared<FakeClaims>();
    auto second = std::make_shared<FakeClaims>();
    ASSERT_TRUE(connectOverviewClaims(*rig.overlays, first));
    EXPECT_TRUE(first->escapeClaimed());
    // Swapping registries moves the claim: the first must lose it, or Escape would stay taken in a
    // registry the overview no longer uses.
    ASSERT_TRUE(connectOverviewClaims(*rig.overlays, second));
    EXPECT_FALSE(first->escapeClaimed()) << "released where it stood";
    EXPECT_TRUE(second->escapeClaimed());

    second->pressEscape();
    EXPECT_FALSE(rig.overlays->overviewOpen());
    EXPECT_FALSE(second->escapeClaimed());
    // Closing empties the child's own record too, so a registry connected after this would have no
    // old claim to take over.
    EXPECT_TRUE(rig.child().claims().claimed().empty());
}

TEST(OverviewControllerHookup, TheStandInClaimsNothing) {
    // An empty factory leaves the overlays without a real overview controller. Connecting then
    // returns false, and the action runs without opening anything.
    HookupRig rig(Overlays::Factory<OverviewController>{});
    EXPECT_FALSE(connectOverviewClaims(*rig.overlays, std::make_shared<FakeClaims>()));
    rig.wm->perform(Action::overview);
    EXPECT_FALSE(rig.overlays->overviewOpen());
}

TEST(OverviewControllerHookup, ClaimsThroughFunctionsReachThem) {
    std::vector<std::string> log;
    // The claim function runs the action at once, which puts "ran" between the claim and the
    // release in the log. That shows the very action given to claim() is handed through, along
    // with the key code and modifiers.
    auto claims = claimsThrough(
        [&](const brevant::KeyCombo& c, std::function<void()> action) {
            log.push_back("claim " + std::to_string(c.keyCode) + "/" + std::to_string(c.modifiers));
            action();
        },
        [&](const brevant::KeyCombo& c) { log.push_back("release " + std::to_string(c.keyCode)); });
    claims->claim(brevant::KeyCombo{53, 0}, [&] { log.push_back("ran"); });
    claims->release(brevant::KeyCombo{53, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"claim 53/0", "ran", "release 53"}));

    // Calling an empty std::function throws, so the wrapper has to test both functions before it
    // uses them.
    auto empty = claimsThrough({}, {});
    empty->claim(brevant::KeyCombo{53, 0}, [] {});
    empty->release(brevant::KeyCombo{53, 0}); // nothing to reach: nothing happens
}

// A hot-key service that grants every registration.
struct GrantingService : brevant::HotkeyService {
    // Keyed by the ref handed out at registration, because unregisterHotkey gets only that ref and
    // not the combination.
    std::map<Ref, brevant::KeyCombo> registered;
    Ref next = 1;
    // Refs count up from 1 and are not reused, so the same combination registered twice gives two
    // entries. It does not return nullopt, so a refused registration is not covered by these
    // tests.
    std::optional<Ref> registerHotkey(brevant::KeyCombo combo, brevant::HotkeyID) override {
        registered[next] = combo;
        return next++;
    }
    void unregisterHotkey(Ref ref) override { registered.erase(ref); }
    // The handler is dropped: the test presses keys by calling fire() on the registry instead.
    void installHandler(PressHandler) override {}
};

// The process's hot-key registry works through the service while it lives, and without one after,
// however the test ends.
struct ServiceInstalled {
    explicit ServiceInstalled(std::shared_ptr<brevant::HotkeyService> service) {
        brevant::Hotkeys::shared().setService(std::move(service));
    }
    // The registry outlives the test, so the service is taken out again here, even when an ASSERT
    // returns early.
    ~ServiceInstalled() { brevant::Hotkeys::shared().setService(nullptr); }
    // A copy's destructor would take the service out while the first object still needs it.
    ServiceInstalled(const ServiceInstalled&) = delete;
    ServiceInstalled& operator=(const ServiceInstalled&) = delete;
};

TEST(OverviewControllerHookup, WithTheGlobalRegistryConnectedEscapeIsAGlobalHotKeyWhileOpen) {
    auto service = std::make_shared<GrantingService>();
    ServiceInstalled installed(service);
    {
        // The inner block ends the rig while the service is still installed, so a claim left
        // standing can still be released through it.
        HookupRig rig;
        ASSERT_TRUE(connectOverviewClaims(*rig.overlays, globalHotkeyClaims()));
        rig.wm->perform(Action::overview);
        ASSERT_TRUE(rig.overlays->overviewOpen());
        // Maps the id that fire() takes to the claimed combination. It is a copy, so it stays
        // readable after the registry changes.
        auto claimed = brevant::Hotkeys::shared().claimedCombos();
        ASSERT_EQ(claimed.size(), 1u);
        EXPECT_EQ(claimed.begin()->second, (brevant::KeyCombo{53, 0}));
        ASSERT_EQ(service->registered.size(), 1u);
        EXPECT_EQ(service->registered.begin()->second, (brevant::KeyCombo{53, 0}));

        brevant::Hotkeys::shared().fire(claimed.begin()->first); // Escape pressed anywhere
        EXPECT_FALSE(rig.overlays->overviewOpen());
        // Closing has to release on both levels: the registry's own list and the registration held
        // by the service.
        EXPECT_TRUE(brevant::Hotkeys::shared().claimedCombos().empty());
        EXPECT_TRUE(service->registered.empty());
    }
}

// ---- Icons ----------------------------------------------------------------------------------------

TEST(OverviewControllerIcons, AnAppsIconIsOnePictureUntilTheAppEnds) {
    AppIcons icons;
    // Counts how often the lookup is really asked, which tells a remembered picture from one made
    // again.
    int lookups = 0;
    icons.setLookup([&](std::int32_t pid) -> std::optional<IconImage> {
        ++lookups;
        if (pid == 7) return IconImage{2, 1, {0xff102030u, 0x80ffffffu}};
        // A 2 by 2 icon needs four pixels and this one has a single pixel.
        if (pid == 8) return IconImage{2, 2, {0xff000000u}}; // fewer pixels than its size
        return std::nullopt;
    });
    OverviewIcons made(icons);

    auto first = made.icon(7);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth, 2);
    EXPECT_EQ(first->pixelHeight, 1);
    EXPECT_EQ(first->points, (Size{2, 1}));
    EXPECT_EQ(first->pixels, (std::vector<std::uint32_t>{0xff102030u, 0x80ffffffu}));
    // Compares pointers, not pixels: the second request must return the very same object.
    EXPECT_EQ(made.icon(7), first) << "the same picture, so cards of one app compare equal";
    EXPECT_EQ(lookups, 1);

    EXPECT_EQ(made.icon(8), nullptr) << "an icon short of pixels is not drawn";
    EXPECT_EQ(made.icon(9), nullptr);

    icons.appTerminated(7);
    auto again = made.icon(7);
    ASSERT_TRUE(again);
    // The first picture is still held by this test, so its address cannot be reused and different
    // pointers do mean different pictures.
    EXPECT_NE(again, first) << "a new process under the same id gets its own picture";
    // The four lookups are one each for 7, 8 and 9, and one more for 7 after its app ended.
    EXPECT_EQ(lookups, 4);
}

TEST(OverviewControllerIcons, PicturesOfEndedAppsAreLetGo) {
    AppIcons icons;
    icons.setLookup([](std::int32_t pid) -> std::optional<IconImage> {
        return IconImage{1, 1, {static_cast<std::uint32_t>(pid)}};
    });
    OverviewIcons made(icons);
    for (std::int32_t pid : {1, 2, 3})
        ASSERT_TRUE(made.icon(pid));
    EXPECT_EQ(made.held(), 3u);
    icons.appTerminated(1);
    icons.appTerminated(2);
    // The count is read after one more request, so it holds whether pictures are dropped when an
    // app ends or at the next request.
    ASSERT_TRUE(made.icon(3));
    EXPECT_EQ(made.held(), 1u);
}

TEST(OverviewControllerIcons, EmptyIconsGiveNoPicture) {
    EXPECT_EQ(overviewImage(IconImage{}), nullptr);
    EXPECT_EQ(overviewImage(IconImage{0, 3, {}}), nullptr);
    // Two negative sides multiply to 1, so their product alone would look like a valid pixel
    // count.
    EXPECT_EQ(overviewImage(IconImage{-1, -1, {}}), nullptr);
    // Too many pixels are refused as well as too few: 1 by 2 needs two and gets three.
    EXPECT_EQ(overviewImage(IconImage{1, 2, {1, 2, 3}}), nullptr);
}

} // namespace
} // namespace overview_hookup_tests
} // namespace varandel
