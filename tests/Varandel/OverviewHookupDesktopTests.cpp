/*
 * Runs the Overview as part of the app's overlay layer, with its Qt panel on an X server. Keys are
 * sent to the server as input events, so they reach the search field only if the panel really
 * holds the keyboard. One test finds a window by its title and follows the focus and the frames to
 * the end; the other waits for the previews and closes with Escape. Both sync with the server
 * between sending input and reading the result.
 */
#include "Host/Foundation/UserDefaults.h"
#include "Overlays/OverlayDesktopSupport.h"
#include "Varandel/Live.h"
#include "Varandel/Overlays/OverviewChild.h"
#include "Varandel/OverviewDesktopSupport.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"
#include "Varandel/UI/Overview/OverviewPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varandel {
namespace overview_hookup_desktop_tests {
namespace {

// The app as composed, with its overlay layer, tiling the private server's windows: the Overview
// is the one the overlay controller makes, drawn by Qt on that server.
class OverviewControllerAppDesktop : public overlaytest::OverlayAppDesktopTest {
  protected:
    // Hides the base method of the same name and hands it a change to the configuration, so that
    // previews are switched before the manager exists.
    void startTiling(const std::vector<xcb_window_t>& windows, bool previews) {
        OverlayAppDesktopTest::startTiling(
            windows, [previews](Config& config) { config.overviewPreviews = previews; });
    }

    // Null when the overlay controller made something other than the Overview, so tests check it
    // before they go through it.
    OverviewChild* child() { return dynamic_cast<OverviewChild*>(&overlays->overview()); }
    // Also null while the controller has no panel, which is why a wait has to ask again each time.
    ui::OverviewPanel* panel() {
        auto* c = child();
        return c ? dynamic_cast<ui::OverviewPanel*>(c->controller().panel()) : nullptr;
    }

    void type(desktoptest::FakeInput& keys, const std::string& text) {
        for (char c : text) {
            // For Latin-1 characters the keysym equals the character code, so 'a' is 0x61. Going
            // through unsigned char keeps codes above 127 from turning negative. No Shift is sent,
            // so the tests type lower case.
            keys.keyDown(static_cast<xcb_keysym_t>(static_cast<unsigned char>(c)));
            keys.keyUp(static_cast<xcb_keysym_t>(static_cast<unsigned char>(c)));
        }
    }

    // Every window is tiled and one of them holds the focus.
    bool settled(const std::vector<xcb_window_t>& windows) {
        // The focus is required here because a later test for "not the target" would also pass
        // with no focus at all.
        return live.manager->tiledCount() == static_cast<int>(windows.size()) &&
               live.manager->focusedID().has_value();
    }
};

TEST_F(OverviewControllerAppDesktop, TheOverviewActionOpensItATypedTitleAndReturnFocusThatWindow) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha-notes w=600 h=400");
    const xcb_window_t b = app->open("b", "title=Beta-mail w=600 h=400");
    const xcb_window_t c = app->open("c", "title=Gamma-chart w=600 h=400");
    startTiling({a, b, c}, false);
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(settled({a, b, c})) << "the windows were not tiled";
    ASSERT_NE(child(), nullptr) << "the overlay controller made a stand-in, not the Overview";

    const std::vector<xcb_window_t> all{a, b, c};
    const Rect visible = live.manager->displays.front().visible;
    // The window least in view, so that choosing it has to bring it in.
    auto shownWidth = [&](xcb_window_t w) {
        const Rect part = frameOf(w).intersection(visible);
        return part.isEmpty() ? 0.0 : part.width();
    };
    const xcb_window_t target = *std::min_element(
        all.begin(), all.end(), [&](auto l, auto r) { return shownWidth(l) < shownWidth(r); });
    ASSERT_NE(live.manager->focusedID(), std::optional<WindowID>(target));
    const std::string part = target == a ? "alpha" : target == b ? "beta" : "gamma";

    live.manager->perform(Action::overview);
    ASSERT_TRUE(overlays->overviewOpen());
    ASSERT_NE(panel(), nullptr);
    // The server has to give the panel the focus before a key is sent; an earlier key would go to
    // another window.
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(panel()->isKey() && panel()->searchFieldTyping()) << overlays->overview().debugDescription();
    const Rect screen = live.manager->displays.front().frame;
    EXPECT_EQ(panel()->frame(), screen);
    // Qt's idea of the frame was checked above; this asks the server, where a window could still
    // have been placed or sized differently.
    EXPECT_EQ(desktoptest::geometryOf(x(), static_cast<xcb_window_t>(panel()->winId())), screen)
        << "the panel covers the display on the server";
    EXPECT_EQ(overlays->overview().debugDescription(),
              "open 1 strips, 3 windows, 0,0 " + std::to_string(static_cast<int>(screen.width())) + "×" +
                  std::to_string(static_cast<int>(screen.height())) + ", taking keys, search field typing");

    desktoptest::FakeInput keys(x());
    type(keys, part);
    ASSERT_TRUE(syncApp());
    // The whole text must have arrived. A lost key could still leave a query that finds the right
    // window, such as "alph".
    ASSERT_EQ(child()->controller().model().query, part);
    EXPECT_EQ(child()->controller().model().selected, std::optional<WindowID>(target));

    keys.keyDown(0xff0d); // Return
    keys.keyUp(0xff0d);
    ASSERT_TRUE(syncApp());
    EXPECT_FALSE(overlays->overviewOpen());
    EXPECT_EQ(live.manager->focusedID(), std::optional<WindowID>(target))
        << "the chosen window does not hold the focus: " << overlays->overview().debugDescription();
    EXPECT_EQ(overview::inputFocus(x()), target);
    const Rect shown = frameOf(target);
    EXPECT_TRUE(shown.x() >= visible.x() && shown.maxX() <= visible.maxX())
        << "the chosen window was not brought into view";
    // The panel is hidden, not destroyed, so it can still be asked after closing.
    EXPECT_FALSE(panel()->isVisible()) << "the panel stayed on the screen";
    EXPECT_EQ(overlays->overview().debugDescription(), "closed");
}

TEST_F(OverviewControllerAppDesktop, PreviewsOfTheWindowsArriveWhileOpenAndEscapeCloses) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha w=500 h=300");
    const xcb_window_t b = app->open("b", "title=Beta w=500 h=300");
    startTiling({a, b}, true);
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(settled({a, b})) << "the windows were not tiled";
    ASSERT_NE(child(), nullptr);

    live.manager->perform(Action::overview);
    ASSERT_TRUE(overlays->overviewOpen());
    // Pictures arrive one by one after the Overview has opened, so the test keeps the event loops
    // going until both are there. The panel is asked for first because it may not exist yet.
    ASSERT_TRUE(pump([&] {
        return panel() && panel()->isKey() && child()->controller().model().previews.size() == 2;
    })) << overlays->overview().debugDescription();
    const auto& previews = child()->controller().model().previews;
    for (xcb_window_t w : {a, b}) {
        // Two entries alone do not prove that they belong to these windows, so each is looked up
        // by its id.
        auto it = previews.find(w);
        ASSERT_NE(it, previews.end()) << w;
        EXPECT_GT(it->second->pixelWidth, 0);
        EXPECT_GT(it->second->pixelHeight, 0);
    }
    EXPECT_NE(overlays->overview().debugDescription().find(", 2 previews"), std::string::npos)
        << overlays->overview().debugDescription();

    desktoptest::FakeInput keys(x());
    keys.keyDown(0xff1b); // Escape: the query is empty, so it closes
    keys.keyUp(0xff1b);
    ASSERT_TRUE(syncApp());
    EXPECT_FALSE(overlays->overviewOpen()) << overlays->overview().debugDescription();
    EXPECT_FALSE(panel()->isVisible());
}

} // namespace
} // namespace overview_hookup_desktop_tests
} // namespace varandel
