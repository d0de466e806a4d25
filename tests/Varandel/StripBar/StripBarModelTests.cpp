/*
 * Checks the strip bar's model on its own, without windows or a manager. Table-driven cases pin
 * the bar's geometry for a given number of columns, look and room, then what each key does to the
 * selection or calls back, and last where a dragged chip would land. Tiles are built by small
 * helpers whose ids show up in labels and names, and callbacks are written down as text so that a
 * whole reaction can be compared at once. The key tests share a fixture with one focused column;
 * the dock icon size is static state and is put back by the test that changes it.
 */
#include "Varandel/StripBar/StripBarModel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace varandel::stripbar {
namespace strip_bar_model_tests {
namespace {

using M = StripBarModel;

// One row of the geometry table: the arguments to metrics, then the fields it must return, then
// the size barSize must make of them.
struct MetricsCase {
    std::string name;
    int columns, rows;
    bool expanded, labels;
    TimelineLook look;
    // maxWidth is the room for the whole bar, padding included. With one classic column and 76
    // points, the 2 × 8 of padding leaves 60 for the cell. With five columns and 1000 points,
    // (1000 − 16 − 24) / 5 gives a fit of 192, far more than the 44-point tile needs.
    double maxWidth, dock;
    // Expected.
    double icon, tile, cell, spacing, rowSpacing, padH, padBottom, label, radius, tileRadius;
    // The counts the metrics carry, which differ from those asked for when these are 0: the bar
    // keeps room for one tile.
    int outColumns, outRows;
    // These come from barSize and not from metrics, so a row also checks that the two agree.
    double width, height;
};
// GoogleTest finds this by argument lookup and prints the name on a failure in place of the raw
// bytes of the struct.
void PrintTo(const MetricsCase& c, std::ostream* os) {
    *os << c.name;
}

class StripBarModelMetrics : public testing::TestWithParam<MetricsCase> {};

// Runs one row of the table. The size is computed from the metrics just returned, not from the
// expected fields, so an error in the metrics tends to show up in the size as well.
TEST_P(StripBarModelMetrics, GivesTheBarsGeometryAndSize) {
    const auto& c = GetParam();
    auto m = M::metrics(c.columns, c.rows, c.expanded, c.labels, c.look, c.maxWidth, c.dock);
    EXPECT_EQ(m.look, c.look);
    EXPECT_DOUBLE_EQ(m.icon, c.icon);
    EXPECT_DOUBLE_EQ(m.tile, c.tile);
    EXPECT_DOUBLE_EQ(m.cell, c.cell);
    EXPECT_DOUBLE_EQ(m.spacing, c.spacing);
    EXPECT_DOUBLE_EQ(m.rowSpacing, c.rowSpacing);
    EXPECT_DOUBLE_EQ(m.padH, c.padH);
    // The table has no column for the top padding, since it equals the side padding in every row.
    // Only the bottom can differ: glass captions with a 48-point dock have 10 at the top and 6
    // below.
    EXPECT_DOUBLE_EQ(m.padTop, c.padH);
    EXPECT_DOUBLE_EQ(m.padBottom, c.padBottom);
    EXPECT_DOUBLE_EQ(m.label, c.label);
    EXPECT_DOUBLE_EQ(m.radius, c.radius);
    EXPECT_DOUBLE_EQ(m.tileRadius, c.tileRadius);
    EXPECT_EQ(m.columns, c.outColumns);
    EXPECT_EQ(m.rows, c.outRows);
    auto size = M::barSize(m);
    EXPECT_DOUBLE_EQ(size.width, c.width);
    EXPECT_DOUBLE_EQ(size.height, c.height);
}

const auto G = TimelineLook::glass;
const auto C = TimelineLook::classic;

// Widths: c × cell + (c − 1) × spacing + 2 × padH. Heights: rows × (tile + label) + (rows − 1) ×
// rowSpacing + padTop + padBottom. One group of fields to a line: what is asked, then what comes out.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, StripBarModelMetrics,
    testing::Values(
        // fit 192: tile 44, icon round(31.68) = 32, tileRadius 0.24 × 44.
        MetricsCase{.name = "ClassicRoomy",
                    .columns = 5, .rows = 1, .expanded = false, .labels = false, .look = C,
                    .maxWidth = 1000, .dock = 48,
                    .icon = 32, .tile = 44, .cell = 44, .spacing = 6, .rowSpacing = 4,
                    .padH = 8, .padBottom = 8, .label = 0, .radius = 16, .tileRadius = 10.56,
                    .outColumns = 5, .outRows = 1,
                    .width = 5 * 44 + 4 * 6 + 16, .height = 44 + 16},
        MetricsCase{.name = "ClassicExpanded",
                    .columns = 5, .rows = 3, .expanded = true, .labels = false, .look = C,
                    .maxWidth = 1000, .dock = 48,
                    .icon = 37, .tile = 52, .cell = 52, .spacing = 6, .rowSpacing = 4,
                    .padH = 8, .padBottom = 8, .label = 0, .radius = 16, .tileRadius = 12.48,
                    .outColumns = 5, .outRows = 3,
                    .width = 5 * 52 + 4 * 6 + 16, .height = 3 * 52 + 2 * 4 + 16},
        // fit 60 with captions: cell 60; fit 200: cell 84.
        MetricsCase{.name = "ClassicCaptionsFit60",
                    .columns = 1, .rows = 1, .expanded = false, .labels = true, .look = C,
                    .maxWidth = 76, .dock = 48,
                    .icon = 32, .tile = 44, .cell = 60, .spacing = 6, .rowSpacing = 4,
                    .padH = 8, .padBottom = 8, .label = 15, .radius = 16, .tileRadius = 10.56,
                    .outColumns = 1, .outRows = 1,
                    .width = 60 + 16, .height = 44 + 15 + 16},
        MetricsCase{.name = "ClassicCaptionsFit200",
                    .columns = 1, .rows = 1, .expanded = false, .labels = true, .look = C,
                    .maxWidth = 216, .dock = 48,
                    .icon = 32, .tile = 44, .cell = 84, .spacing = 6, .rowSpacing = 4,
                    .padH = 8, .padBottom = 8, .label = 15, .radius = 16, .tileRadius = 10.56,
                    .outColumns = 1, .outRows = 1,
                    .width = 84 + 16, .height = 44 + 15 + 16},
        // fit 14 is raised to the 22-point minimum.
        MetricsCase{.name = "ClassicNarrow",
                    .columns = 1, .rows = 1, .expanded = false, .labels = false, .look = C,
                    .maxWidth = 30, .dock = 48,
                    .icon = 16, .tile = 22, .cell = 22, .spacing = 6, .rowSpacing = 4,
                    .padH = 8, .padBottom = 8, .label = 0, .radius = 16, .tileRadius = 5.28,
                    .outColumns = 1, .outRows = 1,
                    .width = 38, .height = 38},
        // 0 columns and 0 rows count as 1.
        MetricsCase{.name = "ClassicNothing",
                    .columns = 0, .rows = 0, .expanded = false, .labels = false, .look = C,
                    .maxWidth = 1000, .dock = 48,
                    .icon = 32, .tile = 44, .cell = 44, .spacing = 6, .rowSpacing = 4,
                    .padH = 8, .padBottom = 8, .label = 0, .radius = 16, .tileRadius = 10.56,
                    .outColumns = 1, .outRows = 1,
                    .width = 60, .height = 60},
        // Dock 48: a 7, b 6, t 60, p 10: the default bar of 5 tiles is 348 × 80.
        MetricsCase{.name = "GlassDefault",
                    .columns = 5, .rows = 1, .expanded = false, .labels = false, .look = G,
                    .maxWidth = 1840, .dock = 48,
                    .icon = 48, .tile = 60, .cell = 60, .spacing = 7, .rowSpacing = 6,
                    .padH = 10, .padBottom = 10, .label = 0, .radius = 22, .tileRadius = 16,
                    .outColumns = 5, .outRows = 1,
                    .width = 348, .height = 80},
        MetricsCase{.name = "GlassCaptions",
                    .columns = 5, .rows = 1, .expanded = false, .labels = true, .look = G,
                    .maxWidth = 1840, .dock = 48,
                    .icon = 48, .tile = 60, .cell = 84, .spacing = 7, .rowSpacing = 6,
                    .padH = 10, .padBottom = 6, .label = 15, .radius = 25, .tileRadius = 16,
                    .outColumns = 5, .outRows = 1,
                    .width = 5 * 84 + 4 * 7 + 20, .height = 60 + 15 + 16},
        MetricsCase{.name = "GlassTimelineFourRows",
                    .columns = 3, .rows = 4, .expanded = true, .labels = false, .look = G,
                    .maxWidth = 1840, .dock = 48,
                    .icon = 48, .tile = 60, .cell = 60, .spacing = 7, .rowSpacing = 6,
                    .padH = 10, .padBottom = 10, .label = 0, .radius = 22, .tileRadius = 16,
                    .outColumns = 3, .outRows = 4,
                    .width = 3 * 60 + 2 * 7 + 20, .height = 4 * 60 + 3 * 6 + 20},
        // Captions that do not fit narrow the cells first (floor((800 − 20 − 63) / 10) = 71).
        MetricsCase{.name = "GlassCaptionsNarrowed",
                    .columns = 10, .rows = 1, .expanded = false, .labels = true, .look = G,
                    .maxWidth = 800, .dock = 48,
                    .icon = 48, .tile = 60, .cell = 71, .spacing = 7, .rowSpacing = 6,
                    .padH = 10, .padBottom = 6, .label = 15, .radius = 25, .tileRadius = 16,
                    .outColumns = 10, .outRows = 1,
                    .width = 793, .height = 91},
        // The icon shrinks: 216 / 7.16 gives 30, which ends 218 wide once the spacings are rounded;
        // 29 fits: a 4, b 3, t 35, p 6.
        MetricsCase{.name = "GlassShrinksToFit",
                    .columns = 5, .rows = 1, .expanded = false, .labels = false, .look = G,
                    .maxWidth = 216, .dock = 48,
                    .icon = 29, .tile = 35, .cell = 35, .spacing = 4, .rowSpacing = 3,
                    .padH = 6, .padBottom = 6, .label = 0, .radius = 13, .tileRadius = 9,
                    .outColumns = 5, .outRows = 1,
                    .width = 203, .height = 47},
        // 40 captioned columns: 1840 / 55.46 gives 33, which ends 1849 wide; 32 fits: a 4, b 4, t 40, p 6.
        MetricsCase{.name = "GlassCaptionsShrinkToFit",
                    .columns = 40, .rows = 1, .expanded = false, .labels = true, .look = G,
                    .maxWidth = 1840, .dock = 48,
                    .icon = 32, .tile = 40, .cell = 40, .spacing = 4, .rowSpacing = 4,
                    .padH = 6, .padBottom = 4, .label = 15, .radius = 18, .tileRadius = 10,
                    .outColumns = 40, .outRows = 1,
                    .width = 1768, .height = 65},
        // Never below a 20-point icon, even when that does not fit: a 3, b 2, t 24, p 4.
        MetricsCase{.name = "GlassSmallestIcon",
                    .columns = 100, .rows = 1, .expanded = false, .labels = false, .look = G,
                    .maxWidth = 500, .dock = 48,
                    .icon = 20, .tile = 24, .cell = 24, .spacing = 3, .rowSpacing = 2,
                    .padH = 4, .padBottom = 4, .label = 0, .radius = 9, .tileRadius = 6,
                    .outColumns = 100, .outRows = 1,
                    .width = 100 * 24 + 99 * 3 + 8, .height = 32},
        // A 64-point dock: a 9, b 8, t 80, p 13.
        MetricsCase{.name = "GlassLargeDock",
                    .columns = 2, .rows = 1, .expanded = false, .labels = false, .look = G,
                    .maxWidth = 1840, .dock = 64,
                    .icon = 64, .tile = 80, .cell = 80, .spacing = 9, .rowSpacing = 8,
                    .padH = 13, .padBottom = 13, .label = 0, .radius = 29, .tileRadius = 21,
                    .outColumns = 2, .outRows = 1,
                    .width = 2 * 80 + 9 + 26, .height = 106}),
    [](const auto& info) { return info.param.name; });
// clang-format on

TEST(StripBarModelMetricsRules, NeverWiderThanTheRoomAfterShrinking) {
    // Sweeps many column counts and widths to catch rounding. Icon, tile and spacing are rounded
    // separately, so a size that fits by division can end a few points too wide and must be
    // stepped down.
    for (int n = 1; n <= 60; ++n) {
        for (double maxWidth : {150.0, 216.0, 400.0, 1000.0, 1840.0}) {
            for (bool labels : {false, true}) {
                auto m = M::metrics(n, 1, false, labels, TimelineLook::glass, maxWidth, 48);
                // At the 20-point minimum the bar may be wider than its room. The table's 100
                // columns in 500 points come to 2400 + 297 + 8 = 2705, so the width is checked
                // only above that minimum.
                if (m.icon > 20) {
                    EXPECT_LE(M::barSize(m).width, maxWidth) << n << " columns in " << maxWidth;
                }
                EXPECT_GE(m.icon, 20);
            }
        }
    }
}

// Sizes are held between 32 and 64 and rounded to whole points. A missing size and one that is not
// a number both give 48, so neither can reach the geometry.
TEST(StripBarModelMetricsRules, DockIconSizeIsKeptInRangeAndRounded) {
    EXPECT_EQ(M::dockIconSize(16.0), 32);
    EXPECT_EQ(M::dockIconSize(128.0), 64);
    EXPECT_EQ(M::dockIconSize(std::nullopt), 48);
    EXPECT_EQ(M::dockIconSize(50.5), 51);
    EXPECT_EQ(M::dockIconSize(std::nan("")), 48);
    // The source is static and outlives this test. It has to be cleared again below, or later
    // tests that leave out the dock size would be measured with 36. For the same reason a fatal
    // ASSERT does not belong between here and the reset, as it would return early.
    M::setDockIconSizeSource([] { return std::optional<double>(36); });
    EXPECT_EQ(M::dockIconSize(), 36);
    // Without a dock argument, metrics takes the size from the source. One column in 1000 points
    // has room to spare, so the icon is not shrunk and the 36 comes through.
    EXPECT_EQ(M::metrics(1, 1, false, false, TimelineLook::glass, 1000).icon, 36);
    M::setDockIconSizeSource(nullptr);
    EXPECT_EQ(M::dockIconSize(), 48);
}

// ---- Tiles, selection and keys -----------------------------------------------------------------

M::Chip chip(WindowID id, std::string label = "") {
    // Makes a chip without an icon. The name is "n" and the id, while tile labels use "L" and the
    // id, so a test can tell which of the two a text was built from.
    return {id, nullptr, std::move(label), "n" + std::to_string(id)};
}

// Builds a tile as the model expects it: its id is that of its first window, or 0 when it has
// none. The active row is passed on unchecked, which lets a test give one that lies outside the
// column.
M::Tile tile(int column, std::vector<WindowID> ids, int active = 0, bool focused = false) {
    M::Tile t;
    t.id = ids.empty() ? 0 : ids.front();
    t.column = column;
    for (auto id : ids)
        t.windows.push_back(chip(id, "L" + std::to_string(id)));
    t.active = active;
    t.focused = focused;
    return t;
}

// The visible label names the first window and counts the rest, so three windows read "L7 +2". The
// spoken name lists them all. An empty tile has an empty label rather than failing on a missing
// first window.
TEST(StripBarModelTile, LabelCountsFurtherWindowsAndSpokenNameJoinsNames) {
    EXPECT_EQ(tile(0, {}).label(), "");
    EXPECT_EQ(tile(0, {7}).label(), "L7");
    EXPECT_EQ(tile(0, {7, 8, 9}).label(), "L7 +2");
    EXPECT_EQ(tile(0, {7, 8, 9}).spokenName(), "n7, n8, n9");
}

// Each setter reports whether the value changed and calls onChanged only then, which spares the
// listener needless redraws. Of the six calls, the repeated expansion, the equal tiles and the
// strips equal to the starting value {1, 0} are silent, which leaves 3.
TEST(StripBarModelState, SettersPublishOnlyChanges) {
    M model;
    int changes = 0;
    model.onChanged = [&] { ++changes; };
    EXPECT_TRUE(model.setExpanded(true));
    EXPECT_FALSE(model.setExpanded(true));
    EXPECT_TRUE(model.setTiles({tile(0, {1})}));
    EXPECT_FALSE(model.setTiles({tile(0, {1})}));
    EXPECT_FALSE(model.setStrips({1, 0}));
    EXPECT_TRUE(model.setStrips({3, 1}));
    EXPECT_EQ(changes, 3);
    // Chips are equal only with the very same icon.
    auto a = chip(1), b = chip(1);
    // Both images are default-made and have the same contents, yet the chips differ: the pointers
    // are compared, not the pixels.
    a.icon = std::make_shared<IconImage>();
    b.icon = std::make_shared<IconImage>();
    EXPECT_NE(a, b);
    b.icon = a.icon;
    EXPECT_EQ(a, b);
}

// Three columns: [1], [2, 3, 4] focused on its third window, [5, 6].
class StripBarModelKeys : public testing::Test {
  protected:
    // The tiles put the focus on window 4, in column 1 at row 2, and no selection is set, so keys
    // start from there. Taking keys must be switched on, as the model refuses them all otherwise.
    void SetUp() override {
        model.setTiles({tile(0, {1}), tile(1, {2, 3, 4}, 2, true), tile(2, {5, 6})});
        model.setTakesKeys(true);
        // The callbacks write into calls in the order they happen. They capture the fixture, which
        // owns the model, so they cannot outlive what they point to.
        model.onSelectWindow = [this](WindowID id) { calls.push_back("select " + std::to_string(id)); };
        model.onMove = [this](WindowID id, int by) {
            calls.push_back("move " + std::to_string(id) + " " + std::to_string(by));
        };
        model.onStrip = [this](int by) { calls.push_back("strip " + std::to_string(by)); };
        model.onSendToStrip = [this](WindowID id, int by) {
            calls.push_back("send " + std::to_string(id) + " " + std::to_string(by));
        };
    }
    M model;
    std::vector<std::string> calls;
};

// One key press from the fixture's starting state. The field used is what key returns, and an
// empty selected means the press left the selection unset.
struct KeyCase {
    std::string name;
    std::uint32_t key;
    bool shift, command;
    bool used;
    std::vector<std::string> calls;
    std::optional<WindowID> selected;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base and make the class ambiguous.
class StripBarModelKeyTable : public StripBarModelKeys, public testing::WithParamInterface<KeyCase> {};

// Compares the return value, the callbacks and the selection together, so a key that does the
// right thing and also something extra fails.
TEST_P(StripBarModelKeyTable, ActsOnTheSelectionOrFocus) {
    const auto& c = GetParam();
    EXPECT_EQ(model.key({c.key, c.shift, c.command}), c.used);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(model.selected(), c.selected);
}

// With Shift and Command, up and down send the window to another strip, while left and right only
// move the selection. Command alone changes the strip, and Shift alone moves the column. Moving
// sideways keeps the row where it can: from row 2, the one-window column gives row 0, window 1,
// and the column [5, 6] gives row 1, window 6. Return, Space and keypad Enter select whatever the
// modifiers. Key 53 is reported as unused, because the timeline closes through a hotkey claim and
// not through the model.
INSTANTIATE_TEST_SUITE_P(
    Table, StripBarModelKeyTable,
    testing::Values(KeyCase{"ShiftCommandDown", 125, true, true, true, {"send 4 1"}, std::nullopt},
                    KeyCase{"ShiftCommandUp", 126, true, true, true, {"send 4 -1"}, std::nullopt},
                    KeyCase{"CommandDown", 125, false, true, true, {"strip 1"}, std::nullopt},
                    KeyCase{"CommandUp", 126, false, true, true, {"strip -1"}, std::nullopt},
                    KeyCase{"ShiftLeft", 123, true, false, true, {"move 4 -1"}, std::nullopt},
                    KeyCase{"ShiftRight", 124, true, false, true, {"move 4 1"}, std::nullopt},
                    // Left into a one-window column keeps the row inside it.
                    KeyCase{"Left", 123, false, false, true, {}, 1u},
                    // Right from the third row into a column of two selects its second window.
                    KeyCase{"Right", 124, false, false, true, {}, 6u},
                    KeyCase{"ShiftCommandRightMovesTheSelection", 124, true, true, true, {}, 6u},
                    KeyCase{"UpFromTheThirdRow", 126, false, false, true, {}, 3u},
                    // Down from the last row changes nothing but still uses the key.
                    KeyCase{"DownFromTheLastRow", 125, false, false, true, {}, std::nullopt},
                    KeyCase{"Return", 36, false, false, true, {"select 4"}, std::nullopt},
                    KeyCase{"Space", 49, true, false, true, {"select 4"}, std::nullopt},
                    KeyCase{"KeypadEnter", 76, false, true, true, {"select 4"}, std::nullopt},
                    KeyCase{"OtherKey", 0, false, false, false, {}, std::nullopt},
                    KeyCase{"Escape", 53, false, false, false, {}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Tries 8 keys with each of the 4 modifier combinations. A refusal must leave no trace, neither a
// callback nor a selection, so that the key can go on to whoever has the keyboard.
TEST_F(StripBarModelKeys, EveryKeyIsRefusedWithoutTheKeyboard) {
    model.setTakesKeys(false);
    for (std::uint32_t key : {123u, 124u, 125u, 126u, 36u, 49u, 76u, 0u})
        for (bool shift : {false, true})
            for (bool command : {false, true})
                EXPECT_FALSE(model.key({key, shift, command}));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(model.selected(), std::nullopt);
}

TEST_F(StripBarModelKeys, WithNothingSelectableKeysAreUsedAndCallNothing) {
    // With no tiles there is no window to act on, but known keys are still reported as used, so
    // they do not fall through to something else.
    model.setTiles({});
    EXPECT_TRUE(model.key({125, true, true}));
    EXPECT_TRUE(model.key({36, false, false}));
    EXPECT_TRUE(model.key({123, true, false}));
    EXPECT_TRUE(calls.empty());
}

// At an edge a move leaves the selection where it is instead of jumping to the other end. The
// window keys act on is the selected one if it is still in a tile, then the focused one, then the
// first.
TEST_F(StripBarModelKeys, SelectionNeverWrapsAndFollowsSelectedThenFocus) {
    model.setSelected(6u);
    model.move(M::Direction::right); // already the last tile
    EXPECT_EQ(model.selected(), 6u);
    model.setSelected(1u);
    model.move(M::Direction::up); // already the first row
    EXPECT_EQ(model.selected(), 1u);
    model.move(M::Direction::left); // already the first tile
    EXPECT_EQ(model.selected(), 1u);
    // A selected window that is gone gives way to the focus.
    model.setSelected(99u);
    // Window 99 is in no tile, so the focused column's active window is taken.
    EXPECT_EQ(model.selectionOrFocus(), 4u);
    // The new tiles have no focus either, which leaves the last resort: the first window of the
    // first tile.
    model.setTiles({tile(0, {1}), tile(1, {2, 3})});
    EXPECT_EQ(model.selectionOrFocus(), 1u);
}

// The row is clamped before it is used as an index: −3 becomes 0 and gives window 2, and 9 becomes
// 2 and gives window 4. Without the clamp either value would read outside the list.
TEST_F(StripBarModelKeys, FocusRowIsKeptInsideTheColumn) {
    // An edited session can leave `active` anywhere: before the first row or past the last.
    model.setTiles({tile(0, {1}), tile(1, {2, 3, 4}, -3, true)});
    EXPECT_EQ(model.selectionOrFocus(), 2u);
    model.setTiles({tile(0, {1}), tile(1, {2, 3, 4}, 9, true)});
    EXPECT_EQ(model.selectionOrFocus(), 4u);
}

// ---- Drop targets ------------------------------------------------------------------------------

// Default glass metrics: slots 60 wide, 7 apart, starting at x = 10; rows 60 high from y = 10.
// Columns: [1], [2, 3], [4]. Column c starts at 10 + 67 c.
struct DropCase {
    std::string name;
    WindowID dragging;
    double x, y;
    // Empty means the drop would change nothing, or that the chip is not one of the bar's.
    std::optional<DropTarget> expected;
};
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class StripBarModelDrop : public testing::TestWithParam<DropCase> {};

// The column comes from x and the row from y, and the answer also depends on where the dragged
// window sits now. The model keeps its default look and size, so the points in the table rest on
// those defaults.
TEST_P(StripBarModelDrop, FindsWhereAChipLands) {
    M model;
    // Column 1 is the only one with two windows. Dragging 2 out of it leaves 3 behind, so a new
    // column beside it is a real change, while for 1 or 4 beside their own slot it is not.
    model.setTiles({tile(0, {1}), tile(1, {2, 3}), tile(2, {4})});
    const auto& c = GetParam();
    EXPECT_EQ(model.dropTarget({c.x, c.y}, c.dragging), c.expected);
}

// The slots cover 10 to 70, 77 to 137 and 144 to 204, and their quarters are 15 wide. So 87 lies
// in the left quarter of column 1 and gives a new column 1, and 199 lies in the right quarter of
// column 2 and gives column 3. At x 174, the middle of column 2, y 40 still counts as above the
// chip and 41 as below. The second row runs from 76 to 136, so y 120 is in it. At x 15 window 1
// would get a new column 0, where it already is.
INSTANTIATE_TEST_SUITE_P(
    Table, StripBarModelDrop,
    testing::Values(
        // The only window of a column onto its own slot or the gaps beside it changes nothing.
        DropCase{"OwnSlot", 1, 40, 40, std::nullopt}, DropCase{"GapBefore", 1, 15, 40, std::nullopt},
        DropCase{"GapAfter", 1, 72, 40, std::nullopt},
        // Onto the middle of another column: stacked above or below its chip's centre (y 40).
        DropCase{"OtherColumnAbove", 1, 174, 40, DropTarget{DropStack{2, 0}}},
        DropCase{"OtherColumnBelow", 1, 174, 41, DropTarget{DropStack{2, 1}}},
        // Its own column at its own row: nothing; at another row: a stack target.
        DropCase{"OwnRow", 2, 107, 20, std::nullopt},
        DropCase{"OtherRow", 2, 107, 120, DropTarget{DropStack{1, 1}}},
        // Left of the first slot and right of the last.
        DropCase{"LeftOfEverything", 2, -50, 40, DropTarget{DropNewColumn{0}}},
        DropCase{"RightOfEverything", 2, 400, 40, DropTarget{DropNewColumn{3}}},
        // The left quarter of a slot puts a new column before it, the right quarter after it.
        DropCase{"LeftQuarter", 4, 77 + 10, 40, DropTarget{DropNewColumn{1}}},
        DropCase{"RightQuarter", 2, 144 + 55, 40, DropTarget{DropNewColumn{3}}},
        DropCase{"NotInTheBar", 99, 40, 40, std::nullopt}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace strip_bar_model_tests
} // namespace varandel::stripbar
