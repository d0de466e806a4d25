/*
 * Places tile lists on a 1920 × 1080 display through StripBarPanel and checks the frames, surfaces
 * and key changes that a fake window records. The panel takes the window and a fresh model; the
 * tests keep a plain pointer to the window and share the appearance object, so they can change
 * either between calls. Several checks depend on what an earlier placing left behind.
 */
#include "StripBarFakes.h"
#include "Varandel/StripBar/StripBarPanel.h"

#include <gtest/gtest.h>

namespace varandel::stripbar {
namespace strip_bar_panel_tests {
namespace {

using test::FakeAppearance;
using test::FakeBarWindow;

Display display() {
    Display d;
    d.uuid = "D1";
    d.frame = {0, 0, 1920, 1080};
    d.visible = {0, 0, 1920, 1080};
    return d;
}

// Builds one tile per count, with window ids running on across columns: {1, 4, 2} gives ids 1,
// then 2 to 5, then 6 and 7. A tile's id is that of its first window, so it is read before the
// inner loop advances next. A count of 0 would give a tile without windows whose id the next tile
// repeats.
std::vector<StripBarModel::Tile> tiles(std::vector<int> counts) {
    std::vector<StripBarModel::Tile> out;
    WindowID next = 1;
    for (int c = 0; c < static_cast<int>(counts.size()); ++c) {
        StripBarModel::Tile t;
        t.column = c;
        t.id = next;
        for (int i = 0; i < counts[c]; ++i)
            t.windows.push_back({next++, nullptr, "", ""});
        out.push_back(t);
    }
    return out;
}

class StripBarPanelTest : public testing::Test {
  protected:
    StripBarPanelTest() {
        auto w = std::make_unique<FakeBarWindow>();
        // Taken before the move, which empties w. The pointer does not own the window, so it must
        // not be used once the panel has destroyed it.
        window = w.get();
        panel = std::make_unique<StripBarPanel>(std::move(w), std::make_shared<StripBarModel>(), appearance);
        // This setting is static and outlives a single test, so it is cleared for each one; the
        // expected sizes must not depend on a source set elsewhere.
        StripBarModel::setDockIconSizeSource(nullptr);
    }
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
    FakeBarWindow* window = nullptr;
    std::unique_ptr<StripBarPanel> panel;
};

TEST_F(StripBarPanelTest, DefaultGlassBarOfFiveTilesSitsAtTheBottomCentre) {
    // The width of 348 is five cells of 60, four gaps of 7 and two insets of 10.
    panel->place(tiles({1, 1, 1, 1, 1}), false, false, TimelineLook::glass, display());
    // 348 × 80, centred: x = 960 − 174; bottom 12 points above the visible bottom: y = 1080 − 80 − 12.
    EXPECT_EQ(window->frame(), Rect(786, 988, 348, 80));
    ASSERT_EQ(window->frames.size(), 1u);
    EXPECT_FALSE(window->frames[0].animated); // a hidden panel moves at once
    EXPECT_EQ(panel->model().tiles().size(), 5u);
    EXPECT_EQ(panel->model().metrics().cell, 60);
}

TEST_F(StripBarPanelTest, PlacingTheSameTwiceChangesNothing) {
    panel->place(tiles({1, 2}), false, false, TimelineLook::glass, display());
    window->visible = true;
    int changes = 0;
    // Attached after the first placing, so it counts only changes made by the second.
    panel->model().onChanged = [&] { ++changes; };
    panel->place(tiles({1, 2}), false, false, TimelineLook::glass, display());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(window->frames.size(), 1u);
    EXPECT_EQ(window->dressed.size(), 1u);
}

TEST_F(StripBarPanelTest, AShownPanelGlidesUnlessMotionIsReduced) {
    panel->place(tiles({1, 1}), false, false, TimelineLook::glass, display());
    window->visible = true;
    // Each placing here has one more tile, because repeating the same tiles would record no new
    // frame to inspect.
    panel->place(tiles({1, 1, 1}), false, false, TimelineLook::glass, display());
    ASSERT_EQ(window->frames.size(), 2u);
    EXPECT_TRUE(window->frames[1].animated);
    appearance->reduce = true;
    panel->place(tiles({1, 1, 1, 1}), false, false, TimelineLook::glass, display());
    ASSERT_EQ(window->frames.size(), 3u);
    EXPECT_FALSE(window->frames[2].animated);
}

TEST_F(StripBarPanelTest, ALookChangeRebuildsTheSurfaceAndARadiusChangeOnlyUpdatesIt) {
    panel->place(tiles({1}), false, false, TimelineLook::classic, display());
    ASSERT_EQ(window->dressed.size(), 1u);
    EXPECT_EQ(window->dressed[0].first, TimelineLook::classic);
    EXPECT_EQ(window->dressed[0].second, 16);
    panel->place(tiles({1}), false, false, TimelineLook::glass, display());
    ASSERT_EQ(window->dressed.size(), 2u);
    EXPECT_EQ(window->dressed[1].first, TimelineLook::glass);
    EXPECT_EQ(window->dressed[1].second, 22);
    // Captions make the glass radius 25: the surface keeps its look and takes the radius.
    panel->place(tiles({1}), false, true, TimelineLook::glass, display());
    EXPECT_EQ(window->dressed.size(), 2u);
    // The classic radius of 16 is absent because it was passed only with the first surface; 22
    // appears both here and in dressed.
    EXPECT_EQ(window->radii, std::vector<double>({22, 25}));
}

TEST_F(StripBarPanelTest, AnExpandedTimelineIsAsTallAsItsLongestColumn) {
    EXPECT_EQ(StripBarPanel::rowsFor(tiles({1, 4, 2}), true), 4);
    EXPECT_EQ(StripBarPanel::rowsFor(tiles({1, 4, 2}), false), 1);
    // No tiles still count as one row, so the height is never worked out from zero rows.
    EXPECT_EQ(StripBarPanel::rowsFor({}, true), 1);
    panel->place(tiles({1, 4, 2}), true, false, TimelineLook::glass, display());
    // 4 × 60 + 3 × 6 + 10 + 10.
    EXPECT_EQ(window->frame().height(), 278);
    EXPECT_EQ(panel->model().metrics().rows, 4);
    EXPECT_TRUE(panel->model().expanded());
}

TEST_F(StripBarPanelTest, TakingKeysFollowsThePinnedTimeline) {
    panel->takeKeys(false); // not the key window: stays where it is
    EXPECT_EQ(window->outs, 0);
    panel->takeKeys(true);
    EXPECT_TRUE(window->key);
    EXPECT_TRUE(window->takesKeys);
    EXPECT_TRUE(panel->model().takesKeys());
    // A repeated request must not make the window key again, so makeKeys stays at 1.
    panel->takeKeys(true);
    EXPECT_EQ(window->makeKeys, 1);
    panel->takeKeys(false);
    EXPECT_FALSE(window->key);
    EXPECT_FALSE(window->takesKeys);
    EXPECT_FALSE(panel->model().takesKeys());
    EXPECT_EQ(window->outs, 1);
}

TEST_F(StripBarPanelTest, DebugDescriptionNamesLookSurfaceSizeAndFlags) {
    EXPECT_EQ(panel->debugDescription(), "none no surface 10\u00d710");
    panel->place(tiles({1, 1, 1, 1, 1}), true, false, TimelineLook::glass, display());
    window->visible = true;
    EXPECT_EQ(panel->debugDescription(), "glass GlassSurface 348\u00d780 visible expanded");
    panel->takeKeys(true);
    EXPECT_EQ(panel->debugDescription(), "glass GlassSurface 348\u00d780 visible expanded taking keys");
    // Set directly on the fake to get fractional sizes, which are cut and not rounded: 100.9
    // prints as 100 and 50.5 as 50.
    window->frame_ = {0, 0, 100.9, 50.5};
    panel->model().setExpanded(false);
    window->visible = false;
    EXPECT_EQ(panel->debugDescription(), "glass GlassSurface 100\u00d750 taking keys");
}

} // namespace
} // namespace strip_bar_panel_tests
} // namespace varandel::stripbar
