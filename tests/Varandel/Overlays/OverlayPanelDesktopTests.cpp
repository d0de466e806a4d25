#include "Overlays/OverlayDesktopSupport.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"

#include <gtest/gtest.h>

namespace varandel {
namespace {

using OverlayPanelDesktop = overlaytest::OverlayDesktopTest;

TEST_F(OverlayPanelDesktop, APanelIsNeverManagedAndStandsDirectlyBelowTheWindowItIsOrderedBelow) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A x=100 y=100 w=300 h=200");
    const xcb_window_t b = app->open("b", "title=B x=500 y=100 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return managed(a) && managed(b); }));
    auto toolkit = ui::makeOverlayToolkit();
    auto panel = toolkit->makeBorderPanel(PanelSettings::focusDecoration(false));
    panel->setFrame({87, 87, 326, 226});
    panel->orderBelow(a);
    const xcb_window_t number = panel->windowNumber();
    ASSERT_TRUE(pump([&] { return viewable(number) && behind(a) == number; }))
        << "the panel never stood directly below the window";
    EXPECT_EQ(desktoptest::geometryOf(x(), number), (host::Rect{87, 87, 326, 226}));
    auto managedNow = desktop->windowServer()->managedWindows();
    EXPECT_EQ(std::count(managedNow.begin(), managedNow.end(), number), 0)
        << "our window server leaves it alone";
    EXPECT_FALSE(managed(number));

    panel->orderBelow(b);
    ASSERT_TRUE(pump([&] { return behind(b) == number; }));
    panel->orderOut();
    ASSERT_TRUE(pump([&] { return !viewable(number); }));
    EXPECT_FALSE(panel->isVisible());

    // Below a window that is gone: the panel stays hidden rather than covering everything.
    app->command("destroy b");
    ASSERT_TRUE(watcher().waitUntil([&] { return !host::readWindow(x(), b, host::readAttributes).exists; }));
    panel->orderBelow(b);
    EXPECT_FALSE(panel->isVisible());
    x().sync();
    EXPECT_FALSE(viewable(number));
}

TEST_F(OverlayPanelDesktop, AClickThroughPanelLetsAClickReachTheWindowUnderIt) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A x=100 y=100 w=300 h=200");
    ASSERT_TRUE(watcher().waitUntil([&] { return managed(a); }));
    auto toolkit = ui::makeOverlayToolkit();
    auto panel = toolkit->makeDropPanel(PanelSettings::dropPreview());
    panel->setFrame({150, 150, 200, 100});
    panel->orderFront();
    const xcb_window_t number = panel->windowNumber();
    ASSERT_TRUE(pump([&] {
        auto order = stackingOrder();
        return viewable(number) && !order.empty() && order.front() == number &&
               desktoptest::geometryOf(x(), number) == host::Rect{150, 150, 200, 100};
    })) << "the panel never stood in front over the window";

    desktoptest::FakeInput input(x());
    input.moveTo(250, 200);
    input.press(1);
    input.release(1);
    EXPECT_TRUE(pump([&] { return app->command("clicks a") == "1"; }))
        << "the click did not reach the window";
}

} // namespace
} // namespace varandel
