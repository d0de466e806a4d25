/*
 * Opens the overview with the Qt panel the app itself uses, to check what the recording panel of
 * the other hookup tests cannot show: the alpha at opening and closing, and icons from the
 * process-wide lookup reaching the cards. The Qt application must exist before a rig is built,
 * because a rig's panel is a widget.
 */
#include "Overlays/QtTestApp.h"
#include "Varandel/OverviewHookupSupport.h"
#include "Varandel/UI/Overview/OverviewHookup.h"
#include "Varandel/UI/Overview/OverviewPanel.h"

#include <gtest/gtest.h>

namespace varandel {
namespace overview_hookup_view_tests {
namespace {

using namespace hookuptest;

// The Overview the app's overlay layer makes, with its real panel drawn offscreen, over the
// in-memory engine.
struct AppOverviewRig : HookupRig {
    explicit AppOverviewRig(Config config) : HookupRig(ui::appOverviewFactory(nullptr), std::move(config)) {}
    // Gives null when the controller's panel is of another type, which the first test uses to
    // check the factory.
    ui::OverviewPanel* qtPanel() { return dynamic_cast<ui::OverviewPanel*>(controller().panel()); }
};

TEST(OverviewViewHookup, ReducedMotionIsAskedOfTheManagerGivenAfterTheOverviewWasMade) {
    overlaytest::qtApp();
    Config config; // animations on
    AppOverviewRig rig(config);
    // Set after the rig and its controller exist, so the value has to be read when the overview
    // opens, not when it is made.
    rig.system().setReduceMotion(true);

    rig.wm->perform(Action::overview);
    ASSERT_TRUE(rig.overlays->overviewOpen());
    ASSERT_NE(rig.qtPanel(), nullptr) << "the app's panel is the Qt one";
    EXPECT_EQ(rig.qtPanel()->alpha(), 1) << "shown at once, without a fade";
    rig.wm->perform(Action::overview);
    EXPECT_FALSE(rig.overlays->overviewOpen());
    // No fade is finished and no time is advanced before this check, so the panel must have been
    // hidden within the action itself.
    EXPECT_FALSE(rig.qtPanel()->isVisible()) << "ordered out at once";

    rig.system().setReduceMotion(false);
    rig.wm->perform(Action::overview);
    ASSERT_TRUE(rig.overlays->overviewOpen());
    // Read before any time passes, while the fade is still at its start.
    EXPECT_EQ(rig.qtPanel()->alpha(), 0) << "fading in from nothing";
    rig.wm->perform(Action::overview);
}

// The process's icon lookup for the test's length, and none after, with the picture it made let go,
// however the test ends.
struct IconLookupInstalled {
    explicit IconLookupInstalled(AppIcons::Lookup lookup) { AppIcons::shared().setLookup(std::move(lookup)); }
    // The shared icons outlive the test. The picture for process 10 is dropped here, or a later
    // test could be given it without a lookup.
    ~IconLookupInstalled() {
        AppIcons::shared().appTerminated(10);
        AppIcons::shared().setLookup({});
    }
    IconLookupInstalled(const IconLookupInstalled&) = delete;
    IconLookupInstalled& operator=(const IconLookupInstalled&) = delete;
};

TEST(OverviewViewHookup, CardsOfOneAppShareItsIconAndNoDisplayMeansNoPreviews) {
    overlaytest::qtApp();
    // Installed before the rig is made and removed after the block below has destroyed it, so the
    // lookup is in place for as long as cards can ask for icons.
    IconLookupInstalled installed([](std::int32_t pid) -> std::optional<IconImage> {
        if (pid != 10) return std::nullopt;
        return IconImage{2, 2, {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu}};
    });
    Config config = enginetest::stillConfig();
    config.overviewPreviews = true;
    {
        AppOverviewRig rig(config);
        rig.wm->perform(Action::overview);
        ASSERT_TRUE(rig.overlays->overviewOpen());
        const auto& cards = rig.controller().model().cards;
        ASSERT_EQ(cards.size(), 3u);
        ASSERT_TRUE(cards[0].icon);
        EXPECT_EQ(cards[0].icon->pixels,
                  (std::vector<std::uint32_t>{0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu}));
        // Compares pointers: the three windows belong to process 10 and must share one picture,
        // not hold equal copies.
        EXPECT_EQ(cards[1].icon, cards[0].icon);
        EXPECT_EQ(cards[2].icon, cards[0].icon);
        // Previews are switched on in the config, so time is advanced to give a capture the chance
        // to arrive before the list is expected to be empty.
        rig.advance(1);
        EXPECT_TRUE(rig.controller().model().previews.empty()) << "nothing to capture from";
        rig.wm->perform(Action::overview);
    }
}

} // namespace
} // namespace overview_hookup_view_tests
} // namespace varandel
