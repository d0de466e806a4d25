/*
 * Builds the overview model from strips of windows and checks the geometry in exact numbers.
 * overviewScale picks one scale for the whole display. buildOverview then uses it to place rows,
 * cards and the screen area, rounded to whole points, and writes the results into the model.
 * Building again into the same model updates it, which the last test uses to see which fields are
 * reported as written.
 */
#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varandel::overview::test {
namespace overview_layout_tests {
namespace {

using Card = OverviewModel::Card;
using Row = OverviewModel::Row;

// Builds for the main strip's display and returns the strip keys in row order. Calling it twice
// with one model is a refresh, not a fresh start.
std::vector<StripKey> build(Rig& rig, OverviewModel& model, OverviewLayoutInputs inputs = {}) {
    return buildOverview(*rig.wm, kMain, laptop(), model, inputs);
}

TEST(OverviewLayout, ScaleFitsTheDisplayWithinItsBoundsWhateverTheDisplay) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Size screen;
        double usableHeight;
        double widest;
        int rows;
        double label;
        double rowGap;
        double scale;
    };
    // The scale is the smallest of 0.3, the width left after 112 points over the widest strip, and
    // the height left after 192 points, labels and gaps over the rows' total height. The floor is
    // 0.14 for one row and 0.08 for several. For two strips the width gives 1400 / 6000 = 0.233
    // and the height (982 - 192 - 52 - 18) / 1888 = 0.381, so the width decides.
    const std::vector<Case> cases{
        {"one wide strip: capped at 0.3", {1512, 982}, 944, 3000, 1, 0, 0, 0.3},
        {"two strips limited by width", {1512, 982}, 944, 6000, 2, 26, 18, 1400.0 / 6000.0},
        {"tall narrow display limited by height",
         {1080, 1920},
         1880,
         800,
         3,
         26,
         18,
         (1920.0 - 192 - 78 - 36) / (1880.0 * 3)},
        {"tiny display, one strip: floor 0.14", {320, 200}, 180, 3000, 1, 0, 0, 0.14},
        {"tiny display, three strips: floor 0.08", {320, 200}, 180, 3000, 3, 26, 18, 0.08},
        {"no usable height counts as one point", {1512, 982}, 0, 1512, 1, 0, 0, 0.3},
        {"negative usable height counts as one point", {1512, 982}, -50, 1e9, 1, 0, 0, 0.14},
        {"no width counts as one point", {1512, 982}, 944, 0, 1, 0, 0, 0.3},
        {"no rows", {1512, 982}, 944, 1512, 0, 0, 0, 0.3},
        {"a screen that is not a number: the floor", {nan, nan}, 944, 3000, 2, 26, 18, 0.08},
        {"a width that is not a number counts as one point", {1512, 982}, 944, nan, 1, 0, 0, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(overviewScale(c.screen, c.usableHeight, c.widest, c.rows, c.label, c.rowGap),
                         c.scale);
    }
}

TEST(OverviewLayout, OneUnnamedStripHasNoLabelBandAndIsScaledAtMost0_3) {
    Rig rig(2);
    rig.levels({stripOf({rig.id(0), rig.id(1)})});
    OverviewModel model;
    const auto keys = build(rig, model);
    // With a scale of 0.3, a usable height of 944 becomes 283, a column of 1500 becomes 450 and
    // the 1512 points of the screen become 454.
    EXPECT_EQ(keys, (std::vector<StripKey>{kMain}));
    EXPECT_FALSE(model.labeled);
    EXPECT_EQ(model.size, (Size{900, 283}));
    EXPECT_EQ(model.radius, 5);
    ASSERT_EQ(model.rows.size(), 1u);
    const Row& row = model.rows[0];
    EXPECT_EQ(row.top, 0);
    EXPECT_EQ(row.height, 283);
    EXPECT_EQ(row.onScreen, (Rect{0, 0, 454, 283}));
    EXPECT_TRUE(row.shown);
    EXPECT_FALSE(row.empty);
    EXPECT_EQ(model.viewport, row.onScreen);
    ASSERT_EQ(model.cards.size(), 2u);
    EXPECT_EQ(model.cards[0].frame, (Rect{0, 0, 450, 283}));
    EXPECT_EQ(model.cards[1].frame, (Rect{450, 0, 450, 283}));
    EXPECT_EQ(model.cards[0].app, "Editor");
    EXPECT_EQ(model.cards[1].title, "Editor 2");
    EXPECT_TRUE(model.cards[0].focused);
    EXPECT_FALSE(model.cards[1].focused);

    // Naming it brings the label band.
    rig.wm->strips[kMain].name = "Work";
    // The same model is built again, now with a band of 26 points above the row, so the height
    // goes from 283 to 309.
    build(rig, model);
    EXPECT_TRUE(model.labeled);
    EXPECT_EQ(model.rows[0].top, 26);
    EXPECT_EQ(model.size, (Size{900, 309}));
    EXPECT_EQ(model.rows[0].name, std::optional<std::string>("Work"));
}

TEST(OverviewLayout, TwoStripsShareOneScaleWithLabelsAndRowGaps) {
    Rig rig(5);
    rig.levels({stripOf({rig.id(0), rig.id(1), rig.id(2), rig.id(3)}), stripOf({rig.id(4)})});
    OverviewModel model;
    EXPECT_EQ(build(rig, model), (std::vector<StripKey>{kMain, kMain.at(1)}));
    EXPECT_TRUE(model.labeled);
    // Four columns of 1500 points give a scale of 1400 / 6000, so a row is 944 × 0.233 = 220 high.
    // The second row starts at 26 + 220 + 18 + 26 = 290, and the total height is 290 + 220 = 510.
    EXPECT_EQ(model.size, (Size{1400, 510}));
    EXPECT_EQ(model.radius, 4);
    ASSERT_EQ(model.rows.size(), 2u);
    EXPECT_EQ(model.rows[0].top, 26);
    EXPECT_EQ(model.rows[1].top, 290);
    EXPECT_EQ(model.rows[1].height, 220);
    EXPECT_TRUE(model.rows[0].shown);
    EXPECT_FALSE(model.rows[1].shown);
    // The single window in this strip is 350 wide, but the screen area still spans the screen's
    // 1512 points, which come to 353.
    EXPECT_EQ(model.rows[1].onScreen, (Rect{0, 290, 353, 220}));
    ASSERT_EQ(model.cards.size(), 5u);
    EXPECT_EQ(model.cards[4].strip, 1);
    EXPECT_EQ(model.cards[4].frame, (Rect{0, 290, 350, 220}));
    EXPECT_EQ(model.cards[3].frame, (Rect{1050, 26, 350, 220}));
    // Only the shown row has a focused card.
    EXPECT_FALSE(model.cards[4].focused);
    EXPECT_EQ(std::count_if(model.cards.begin(), model.cards.end(), [](const Card& c) { return c.focused; }),
              1);
}

TEST(OverviewLayout, ScrolledStripsExtendTheirRowsAndPlaceTheScreenArea) {
    struct Case {
        const char* name;
        double scroll;
        double firstCardX;
        Rect onScreen;
        Size size;
    };
    // One column of 1500 points (narrower than the 1512-point screen) or two (3000 points).
    const std::vector<Case> cases{
        {"narrower than the screen still spans the usable width", 0, 0, {0, 0, 454, 283}, {454, 283}},
        {"scrolled to a negative offset extends to the left", -200, 60, {0, 0, 454, 283}, {510, 283}},
        {"scrolled right moves the screen area right", 300, 0, {90, 0, 454, 283}, {900, 283}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(2);
        // The scroll to the right needs two columns: the screen area then ends at 300 + 1512 =
        // 1812, inside the strip's 3000 points. The other cases use a single column.
        if (c.scroll == 300)
            rig.levels({stripOf({rig.id(0), rig.id(1)}, k1500, c.scroll)});
        else
            rig.levels({stripOf({rig.id(0)}, k1500, c.scroll), Strip{}}, 0);
        // The extra empty level is not the shown one and holds nothing, so it is no row.
        OverviewModel model;
        build(rig, model);
        ASSERT_EQ(model.rows.size(), 1u);
        EXPECT_EQ(model.rows[0].onScreen, c.onScreen);
        EXPECT_EQ(model.size, c.size);
        EXPECT_EQ(model.cards.front().frame.x(), c.firstCardX);
    }
}

TEST(OverviewLayout, TabsEmptyLevelsAndUntrackedWindows) {
    Rig rig(4);
    Strip tabbed;
    tabbed.columns.push_back(Column({rig.id(0), rig.id(1), rig.id(2)}, k1500, true));
    // A tabbed column gives one card, for its active window. Here that is the second of three, and
    // the card carries the tab count 3.
    tabbed.columns[0].active = 1;
    tabbed.columns.push_back(Column({rig.id(3), 999}, k1500)); // 999 is tracked by nobody
    tabbed.focused = 0;
    rig.levels({tabbed, Strip{}}, 1); // the shown level is empty
    OverviewModel model;
    build(rig, model);
    ASSERT_EQ(model.rows.size(), 2u);
    EXPECT_FALSE(model.rows[0].shown);
    EXPECT_TRUE(model.rows[1].shown);
    // An empty level keeps its row when it is the shown one. In the scroll test the empty level is
    // not shown and gets none.
    EXPECT_TRUE(model.rows[1].empty);
    // The viewport follows the shown row, even when that row has no cards.
    EXPECT_EQ(model.viewport, model.rows[1].onScreen);
    ASSERT_EQ(model.cards.size(), 2u);
    EXPECT_EQ(model.cards[0].id, rig.id(1));
    EXPECT_EQ(model.cards[0].row, 0);
    EXPECT_EQ(model.cards[0].tabs, 3);
    // The untracked window 999 gets no card and does not count as a tab, since this column is a
    // stack and not tabbed.
    EXPECT_EQ(model.cards[1].id, rig.id(3));
    EXPECT_EQ(model.cards[1].tabs, 1);
    // The focused column's window is not focused: its row is not the shown one.
    EXPECT_FALSE(model.cards[0].focused);
}

TEST(OverviewLayout, RadiusReservedHeightAndPreviewFlags) {
    struct Case {
        std::optional<double> borderRadius;
        double defaultRadius;
        double radius;
    };
    // At the 0.3 scale of this strip the result is half the configured radius, or half the default
    // when none is set, but at least 4: 20 gives 10, 16 gives 8, and 2 would give 1 and is raised
    // to 4.
    for (const auto& c :
         std::vector<Case>{{std::nullopt, 10, 5}, {2, 10, 4}, {20, 10, 10}, {std::nullopt, 16, 8}}) {
        Config config = noGap();
        config.borderRadius = c.borderRadius;
        Rig rig(2, config);
        rig.levels({stripOf({rig.id(0), rig.id(1)})});
        OverviewModel model;
        build(rig, model, OverviewLayoutInputs{{}, true, c.defaultRadius});
        EXPECT_EQ(model.radius, c.radius);
    }

    Config config = noGap();
    config.overviewPreviews = true;
    Rig rig(2, config);
    rig.overlays->setReservedHeight(44);
    rig.levels({stripOf({rig.id(0), rig.id(1)})});
    OverviewModel model;
    build(rig, model, OverviewLayoutInputs{{}, false, 10});
    // The reserved 44 points come off the usable height before scaling: (944 - 44) × 0.3 = 270.
    EXPECT_EQ(model.rows[0].height, 270);
    // Wanted comes from the config and allowed from the inputs. They are kept apart, so previews
    // can be wanted while they are not allowed.
    EXPECT_TRUE(model.previewsWanted);
    EXPECT_FALSE(model.previewsAllowed);
}

TEST(OverviewLayout, WritesOnlyWhatChangedAndDropsPreviewsOfClosedWindows) {
    Rig rig(3);
    rig.levels({stripOf({rig.id(0), rig.id(1), rig.id(2)})});
    OverviewModel model;
    auto picture = std::make_shared<PreviewImage>();
    auto icon = std::make_shared<PreviewImage>();
    OverviewLayoutInputs inputs{[&](ProcessID pid) { return pid == 10 ? icon : nullptr; }, true, 10};
    // The first build fills an empty model. The write callback is set after it, so that filling is
    // not counted.
    build(rig, model, inputs);
    EXPECT_EQ(model.cards[0].icon, icon);
    // Pictures for the first and third windows; the third window is the one that goes away below.
    model.previews = {{rig.id(0), picture}, {rig.id(2), picture}};

    std::vector<OverviewModel::Field> writes;
    model.onWrite = [&](OverviewModel::Field f) { writes.push_back(f); };
    build(rig, model, inputs);
    using F = OverviewModel::Field;
    // The two preview flags are reported on each build even when their values stay the same. The
    // other fields are reported only on a change.
    EXPECT_EQ(writes, (std::vector<F>{F::previewsWanted, F::previewsAllowed}));

    writes.clear();
    // Three columns would allow 1400 / 4500 = 0.311, which is capped at 0.3, and two columns are
    // capped too. The scale therefore stays the same and only the width shrinks, from 1350 to 900.
    rig.levels({stripOf({rig.id(0), rig.id(1)})}); // the third window's card goes
    build(rig, model, inputs);
    // The row and the screen area are the same as before: only the cards, previews and size change.
    EXPECT_EQ(writes,
              (std::vector<F>{F::cards, F::previews, F::size, F::previewsWanted, F::previewsAllowed}));
    EXPECT_EQ(model.previews.size(), 1u);
    EXPECT_EQ(model.previews.count(rig.id(0)), 1u);
}

} // namespace
} // namespace overview_layout_tests
} // namespace varandel::overview::test
