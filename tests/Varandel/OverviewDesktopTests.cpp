/*
 * Tiles three windows, then finds the one least in view by searching for part of its title and
 * pressing Return in the Overview. The search goes straight to the model and the key to the
 * handler the fixture kept; the result is checked in the manager and on the server.
 */
#include "Varandel/OverviewDesktopSupport.h"

#include <gtest/gtest.h>

namespace varandel::overview {
namespace overview_desktop_tests {
namespace {

using OverviewControllerDesktop = OverviewDesktopTest;

TEST_F(OverviewControllerDesktop, TypingPartOfATitleAndReturnFocusesThatWindow) {
    auto app = client();
    const xcb_window_t a = app->open("a", "title=Alpha-notes w=600 h=400");
    const xcb_window_t b = app->open("b", "title=Beta-mail w=600 h=400");
    const xcb_window_t c = app->open("c", "title=Gamma-chart w=600 h=400");
    startTiling({a, b, c});
    ASSERT_TRUE(syncApp());
    ASSERT_TRUE(standAsLaidOut({a, b, c})) << "the windows do not stand as laid out";
    // Needed for the comparison below: an empty focus differs from any target and would let it
    // pass.
    ASSERT_TRUE(manager->focusedID().has_value());

    // The window farthest out of view is the one to find.
    const Rect visible = manager->displays.front().visible;
    auto shownWidth = [&](xcb_window_t w) {
        const Rect part = frameOf(w).intersection(visible);
        return part.isEmpty() ? 0.0 : part.width();
    };
    std::vector<xcb_window_t> all{a, b, c};
    // On a tie the first wins: with b and c both at 0, b is the target.
    const xcb_window_t target = *std::min_element(
        all.begin(), all.end(), [&](auto l, auto r) { return shownWidth(l) < shownWidth(r); });
    // A target that already had the focus would make the final check prove nothing.
    ASSERT_NE(manager->focusedID(), std::optional<WindowID>(target));
    // The odd capitals show that matching ignores case.
    const std::string part = target == a ? "ALPHA" : target == b ? "beta-m" : "gAmMa";

    // The Overview's action opens it over the whole display.
    manager->perform(Action::overview);
    ASSERT_TRUE(overview->isOpen());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->frame(), manager->displays.front().frame);
    EXPECT_EQ(overview->model().cards.size(), 3u);
    EXPECT_EQ(claims.claimed, 1);

    overview->model().search(part);
    EXPECT_EQ(overview->model().matchCount(), 1);
    EXPECT_EQ(overview->model().selected, std::optional<WindowID>(target));
    EXPECT_TRUE(keys_(OverviewKeyPress{keycodes::returnKey, false}));
    EXPECT_FALSE(overview->isOpen());
    EXPECT_FALSE(panel->shown);
    EXPECT_EQ(claims.claimed, 0);

    // Return has closed the Overview, but the focus on the server needs a round trip.
    ASSERT_TRUE(syncApp());
    EXPECT_EQ(manager->focusedID(), std::optional<WindowID>(target))
        << "the chosen window does not hold the focus";
    EXPECT_EQ(inputFocus(x()), target);
    EXPECT_TRUE(standAsLaidOut({a, b, c}));
    const Rect shown = frameOf(target);
    EXPECT_GE(shown.x(), visible.x());
    EXPECT_LE(shown.maxX(), visible.maxX());
}

} // namespace
} // namespace overview_desktop_tests
} // namespace varandel::overview
