// On a private X server: the app composed with its overlay layer, the timeline pinned by its action
// and drawn by Qt there as an override-redirect panel at the bottom of the display, driven with keys
// typed through XTest.
#include "Host/Foundation/UserDefaults.h"
#include "Overlays/OverlayDesktopSupport.h"
#include "Varandel/Live.h"
#include "Varandel/Overlays/StripBarChildren.h"
#include "Varandel/OverviewDesktopSupport.h"
#include "Varandel/UI/Overlays/MakeOverlays.h"
#include "Varandel/UI/StripBar/StripBarView.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace varandel {
namespace strip_bar_hookup_desktop_tests {
namespace {

const brevant::KeyCombo kEscape{53, 0};

// A registry that keeps the claims; a press runs the claim's action as the global hot keys would.
class KeptClaims final : public HotkeyClaims {
  public:
    void claim(const brevant::KeyCombo& combo, std::function<void()> action) override {
        actions[{combo.keyCode, combo.modifiers}] = std::move(action);
    }
    void release(const brevant::KeyCombo& combo) override { actions.erase({combo.keyCode, combo.modifiers}); }
    bool press(const brevant::KeyCombo& combo) {
        auto found = actions.find({combo.keyCode, combo.modifiers});
        if (found == actions.end() || !found->second) return false;
        auto action = found->second;
        action();
        return true;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::function<void()>> actions;
};

// The app as composed, with its overlay layer; Escape claims reach `registry`.
class StripOverlayAppDesktop : public overlaytest::OverlayAppDesktopTest {
  protected:
    void startTiling(const std::vector<xcb_window_t>& windows) {
        OverlayAppDesktopTest::startTiling(windows, {}, registry);
    }

    stripbar::StripOverlay* indicator() {
        auto* child = dynamic_cast<StripIndicatorChild*>(&overlays->indicator());
        return child ? &child->overlay() : nullptr;
    }
    // The top-level Qt window the bar is drawn in, while it is shown.
    QWidget* barWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->findChild<stripbar::ui::StripBarView*>()) return w;
        return nullptr;
    }
    bool overrideRedirect(xcb_window_t window) {
        auto cookie = xcb_get_window_attributes(x().raw(), window);
        auto* reply = xcb_get_window_attributes_reply(x().raw(), cookie, nullptr);
        if (!reply) return false;
        bool on = reply->override_redirect;
        bool mapped = reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return on && mapped;
    }
    bool settled(const std::vector<xcb_window_t>& windows) {
        return live.manager->tiledCount() == static_cast<int>(windows.size()) &&
               live.manager->focusedID().has_value();
    }

    std::shared_ptr<KeptClaims> registry = std::make_shared<KeptClaims>();
};

TEST_F(StripOverlayAppDesktop, TheTimelineActionPinsTheBarArrowsSelectReturnFocusesAndEscapeCloses) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha w=600 h=400");
    const xcb_window_t b = app->open("b", "title=Beta w=600 h=400");
    const xcb_window_t c = app->open("c", "title=Gamma w=600 h=400");
    startTiling({a, b, c});
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(settled({a, b, c})) << "the windows were not tiled";
    ASSERT_NE(indicator(), nullptr) << "the overlay controller made a stand-in, not the strip bar";

    live.manager->perform(Action::toggleTimeline);
    ASSERT_TRUE(overlays->timelinePinned());
    EXPECT_EQ(overlays->keyClaims->claimants(kEscape), std::vector<std::string>{"timeline"});
    ASSERT_TRUE(syncApp());
    ASSERT_NE(barWindow(), nullptr) << "the bar did not show";
    const xcb_window_t bar = static_cast<xcb_window_t>(barWindow()->winId());
    ASSERT_TRUE(overrideRedirect(bar)) << "the bar is no mapped override-redirect window";
    const Rect screen = live.manager->displays.front().frame;
    const auto geometry = desktoptest::geometryOf(x(), bar);
    EXPECT_GT(geometry.y(), screen.y() + screen.height() / 2) << "the bar is not at the bottom";
    EXPECT_LE(geometry.y() + geometry.height(), screen.y() + screen.height());

    auto* panel = indicator()->bar(live.manager->displays.front().uuid);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->window().isKeyWindow()) << panel->debugDescription();

    // A step toward a column that exists: right unless the focused window is the rightmost.
    const WindowID focused = *live.manager->focusedID();
    const std::vector<xcb_window_t> all{a, b, c};
    const bool rightmost = std::all_of(all.begin(), all.end(), [&](xcb_window_t w) {
        return w == focused || frameOf(w).x() < frameOf(focused).x();
    });
    desktoptest::FakeInput keys(x());
    const xcb_keysym_t arrow = rightmost ? 0xff51 : 0xff53; // Left or Right
    keys.keyDown(arrow);
    keys.keyUp(arrow);
    ASSERT_TRUE(syncApp());
    const auto selected = panel->model().selected();
    ASSERT_TRUE(selected && *selected != focused) << "the arrow key moved no selection";
    const WindowID chosen = *panel->model().selected();

    keys.keyDown(0xff0d); // Return
    keys.keyUp(0xff0d);
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(live.manager->focusedID(), std::optional<WindowID>(chosen))
        << "Return did not focus the chosen window";
    EXPECT_EQ(overview::inputFocus(x()), chosen);

    if (!overlays->timelinePinned()) {
        live.manager->perform(Action::toggleTimeline);
        ASSERT_TRUE(overlays->timelinePinned());
    }
    ASSERT_TRUE(registry->press(kEscape)) << "Escape was not claimed while the timeline is pinned";
    EXPECT_FALSE(overlays->timelineOpen());
    EXPECT_TRUE(overlays->keyClaims->claimants(kEscape).empty());
    EXPECT_TRUE(registry->actions.empty()) << "the key went back to the desktop";
}

} // namespace
} // namespace strip_bar_hookup_desktop_tests
} // namespace varandel
