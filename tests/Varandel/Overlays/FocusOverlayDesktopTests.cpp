#include "Host/Foundation/UserDefaults.h"
#include "Overlays/OverlayDesktopSupport.h"
#include "Varandel/Live.h"
#include "Varandel/Overlays/FocusOverlay.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"
#include "VarandelEngine/FocusController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varandel {
namespace focus_overlay_desktop_tests {
namespace {

// The app as composed, with its overlay layer and the focus border on.
class FocusOverlayDesktop : public overlaytest::OverlayAppDesktopTest {
  protected:
    void startTiling(const std::vector<xcb_window_t>& windows) {
        // Answers wait for a focus the app gave to be confirmed, as the app's do.
        responder->setSettling(
            [this] { return live.manager && live.manager->focus().pendingFocus.has_value(); });
        OverlayAppDesktopTest::startTiling(windows, [](Config& config) { config.focusBorder = true; });
    }

    // The border panel of the focused window's Space, once made; 0 before.
    xcb_window_t borderPanel() {
        const auto* pair = overlays->focus().pairOf(overlays->focus().space());
        return pair ? pair->border->windowNumber() : 0;
    }

    // The border stands directly below the focused window, around its frame on the server.
    bool borderAround(xcb_window_t window) {
        xcb_window_t border = borderPanel();
        if (!border || !viewable(border) || behind(window) != border) return false;
        const Rect w = frameOf(window);
        const host::Rect b = desktoptest::geometryOf(x(), border);
        return std::fabs(b.x() - (w.x() - 13)) <= 1 && std::fabs(b.y() - (w.y() - 13)) <= 1 &&
               std::fabs(b.width() - (w.width() + 26)) <= 1 && std::fabs(b.height() - (w.height() + 26)) <= 1;
    }
};

TEST_F(FocusOverlayDesktop, TheBorderStandsDirectlyBelowTheFocusedWindowAndFollowsIt) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=A w=400 h=300");
    const xcb_window_t b = app->open("b", "title=B w=400 h=300");
    startTiling({a, b});
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(live.manager->focusedTiledWindow().has_value()) << "nothing focused";
    WindowID focused = *live.manager->focusedTiledWindow();
    ASSERT_TRUE(borderAround(focused))
        << "no border below #" << focused << ": " << overlays->focus().report();
    EXPECT_EQ(overlays->focus().report(), "around #" + std::to_string(focused) + ", border");

    // The focused column moves across the strip: the border goes with it and stays below it.
    const Rect before = frameOf(focused);
    live.manager->perform(before.x() < 300 ? Action::moveRight : Action::moveLeft);
    ASSERT_TRUE(syncApp());
    ASSERT_NE(frameOf(focused).x(), before.x()) << "the window did not move";
    ASSERT_TRUE(borderAround(focused))
        << "the border did not follow the window: " << frameOf(focused).x() << " from " << before.x()
        << ", border at " << desktoptest::geometryOf(x(), borderPanel()).x() << ", behind " << behind(focused)
        << " vs " << borderPanel() << ", " << overlays->focus().report();

    // The focus moves to the other window by other means than a click (a keyboard, a tool): the
    // app, whose own focus request was confirmed before it answered, follows the change.
    const WindowID other = focused == a ? b : a;
    ASSERT_TRUE(desktop->focus(other));
    ASSERT_TRUE(syncApp());
    ASSERT_EQ(live.manager->focusedTiledWindow(), std::optional<WindowID>(other))
        << "the focus change was not followed";
    ASSERT_TRUE(borderAround(other)) << overlays->focus().report() << "; focused "
                                     << live.manager->focusedTiledWindow().value_or(0) << " other " << other
                                     << " at " << frameOf(other).x();
}

} // namespace
} // namespace focus_overlay_desktop_tests
} // namespace varandel
