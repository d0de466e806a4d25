/*
 * Pins down how edits change a strip, an ordered row of columns that each hold a stack of windows
 * with weights, an active row and a width. A test builds a strip with makeStrip, by insertion or
 * by writing its public fields, runs one or more edits, then checks the returned flag, the
 * arrangement and the focused and previous column indices. Many tests first plant a previous index
 * or a saved width, so that both clearing it and keeping it show up. Larger rule sets are tables,
 * run either in a loop or as parameterized suites, and a loop over a table builds a fresh strip
 * for each row.
 */
#include "StripBuilders.h"
#include "VarandelCore/Strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace varandel {
namespace strip_model_tests {
namespace {

using testing_support::arrangement;
using testing_support::makeStrip;
using testing_support::PrintTo;
using Arrangement = std::vector<std::vector<WindowID>>;
using Edit = std::function<bool(Strip&)>;

// Used only as input. NaN compares unequal to itself, so an expected value of kNaN could not pass
// EXPECT_EQ; cases fed with it expect a refusal, a nullopt or a fallback instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// MARK: Value types

TEST(StripModelTypes, CenterModeRawValuesRoundTripInOrder) {
    const std::vector<std::string> expected{"never", "onOverflow", "always"};
    // Must stop the test on a mismatch, because the loop below indexes both sequences with one
    // counter.
    ASSERT_EQ(kAllCenterModes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(toString(kAllCenterModes[i]), expected[i]);
        EXPECT_EQ(centerModeFromString(expected[i]), kAllCenterModes[i]);
    }
    // Parsing is an exact match: different case, an added underscore or a trailing space is enough
    // to get nullopt.
    for (const char* bad : {"", "Always", "on_overflow", "never ", "center"})
        EXPECT_EQ(centerModeFromString(bad), std::nullopt) << bad;
}

TEST(StripModelTypes, ColumnTakesWeightsOnlyWhenOnePerWindow) {
    EXPECT_EQ(Column({1, 2}, 0.5, false, std::vector<double>{2, 3}).weights, (std::vector<double>{2, 3}));
    // A weight list of the wrong length is dropped as a whole, not padded: {2} for two windows
    // gives {1, 1}, not {2, 1}.
    EXPECT_EQ(Column({1, 2}, 0.5, false, std::vector<double>{2}).weights, (std::vector<double>{1, 1}));
    EXPECT_EQ(Column({1, 2}, 0.5).weights, (std::vector<double>{1, 1}));
    const Column c({7}, 0.4, true);
    EXPECT_EQ(c.active, 0);
    EXPECT_TRUE(c.tabbed);
    EXPECT_EQ(c.savedWidth, std::nullopt);
}

TEST(StripModelTypes, ColumnActiveWindowFallsBackToFirst) {
    Column c({4, 5, 6}, 0.5);
    c.active = 2;
    EXPECT_EQ(c.activeWindow(), 6u);
    // Three windows make rows 0 to 2 valid. An active index past either end resolves to the first
    // window, 4, and is not clamped to the nearest row; only a column without windows yields
    // nullopt.
    c.active = 3;
    EXPECT_EQ(c.activeWindow(), 4u);
    c.active = -1;
    EXPECT_EQ(c.activeWindow(), 4u);
    EXPECT_EQ(Column().activeWindow(), std::nullopt);
}

TEST(StripModelTypes, ColumnInsertAndRemoveKeepActiveOnItsWindow) {
    Column c({1, 2, 3}, 0.5, false, std::vector<double>{1, 2, 3});
    c.active = 1;
    c.insert(9, -4, 0.5); // clamped to the top
    c.insert(8, 99, 0.7); // clamped to the bottom
    EXPECT_EQ(c.windows, (std::vector<WindowID>{9, 1, 2, 3, 8}));
    EXPECT_EQ(c.weights, (std::vector<double>{0.5, 1, 2, 3, 0.7}));
    // The index stays 1, but row 1 now holds window 1 where it held window 2 before. Code that
    // inserts above the active row has to move active itself if the same window is to stay active.
    EXPECT_EQ(c.active, 1) << "insert leaves active where it was";

    c.active = 2; // window 2
    // Yields the window together with its weight. Row 0 lies above active row 2, so active drops
    // to 1 and still means window 2 in {1, 2, 3, 8}.
    auto removed = c.removeAt(0);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->first, 9u);
    EXPECT_EQ(removed->second, 0.5);
    EXPECT_EQ(c.activeWindow(), 2u) << "removing above the active row keeps the same window active";
    EXPECT_EQ(c.removeAt(3)->first, 8u);
    EXPECT_EQ(c.activeWindow(), 2u);
    EXPECT_EQ(c.removeAt(5), std::nullopt);
    EXPECT_EQ(c.removeAt(-1), std::nullopt);
    c.active = 2; // last row, window 3
    c.removeAt(2);
    EXPECT_EQ(c.active, 1) << "removing the last active row clamps";
    // Empties the column from {1, 2}. The first call lowers active from 1 to 0, and the second has
    // to leave it at 0, since clamping to the last row of an empty column would give -1.
    c.removeAt(0);
    c.removeAt(0);
    EXPECT_TRUE(c.windows.empty());
    EXPECT_EQ(c.active, 0);
}

TEST(StripModelQueries, LocateWindowsAndFocus) {
    Strip s = makeStrip({{1}, {2, 3}, {4}}, 1);
    // Selects the lower row of column 1, so focusedWindow() must combine both levels: the strip's
    // focused column and that column's active row, here window 3.
    s.columns[1].active = 1;
    EXPECT_EQ(s.windows(), (std::vector<WindowID>{1, 2, 3, 4}));
    EXPECT_EQ(s.locate(3), (WindowLocation{1, 1}));
    EXPECT_EQ(s.locate(4), (WindowLocation{2, 0}));
    EXPECT_EQ(s.locate(5), std::nullopt);
    EXPECT_TRUE(s.contains(2));
    EXPECT_FALSE(s.contains(9));
    ASSERT_NE(s.focusedColumn(), nullptr);
    EXPECT_EQ(s.focusedColumn()->windows, (std::vector<WindowID>{2, 3}));
    EXPECT_EQ(s.focusedWindow(), 3u);
    // One past the last of three columns. An index out of range means that nothing is focused, and
    // both queries report that without reading a column.
    s.focused = 3;
    EXPECT_EQ(s.focusedColumn(), nullptr);
    EXPECT_EQ(s.focusedWindow(), std::nullopt);
}

// MARK: Empty strip

TEST(StripModelEmpty, EveryEditRefusesAndLeavesTheStrip) {
    // Insertions are left out because they succeed on an empty strip. moveWindowVertically(0)
    // belongs here even though offset 0 returns true once there is a focused window: without one,
    // the edit is refused before the offset matters. A new edit that needs existing content should
    // get a row here.
    const std::vector<std::pair<const char*, Edit>> edits{
        {"focusColumn", [](Strip& s) { return s.focusColumn(0); }},
        {"focusWindow", [](Strip& s) { return s.focusWindow(1); }},
        {"focusLeft", [](Strip& s) { return s.focusLeft(); }},
        {"focusRight", [](Strip& s) { return s.focusRight(); }},
        {"focusFirst", [](Strip& s) { return s.focusFirst(); }},
        {"focusLast", [](Strip& s) { return s.focusLast(); }},
        {"focusUp", [](Strip& s) { return s.focusUp(); }},
        {"focusDown", [](Strip& s) { return s.focusDown(); }},
        {"remove", [](Strip& s) { return s.remove(1); }},
        {"moveColumnTo", [](Strip& s) { return s.moveColumnTo(1); }},
        {"moveColumnBy", [](Strip& s) { return s.moveColumnBy(1); }},
        {"moveWindowVertically", [](Strip& s) { return s.moveWindowVertically(0); }},
        {"stackLeft", [](Strip& s) { return s.stack(Direction::left); }},
        {"stackRight", [](Strip& s) { return s.stack(Direction::right); }},
        {"popOut", [](Strip& s) { return s.popOut(Direction::right); }},
        {"move", [](Strip& s) { return s.move(1, DropNewColumn{0}); }},
        {"toggleTabbed", [](Strip& s) { return s.toggleTabbed(); }},
        {"cycleWidth", [](Strip& s) { return s.cycleWidth(std::vector<double>{0.5}); }},
        {"toggleFullWidth", [](Strip& s) { return s.toggleFullWidth(); }},
        {"adjustWidth", [](Strip& s) { return s.adjustWidth(0.1); }},
        {"adjustHeight", [](Strip& s) { return s.adjustHeight(0.1); }},
        {"equalizeHeights", [](Strip& s) { return s.equalizeHeights(); }},
    };
    for (const auto& [name, edit] : edits) {
        // A new strip for each edit keeps a change made by one from showing up as a failure of the
        // next.
        Strip s;
        EXPECT_FALSE(edit(s)) << name;
        EXPECT_EQ(s, Strip()) << name;
    }
    Strip s;
    EXPECT_EQ(s.focusedColumn(), nullptr);
    EXPECT_EQ(s.focusedWindow(), std::nullopt);
}

TEST(StripModelEmpty, FirstInsertFocusesItWhateverTheFlag) {
    // All six combinations must end the same way. A strip without columns has no focus worth
    // keeping, so the first column is focused even with focus false, and the index, absent, too
    // high or negative, ends up at 0. Had the stale values survived, focused 3 and previous 2
    // would point past the only column.
    for (bool focus : {false, true}) {
        for (std::optional<int> at : {std::optional<int>{}, std::optional<int>{5}, std::optional<int>{-2}}) {
            Strip s;
            s.focused = 3; // stale values from a strip that was emptied by hand
            s.previous = 2;
            EXPECT_TRUE(s.insertWindow(7, 0.5, at, focus));
            EXPECT_EQ(arrangement(s), (Arrangement{{7}}));
            EXPECT_EQ(s.focused, 0);
            EXPECT_EQ(s.previous, std::nullopt);
        }
    }
}

// MARK: Focus

struct FocusCase {
    // Becomes the last part of the generated test name, so GoogleTest needs it to be unique within
    // the suite and alphanumeric.
    const char* name;
    // The strip gets this many columns of one window each, numbered from 1, so column i holds
    // window i + 1.
    int count;
    int focused;
    std::optional<int> previous;
    Edit edit;
    bool changed;
    int expectFocused;
    std::optional<int> expectPrevious;
};

class StripModelFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(StripModelFocus, MovesFocusAndRecordsPrevious) {
    const auto& c = GetParam();
    Strip s;
    for (int i = 0; i < c.count; ++i)
        s.insertWindow(static_cast<WindowID>(i + 1), 0.5, i, false);
    // Set after the insertions, because the first insertion picks the focus itself and clears
    // previous. Writing the fields directly also allows an index outside the strip, such as 7 in
    // LeftFromOutside.
    s.focused = c.focused;
    s.previous = c.previous;
    const Strip before = s;
    EXPECT_EQ(c.edit(s), c.changed);
    EXPECT_EQ(s.focused, c.expectFocused);
    EXPECT_EQ(s.previous, c.expectPrevious);
    // Compares the whole strip, so a refused edit may not touch widths, weights or active rows
    // either.
    if (!c.changed) {
        EXPECT_EQ(s, before) << "a refused edit leaves the strip untouched";
    }
    EXPECT_EQ(arrangement(s), arrangement(before)) << "focus never rearranges";
}

// Captures the index by value, since the returned function is run long after this call has ended.
const auto col = [](int i) { return Edit([i](Strip& s) { return s.focusColumn(i); }); };
const Edit left = [](Strip& s) { return s.focusLeft(); };
const Edit right = [](Strip& s) { return s.focusRight(); };
const Edit first = [](Strip& s) { return s.focusFirst(); };
const Edit last = [](Strip& s) { return s.focusLast(); };

// The index is clamped first and compared with the focus afterwards. From column 2, col(7) clamps
// to 2, so nothing changes: the edit returns false and previous stays 0. From column 0, col(99)
// clamps to 2 and records 0. An out-of-range focus counts as a change: left from 7 lands on the
// last column, 2, not on 6, and previous takes the old value 7 as it was.
INSTANTIATE_TEST_SUITE_P(Cases, StripModelFocus,
                         testing::Values(FocusCase{"ColumnRecords", 3, 0, std::nullopt, col(2), true, 2, 0},
                                         FocusCase{"ColumnClampsHigh", 3, 0, std::nullopt, col(99), true, 2,
                                                   0},
                                         FocusCase{"ColumnClampsLow", 3, 2, 1, col(-5), true, 0, 2},
                                         FocusCase{"ColumnSameKeepsPrevious", 3, 1, 0, col(1), false, 1, 0},
                                         FocusCase{"ColumnClampedToSame", 3, 2, 0, col(7), false, 2, 0},
                                         FocusCase{"LeftAtStart", 3, 0, 2, left, false, 0, 2},
                                         FocusCase{"Left", 3, 2, std::nullopt, left, true, 1, 2},
                                         FocusCase{"LeftFromOutside", 3, 7, std::nullopt, left, true, 2, 7},
                                         FocusCase{"RightAtEnd", 3, 2, 0, right, false, 2, 0},
                                         FocusCase{"Right", 3, 0, std::nullopt, right, true, 1, 0},
                                         FocusCase{"FirstAtFirst", 3, 0, 1, first, false, 0, 1},
                                         FocusCase{"First", 3, 2, std::nullopt, first, true, 0, 2},
                                         FocusCase{"LastAtLast", 3, 2, 1, last, false, 2, 1},
                                         FocusCase{"Last", 3, 0, std::nullopt, last, true, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StripModelFocusRows, FocusWindowRecordsPreviousOnlyAcrossColumns) {
    Strip s = makeStrip({{1}, {2, 3, 4}, {5}}, 0);
    // Window 3 sits in column 1, row 1, so a single call sets both levels: focused goes from 0 to
    // 1 and the column's active row from 0 to 1. Leaving column 0 is what records previous as 0.
    EXPECT_TRUE(s.focusWindow(3));
    EXPECT_EQ(s.focused, 1);
    EXPECT_EQ(s.columns[1].active, 1);
    EXPECT_EQ(s.previous, 0);

    EXPECT_TRUE(s.focusWindow(4)) << "another row of the focused column";
    EXPECT_EQ(s.columns[1].active, 2);
    EXPECT_EQ(s.previous, 0) << "previous stays inside a column";

    EXPECT_FALSE(s.focusWindow(4)) << "already the active window";
    EXPECT_EQ(s.previous, 0);
    EXPECT_FALSE(s.focusWindow(42));

    // Leaves column 1 for column 2, so previous now becomes 1. The row change inside column 1 and
    // the two refused calls in between left it at 0.
    EXPECT_TRUE(s.focusWindow(5));
    EXPECT_EQ(s.previous, 1);
    EXPECT_EQ(s.focusedWindow(), 5u);
}

TEST(StripModelFocusRows, UpAndDownStayInsideTheColumn) {
    Strip s = makeStrip({{1, 2, 3}}, 0, 0);
    // The steps run in order on one strip, so each expected row builds on the one before: refused
    // at the top, 0 to 1 to 2, refused at the bottom, then back to 1. Neither end wraps around.
    const std::vector<std::pair<Edit, std::pair<bool, int>>> steps{
        {[](Strip& x) { return x.focusUp(); }, {false, 0}},
        {[](Strip& x) { return x.focusDown(); }, {true, 1}},
        {[](Strip& x) { return x.focusDown(); }, {true, 2}},
        {[](Strip& x) { return x.focusDown(); }, {false, 2}},
        {[](Strip& x) { return x.focusUp(); }, {true, 1}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].first(s), steps[i].second.first) << "step " << i;
        EXPECT_EQ(s.columns[0].active, steps[i].second.second) << "step " << i;
        EXPECT_EQ(s.previous, 0) << "vertical focus leaves previous";
    }
}

// MARK: Insertion

struct InsertCase {
    const char* name;
    int focused;
    std::optional<int> previous;
    // Position of the new column, clamped to 0 to 3 for this three-column strip. Without a value
    // the column goes directly to the right of the focused one.
    std::optional<int> at;
    bool focus;
    Arrangement expect;
    int expectFocused;
    std::optional<int> expectPrevious;
};

class StripModelInsert : public testing::TestWithParam<InsertCase> {};

TEST_P(StripModelInsert, PlacesColumnAndKeepsFocusOnTheSameColumn) {
    const auto& c = GetParam();
    Strip s = makeStrip({{1}, {2}, {3}}, c.focused, c.previous);
    EXPECT_TRUE(s.insertColumn(Column({9}, 0.5), c.at, c.focus));
    EXPECT_EQ(arrangement(s), c.expect);
    EXPECT_EQ(s.focused, c.expectFocused);
    EXPECT_EQ(s.previous, c.expectPrevious);
}

// Focused and previous are indices, so each grows by one when the new column lands at or before
// it. BeforeFocusedShifts: inserting at 0 turns focused 1 and previous 2 into 2 and 3. With focus
// set, previous becomes the shifted index of the column that had the focus. AtFocusedWithFocus:
// inserting at 1 pushes the old focused column to 2, so focused is 1 and previous 2, and the
// earlier previous 0 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripModelInsert,
    testing::Values(InsertCase{"NoIndexAfterFocused",
                               1,
                               std::nullopt,
                               std::nullopt,
                               false,
                               {{1}, {2}, {9}, {3}},
                               1,
                               std::nullopt},
                    InsertCase{"NoIndexWithFocus", 1, 0, std::nullopt, true, {{1}, {2}, {9}, {3}}, 2, 1},
                    InsertCase{"BeforeFocusedShifts", 1, 2, 0, false, {{9}, {1}, {2}, {3}}, 2, 3},
                    InsertCase{"AtFocusedShifts", 1, 0, 1, false, {{1}, {9}, {2}, {3}}, 2, 0},
                    InsertCase{"AtFocusedWithFocus", 1, 0, 1, true, {{1}, {9}, {2}, {3}}, 1, 2},
                    InsertCase{"AfterFocusedStays", 0, 1, 2, false, {{1}, {2}, {9}, {3}}, 0, 1},
                    InsertCase{"LeftOfFocusWithFocus", 2, std::nullopt, 0, true, {{9}, {1}, {2}, {3}}, 0, 3},
                    InsertCase{
                        "IndexClampedLow", 0, std::nullopt, -7, false, {{9}, {1}, {2}, {3}}, 1, std::nullopt},
                    InsertCase{"IndexClampedHigh", 0, std::nullopt, 40, true, {{1}, {2}, {3}, {9}}, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripModelInsertShape, InsertWindowBuildsAPlainColumn) {
    Strip s = makeStrip({{1}}, 0);
    EXPECT_TRUE(s.insertWindow(5, 0.667, std::nullopt, true));
    ASSERT_EQ(s.count(), 2);
    // Column 1, because without an index the new column follows the focused column 0.
    const Column& c = s.columns[1];
    EXPECT_EQ(c, Column({5}, 0.667)) << "windows [5], weights [1], the width, active 0, not tabbed";
}

TEST(StripModelInsertShape, RefusesColumnsThatWouldBreakTheStrip) {
    struct Case {
        const char* name;
        Column column;
    };
    // A column needs at least one window, no window twice, none that the strip already holds, and
    // a finite width. In {4, 2} only the second window clashes with the strip, so every window has
    // to be checked before anything is inserted. Finite widths out of range are not refused but
    // clamped.
    const Case cases[] = {
        {"NoWindows", Column({}, 0.5)},       {"WindowAlreadyInStrip", Column({4, 2}, 0.5)},
        {"WindowTwice", Column({8, 8}, 0.5)}, {"NaNWidth", Column({8}, kNaN)},
        {"InfiniteWidth", Column({8}, kInf)},
    };
    for (const auto& c : cases) {
        // Index 0 with focus set would shift both focused 1 and previous 0, so work done before a
        // refusal would show in the comparison.
        Strip s = makeStrip({{1}, {2}}, 1, 0);
        const Strip before = s;
        EXPECT_FALSE(s.insertColumn(c.column, 0, true)) << c.name;
        EXPECT_EQ(s, before) << c.name;
    }
    Strip s = makeStrip({{1}}, 0);
    EXPECT_FALSE(s.insertWindow(1, 0.5, std::nullopt, true)) << "a window the strip already holds";
    EXPECT_FALSE(s.insertWindow(2, kNaN, std::nullopt, true));
    EXPECT_EQ(s, makeStrip({{1}}, 0));
}

TEST(StripModelInsertShape, BringsWidthsAndWeightsIntoShape) {
    struct Case {
        double width;
        double expect;
    };
    // Finite widths are clamped to the range 0.1 to 1.0, negative ones included; a value inside
    // it, such as 0.42, is stored unchanged.
    for (const auto& c : {Case{1.7, 1.0}, Case{0.01, 0.1}, Case{-3, 0.1}, Case{0.42, 0.42}}) {
        Strip s;
        s.insertWindow(1, c.width, std::nullopt, true);
        EXPECT_EQ(s.columns[0].width, c.expect) << c.width;
    }
    // The fields are public, so a column can arrive with values that its constructor would not
    // produce. Insertion repairs it: one weight for three windows becomes {1, 1, 1}, and a NaN
    // saved width is dropped. Active 9 is clamped to the last row, 2, although activeWindow() on
    // the column before insertion would have fallen back to the first row.
    Column odd({1, 2, 3}, 0.5);
    odd.weights = {2};
    odd.active = 9;
    odd.savedWidth = kNaN;
    Strip s;
    EXPECT_TRUE(s.insertColumn(odd, std::nullopt, true));
    EXPECT_EQ(s.columns[0].weights, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(s.columns[0].active, 2);
    EXPECT_EQ(s.columns[0].savedWidth, std::nullopt);
}

// MARK: Removal

struct RemoveCase {
    const char* name;
    Arrangement start;
    int focused;
    std::optional<int> previous;
    WindowID window;
    bool changed;
    Arrangement expect;
    int expectFocused;
    std::optional<int> expectPrevious;
};

class StripModelRemove : public testing::TestWithParam<RemoveCase> {};

TEST_P(StripModelRemove, DropsEmptyColumnsAndRecoversFocus) {
    const auto& c = GetParam();
    Strip s;
    // Fills the columns directly, so focused and previous below can start from any value,
    // including the stale previous 9 of the last case.
    for (const auto& ids : c.start)
        s.columns.emplace_back(ids, 0.5);
    s.focused = c.focused;
    s.previous = c.previous;
    EXPECT_EQ(s.remove(c.window), c.changed);
    EXPECT_EQ(arrangement(s), c.expect);
    EXPECT_EQ(s.focused, c.expectFocused);
    // A surviving previous moves with its column. LeftOfFocusShifts: removing column 0 turns
    // focused 2 and previous 3 into 1 and 2. It is cleared when its own column goes, and also once
    // the focus has fallen back to it, since it would then name the focused column.
    EXPECT_EQ(s.previous, c.expectPrevious);
}

// Column indices change only when a column loses its last window. If that column had the focus,
// the focus goes to previous, adjusted for the gap: in FocusedBackToPreviousRight column 1 goes,
// previous 3 becomes 2, and focused is 2. With no previous, or one naming the removed column, the
// left neighbour takes over, and column 0 hands on to whatever slides into its place. Removing the
// only window leaves no columns and focused 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripModelRemove,
    testing::Values(
        RemoveCase{"Absent", {{1}, {2}}, 1, 0, 9, false, {{1}, {2}}, 1, 0},
        RemoveCase{"FromStackKeepsColumn", {{1}, {2, 3}}, 1, 0, 2, true, {{1}, {3}}, 1, 0},
        RemoveCase{"FocusedBackToPreviousRight",
                   {{1}, {2}, {3}, {4}},
                   1,
                   3,
                   2,
                   true,
                   {{1}, {3}, {4}},
                   2,
                   std::nullopt},
        RemoveCase{"FocusedBackToPreviousLeft",
                   {{1}, {2}, {3}, {4}},
                   2,
                   0,
                   3,
                   true,
                   {{1}, {2}, {4}},
                   0,
                   std::nullopt},
        RemoveCase{"FocusedNoPreviousLeftNeighbour",
                   {{1}, {2}, {3}},
                   2,
                   std::nullopt,
                   3,
                   true,
                   {{1}, {2}},
                   1,
                   std::nullopt},
        RemoveCase{"FocusedPreviousIsItself", {{1}, {2}, {3}}, 1, 1, 2, true, {{1}, {3}}, 0, std::nullopt},
        RemoveCase{
            "FocusedFirstNoPrevious", {{1}, {2}, {3}}, 0, std::nullopt, 1, true, {{2}, {3}}, 0, std::nullopt},
        RemoveCase{"LeftOfFocusShifts", {{1}, {2}, {3}, {4}}, 2, 3, 1, true, {{2}, {3}, {4}}, 1, 2},
        RemoveCase{"RightOfFocusStays", {{1}, {2}, {3}, {4}}, 1, 0, 4, true, {{1}, {2}, {3}}, 1, 0},
        RemoveCase{"PreviousColumnRemoved", {{1}, {2}, {3}}, 0, 2, 3, true, {{1}, {2}}, 0, std::nullopt},
        RemoveCase{
            "NoPreviousStaysNil", {{1}, {2}, {3}}, 2, std::nullopt, 1, true, {{2}, {3}}, 1, std::nullopt},
        RemoveCase{"OnlyWindow", {{1}}, 0, std::nullopt, 1, true, {}, 0, std::nullopt},
        RemoveCase{"StalePreviousClamped", {{1}, {2}, {3}}, 2, 9, 3, true, {{1}, {2}}, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripModelRemoveRows, KeepsTheActiveWindowOfAStack) {
    Strip s = makeStrip({{1, 2, 3, 4}}, 0);
    // Each weight equals its window's id, so a weight that got separated from its window would be
    // noticed. The remaining weights are kept as they are and not rescaled.
    s.columns[0].weights = {1, 2, 3, 4};
    s.columns[0].active = 2; // window 3
    // Row 0 is above active row 2, so active becomes 1 and still means window 3. Removing 3 then
    // leaves {2, 4} with active 1, which is window 4; removing 4 leaves only row 0, window 2.
    EXPECT_TRUE(s.remove(1));
    EXPECT_EQ(s.focusedWindow(), 3u);
    EXPECT_EQ(s.columns[0].weights, (std::vector<double>{2, 3, 4}));
    EXPECT_TRUE(s.remove(3));
    EXPECT_EQ(s.focusedWindow(), 4u) << "the row below moves up into the active row";
    EXPECT_TRUE(s.remove(4));
    EXPECT_EQ(s.focusedWindow(), 2u) << "removing the last active row clamps";
}

// MARK: Moving columns and windows

TEST(StripModelMove, MoveColumnToAndBy) {
    struct Case {
        const char* name;
        Edit edit;
        bool changed;
        Arrangement expect;
        int expectFocused;
    };
    // The index is the column's final position: window 2 moved to 3 ends as the last of four. That
    // differs from DropNewColumn, whose index counts positions before the window is taken out.
    // moveColumnBy clamps its target as well, and adding the largest int to focused 1 would
    // overflow an int, so the sum cannot be formed that way.
    const Case cases[] = {
        {"ToEnd", [](Strip& s) { return s.moveColumnTo(3); }, true, {{1}, {3}, {4}, {2}}, 3},
        {"ToStart", [](Strip& s) { return s.moveColumnTo(0); }, true, {{2}, {1}, {3}, {4}}, 0},
        {"ToClamped", [](Strip& s) { return s.moveColumnTo(50); }, true, {{1}, {3}, {4}, {2}}, 3},
        {"ToSelf", [](Strip& s) { return s.moveColumnTo(1); }, false, {{1}, {2}, {3}, {4}}, 1},
        {"ByOne", [](Strip& s) { return s.moveColumnBy(1); }, true, {{1}, {3}, {2}, {4}}, 2},
        {"ByMinusOne", [](Strip& s) { return s.moveColumnBy(-1); }, true, {{2}, {1}, {3}, {4}}, 0},
        {"ByHugeClamped",
         [](Strip& s) { return s.moveColumnBy(std::numeric_limits<int>::max()); },
         true,
         {{1}, {3}, {4}, {2}},
         3},
        {"ByZero", [](Strip& s) { return s.moveColumnBy(0); }, false, {{1}, {2}, {3}, {4}}, 1},
    };
    for (const auto& c : cases) {
        Strip s = makeStrip({{1}, {2}, {3}, {4}}, 1, 3);
        EXPECT_EQ(c.edit(s), c.changed) << c.name;
        EXPECT_EQ(arrangement(s), c.expect) << c.name;
        EXPECT_EQ(s.focused, c.expectFocused) << c.name;
        // Reordering can leave a stored index naming another column: after ToEnd, index 3 holds
        // window 2 instead of window 4. A real move therefore clears previous, while a refused one
        // keeps 3.
        EXPECT_EQ(s.previous, c.changed ? std::nullopt : std::optional<int>(3))
            << c.name << ": clears previous";
    }
    Strip invalid = makeStrip({{1}, {2}}, 5);
    EXPECT_FALSE(invalid.moveColumnTo(0)) << "no focused column";
}

TEST(StripModelMove, MoveWindowVerticallySwapsWithWeights) {
    Strip s = makeStrip({{1, 2, 3}}, 0);
    s.columns[0].weights = {1, 2, 3};
    // True here means that the target row exists, not that something changed; moveColumnBy(0), in
    // contrast, returns false.
    EXPECT_TRUE(s.moveWindowVertically(0));
    EXPECT_EQ(s.columns[0], Column({1, 2, 3}, 0.5, false, std::vector<double>{1, 2, 3}))
        << "offset 0 moves nothing";
    // Exchanges rows 0 and 2 directly. Passing through each row in turn would have given {2, 3,
    // 1}.
    EXPECT_TRUE(s.moveWindowVertically(2));
    EXPECT_EQ(s.columns[0].windows, (std::vector<WindowID>{3, 2, 1}));
    EXPECT_EQ(s.columns[0].weights, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(s.columns[0].active, 2);
    EXPECT_EQ(s.focusedWindow(), 1u);
    // From row 2, offset 1 leads to row 3 and -3 to row -1. Targets outside the column are
    // refused, not clamped as they are for columns.
    EXPECT_FALSE(s.moveWindowVertically(1));
    EXPECT_FALSE(s.moveWindowVertically(-3));
    EXPECT_FALSE(s.moveWindowVertically(std::numeric_limits<int>::min()));
    EXPECT_EQ(s.columns[0].windows, (std::vector<WindowID>{3, 2, 1}));
}

TEST(StripModelMove, StackIntoNeighbour) {
    struct Case {
        const char* name;
        Arrangement start;
        int focused;
        int active;
        Direction into;
        bool changed;
        Arrangement expect;
        int expectFocused;
    };
    // The active window goes to the bottom of the neighbouring column, and the focus follows it.
    // In LeftFromStack window 3 leaves {2, 3} and joins {1} as {1, 3}, so focused goes from 1 to
    // 0. At either end of the strip there is no neighbour and the edit is refused.
    const Case cases[] = {
        {"RightFromLast", {{1}, {2}}, 1, 0, Direction::right, false, {{1}, {2}}, 1},
        {"LeftFromFirst", {{1}, {2}}, 0, 0, Direction::left, false, {{1}, {2}}, 0},
        // The emptied column goes and the right neighbour slides into the old index.
        {"RightFromSingle", {{1}, {2}, {3, 4}}, 1, 0, Direction::right, true, {{1}, {3, 4, 2}}, 1},
        {"LeftFromSingle", {{1}, {2}, {3}}, 2, 0, Direction::left, true, {{1}, {2, 3}}, 1},
        {"LeftFromStack", {{1}, {2, 3}}, 1, 1, Direction::left, true, {{1, 3}, {2}}, 0},
        {"RightFromStack", {{1, 5}, {2}}, 0, 0, Direction::right, true, {{5}, {2, 1}}, 1},
    };
    for (const auto& c : cases) {
        Strip s;
        for (const auto& ids : c.start)
            s.columns.emplace_back(ids, 0.5);
        s.focused = c.focused;
        s.columns[c.focused].active = c.active;
        s.previous = 0;
        // Read before the edit, because afterwards the same focus indices may lead to another
        // window. Each case starts with a focused window, so the dereference is valid.
        const WindowID moved = *s.focusedWindow();
        EXPECT_EQ(s.stack(c.into), c.changed) << c.name;
        EXPECT_EQ(arrangement(s), c.expect) << c.name;
        EXPECT_EQ(s.focused, c.expectFocused) << c.name;
        if (!c.changed) continue;
        EXPECT_EQ(s.previous, std::nullopt) << c.name;
        EXPECT_EQ(s.focusedWindow(), moved) << c.name << ": the stacked window is active in its new column";
        // The stacked window takes the last row, so back() is its weight; all columns here start
        // with weights of 1.
        EXPECT_EQ(s.focusedColumn()->weights.back(), 1.0) << c.name;
    }
}

TEST(StripModelMove, PopOutMakesAColumnOfTheFocusedWidth) {
    for (Direction to : {Direction::left, Direction::right}) {
        Strip s = makeStrip({{1}, {2, 3, 4}, {5}}, 1, 0);
        s.columns[1].width = 0.667;
        s.columns[1].weights = {1, 5, 2};
        s.columns[1].active = 1;
        s.columns[1].tabbed = true;
        EXPECT_TRUE(s.popOut(to));
        // Popping left puts the new column at index 1 and pushes the remaining stack to 2; popping
        // right leaves the stack at 1 and puts the new column at 2.
        const Arrangement expect =
            to == Direction::left ? Arrangement{{1}, {3}, {2, 4}, {5}} : Arrangement{{1}, {2, 4}, {3}, {5}};
        EXPECT_EQ(arrangement(s), expect);
        EXPECT_EQ(s.focused, to == Direction::left ? 1 : 2);
        // Only the width carries over. The new column starts untabbed and with weight 1, although
        // window 3 had weight 5 in a tabbed column.
        EXPECT_EQ(*s.focusedColumn(), Column({3}, 0.667));
        const Column& rest = s.columns[to == Direction::left ? 2 : 1];
        EXPECT_EQ(rest.weights, (std::vector<double>{1, 2}));
        EXPECT_EQ(rest.active, 1) << "the row below the popped window became active";
        EXPECT_EQ(s.previous, std::nullopt);
    }
    // A window that is alone already has a column to itself, so popping it out is refused.
    Strip single = makeStrip({{1}, {2}}, 0);
    EXPECT_FALSE(single.popOut(Direction::right));
    EXPECT_EQ(single, makeStrip({{1}, {2}}, 0));
}

struct MoveCase {
    const char* name;
    Arrangement start;
    WindowID window;
    // A stack target names a column and a row, a new-column target an index. Column indices count
    // the strip before the window is taken out. In StackOtherColumnAloneShifts target column 2 is
    // {3, 4}, which ends up at 1 once column 0 is gone. The row is the window's final one: moving
    // window 2 of {2, 3, 4} to row 2 gives {3, 4, 2}.
    DropTarget target;
    // When set, expect and expectFocused are not read, so those cases only fill them in.
    bool noOp;
    Arrangement expect;
    int expectFocused;
};

class StripModelMoveTo : public testing::TestWithParam<MoveCase> {};

TEST_P(StripModelMoveTo, MovesExactlyWhenNotANoOp) {
    const auto& c = GetParam();
    Strip s;
    for (const auto& ids : c.start)
        s.columns.emplace_back(ids, 0.5);
    s.columns.back().width = 0.8; // the last column's width marks where split columns come from
    s.focused = 0;
    s.previous = 1;
    const Strip before = s;
    // Asked before the move, as it describes the strip as it stands. The two answers must stay
    // opposite: move() returns true exactly when isNoOp() is false.
    EXPECT_EQ(s.isNoOp(c.window, c.target), c.noOp);
    EXPECT_EQ(s.move(c.window, c.target), !c.noOp);
    if (c.noOp) {
        EXPECT_EQ(s, before);
        return;
    }
    EXPECT_EQ(arrangement(s), c.expect);
    EXPECT_EQ(s.focused, c.expectFocused);
    EXPECT_EQ(s.previous, std::nullopt);
    EXPECT_EQ(s.focusedWindow(), c.window) << "the moved window is focused where it landed";
}

// A window alone in column 1 stays put for new-column index 1 and for 2, the gaps on either side
// of it, so both are no-ops. From a stack the same indices do split it off. AloneToEndShifts:
// index 3 becomes 2 because column 0 disappears. NewColumnClamped ends with the arrangement it
// began with and still counts as a move: index -4 is not taken for window 1's own index 0, so
// previous is cleared.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripModelMoveTo,
    testing::Values(
        MoveCase{"Absent", {{1}, {2}}, 9, DropNewColumn{0}, true, {}, 0},
        MoveCase{"StackIntoMissingColumn", {{1}, {2}}, 1, DropStack{5, 0}, true, {}, 0},
        MoveCase{"StackIntoOwnColumnAlone", {{1}, {2}}, 2, DropStack{1, 3}, true, {}, 0},
        MoveCase{"StackIntoOwnRow", {{1}, {2, 3}}, 3, DropStack{1, 1}, true, {}, 0},
        MoveCase{"NewColumnOwnIndexAlone", {{1}, {2}, {3}}, 2, DropNewColumn{1}, true, {}, 0},
        MoveCase{"NewColumnNextIndexAlone", {{1}, {2}, {3}}, 2, DropNewColumn{2}, true, {}, 0},
        MoveCase{"StackOwnColumnOtherRow", {{1}, {2, 3, 4}}, 2, DropStack{1, 2}, false, {{1}, {3, 4, 2}}, 1},
        MoveCase{"StackOtherColumnAloneShifts",
                 {{1}, {2}, {3, 4}},
                 1,
                 DropStack{2, 1},
                 false,
                 {{2}, {3, 1, 4}},
                 1},
        MoveCase{"StackLeftward", {{1}, {2}, {3, 4}}, 4, DropStack{0, -3}, false, {{4, 1}, {2}, {3}}, 0},
        MoveCase{"StackRowClamped", {{1}, {2, 3}}, 1, DropStack{1, 99}, false, {{2, 3, 1}}, 0},
        MoveCase{"SplitOffKeepsWidth", {{1}, {2, 3}}, 3, DropNewColumn{1}, false, {{1}, {3}, {2}}, 1},
        MoveCase{"SplitOffAfter", {{1}, {2, 3}}, 2, DropNewColumn{2}, false, {{1}, {3}, {2}}, 2},
        MoveCase{"AloneToEndShifts", {{1}, {2}, {3}}, 1, DropNewColumn{3}, false, {{2}, {3}, {1}}, 2},
        MoveCase{"AloneToStart", {{1}, {2}, {3}}, 3, DropNewColumn{0}, false, {{3}, {1}, {2}}, 0},
        MoveCase{"NewColumnClamped", {{1}, {2}, {3}}, 1, DropNewColumn{-4}, false, {{1}, {2}, {3}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripModelMoveWeights, WeightsAndWidthFollowTheRule) {
    Strip s = makeStrip({{1, 2}, {3, 4}});
    s.columns[0].weights = {3, 1};
    s.columns[0].width = 0.7;
    s.columns[1].weights = {2, 4};
    // Each step works on the result of the one before, so a failed move has to end the test.
    // Window 2 keeps weight 1 as it goes to the top, which turns {3, 1} into {1, 3}.
    ASSERT_TRUE(s.move(2, DropStack{0, 0})) << "inside its own column it keeps its weight";
    EXPECT_EQ(s.columns[0].windows, (std::vector<WindowID>{2, 1}));
    EXPECT_EQ(s.columns[0].weights, (std::vector<double>{1, 3}));
    // The mean is taken over the target's weights before the window joins: (2 + 4) / 2 = 3.
    ASSERT_TRUE(s.move(1, DropStack{1, 1})) << "elsewhere it takes the mean weight of the target";
    EXPECT_EQ(s.columns[1].weights, (std::vector<double>{2, 3, 4}));
    // Window 4 leaves column 1, whose width is 0.5, so the new column gets 0.5 and not the 0.7 of
    // the column it is dropped in front of. Its weight of 4 goes back to 1.
    ASSERT_TRUE(s.move(4, DropNewColumn{0}));
    EXPECT_EQ(s.columns[0], Column({4}, 0.5)) << "a split column takes its old column's width";
}

// MARK: Column shape

TEST(StripModelShape, CycleWidthThroughSortedPresets) {
    struct Case {
        double width;
        std::vector<double> presets;
        double expect;
    };
    // The next width is the smallest usable preset at least 0.005 above the current one, whatever
    // order the list has. From 0.49 the gap to 0.5 is 0.01, so 0.5 is taken; from 0.498 it is
    // 0.002, so 0.667 is. With nothing above, the smallest preset is used. A single preset equal
    // to the width wraps to itself and still returns true.
    const Case cases[] = {
        {0.49, {0.5, 0.333, 0.667}, 0.5},
        {0.498, {0.5, 0.333, 0.667}, 0.667}, // less than 0.005 above counts as already there
        {0.667, {0.5, 0.333, 0.667}, 0.333}, // wraps to the smallest
        {0.5, {0.5}, 0.5},
        {0.2, {kNaN, 0.6, kInf}, 0.6}, // unusable presets are skipped
        {0.5, {1.2, 0.05}, 1.2},       // presets are used as they are, outside 0.1...1.0 too
        {1.2, {1.2, 0.05}, 0.05},
        {0.05, {1.2, 0.05}, 1.2},
    };
    for (const auto& c : cases) {
        Strip s = makeStrip({{1}}, 0, std::nullopt, c.width);
        // Planted so that the clearing is visible: cycling drops the saved width even where the
        // width stays the same.
        s.columns[0].savedWidth = 0.3;
        EXPECT_TRUE(s.cycleWidth(c.presets)) << c.width;
        EXPECT_DOUBLE_EQ(s.columns[0].width, c.expect) << c.width;
        EXPECT_EQ(s.columns[0].savedWidth, std::nullopt);
    }
    // With no finite preset there is nothing to choose from, so the edit is refused.
    Strip s = makeStrip({{1}});
    EXPECT_FALSE(s.cycleWidth(std::vector<double>{}));
    EXPECT_FALSE(s.cycleWidth(std::vector<double>{kNaN}));
    EXPECT_EQ(s, makeStrip({{1}}));
}

TEST(StripModelShape, CycleWidthTakesPresetsOutsideTheAdjustableRange) {
    Strip s = makeStrip({{1}, {2}});
    // From the starting width of 0.5 the next preset up is 1.2; nothing lies above that, so the
    // second call wraps to 0.05.
    const std::vector<double> presets{0.05, 1.2};
    ASSERT_TRUE(s.cycleWidth(presets));
    EXPECT_EQ(s.columns[0].width, 1.2);
    ASSERT_TRUE(s.cycleWidth(presets));
    EXPECT_EQ(s.columns[0].width, 0.05);
    EXPECT_EQ(s.columns[1].width, 0.5) << "only the focused column cycles";
}

TEST(StripModelShape, FullWidthToggleRestoresTheSavedWidthAsSaved) {
    for (double saved : {0.05, 1.2, 0.333}) {
        Strip s = makeStrip({{1}}, 0, std::nullopt, 1.0);
        s.columns[0].savedWidth = saved;
        EXPECT_TRUE(s.toggleFullWidth()) << saved;
        // Restoring skips the 0.1 to 1.0 clamp that insertion and adjustWidth apply, so 0.05 and
        // 1.2 come back unchanged.
        EXPECT_EQ(s.columns[0].width, saved);
        EXPECT_EQ(s.columns[0].savedWidth, std::nullopt) << saved;
    }
}

TEST(StripModelShape, FullWidthToggleRestoresUnlessAnotherWidthEditCameBetween) {
    Strip s = makeStrip({{1}}, 0, std::nullopt, 0.333);
    EXPECT_TRUE(s.toggleFullWidth());
    EXPECT_EQ(s.columns[0].width, 1.0);
    EXPECT_EQ(s.columns[0].savedWidth, 0.333);
    EXPECT_TRUE(s.toggleFullWidth());
    EXPECT_EQ(s.columns[0].width, 0.333) << "restored exactly";
    EXPECT_EQ(s.columns[0].savedWidth, std::nullopt);

    // Both edits drop the saved 0.333, so the next toggle finds nothing to restore. It treats the
    // current width as a new starting point: cycling gives 0.5 and adjusting 1.0 by -0.2 gives
    // about 0.8, and that width is saved while the column goes back to 1.0.
    const std::vector<std::pair<const char*, Edit>> between{
        {"cycleWidth", [](Strip& x) { return x.cycleWidth(std::vector<double>{0.5}); }},
        {"adjustWidth", [](Strip& x) { return x.adjustWidth(-0.2); }},
    };
    for (const auto& [name, edit] : between) {
        Strip t = makeStrip({{1}}, 0, std::nullopt, 0.333);
        t.toggleFullWidth();
        ASSERT_TRUE(edit(t)) << name;
        // Taken from the strip, so the exact comparison below does not depend on how 1.0 - 0.2
        // rounds.
        const double now = t.columns[0].width;
        t.toggleFullWidth();
        EXPECT_EQ(t.columns[0].width, 1.0) << name << ": saves again instead of restoring";
        EXPECT_EQ(t.columns[0].savedWidth, now) << name;
    }
}

TEST(StripModelShape, AdjustWidthStaysInRange) {
    struct Case {
        double width;
        double delta;
        bool changed;
        double expect;
    };
    // The change is measured after clamping: 0.95 + 0.1 stops at 1.0 and counts, while 1.0 + 0.1
    // ends where it began and is refused, as is a step as small as 0.00005. An infinite delta is
    // refused too and does not jump to a limit.
    const Case cases[] = {
        {1.0, 0.1, false, 1.0},  {0.1, -0.1, false, 0.1}, {0.5, 0.1, true, 0.6},
        {0.95, 0.1, true, 1.0},  {0.15, -0.5, true, 0.1}, {0.5, 0.00005, false, 0.5},
        {0.5, kNaN, false, 0.5}, {0.5, kInf, false, 0.5}, {0.5, -kInf, false, 0.5},
    };
    for (const auto& c : cases) {
        Strip s = makeStrip({{1}}, 0, std::nullopt, c.width);
        s.columns[0].savedWidth = 0.4;
        EXPECT_EQ(s.adjustWidth(c.delta), c.changed) << c.width << " " << c.delta;
        EXPECT_DOUBLE_EQ(s.columns[0].width, c.expect) << c.width << " " << c.delta;
        // Only an adjustment that takes effect discards the saved width; a refused one must leave
        // full-width restoring possible.
        EXPECT_EQ(s.columns[0].savedWidth, c.changed ? std::nullopt : std::optional<double>(0.4));
    }
}

TEST(StripModelShape, AdjustHeightRescalesTheOtherShares) {
    struct Case {
        const char* name;
        std::vector<double> weights;
        int active;
        // Added to the active row's share of the column height, not to its raw weight.
        double delta;
        bool changed;
        std::vector<double> expect;
    };
    // Weights first become shares, the active share moves by delta, and the other rows are scaled
    // to fill what is left. ThreeUnequal: {2, 1, 1} gives 0.5, 0.25 and 0.25; the active row rises
    // to 0.6, and the others shrink by 0.4 / 0.5 to 0.2 each. With two rows the active share stays
    // within 0.1 to 0.9. One unusable weight makes all rows start equal, and so does a sum too
    // large for a double. A refused edit keeps the raw weights, even an infinite one.
    const Case cases[] = {
        {"TwoEqual", {1, 1}, 0, 0.1, true, {0.6, 0.4}},
        {"ThreeUnequal", {2, 1, 1}, 0, 0.1, true, {0.6, 0.2, 0.2}},
        {"ClampedHigh", {1, 1}, 1, 0.9, true, {0.1, 0.9}},
        {"ClampedLow", {1, 1}, 1, -0.9, true, {0.9, 0.1}},
        {"AlreadyAtLimit", {9, 1}, 0, 0.5, false, {9, 1}},
        {"TooSmall", {1, 1}, 0, 0.00001, false, {1, 1}},
        {"NaNDelta", {1, 1}, 0, kNaN, false, {1, 1}},
        {"InfiniteDelta", {1, 1}, 0, kInf, false, {1, 1}},
        // Unusable weights count as equal shares and never reach a division.
        {"ZeroWeight", {0, 1}, 0, 0.1, true, {0.6, 0.4}},
        {"NegativeWeight", {-1, 3}, 0, 0.1, true, {0.6, 0.4}},
        {"NaNWeight", {kNaN, 1}, 1, 0.1, true, {0.4, 0.6}},
        {"InfiniteWeight", {kInf, 1, 1}, 2, 0.0, false, {kInf, 1, 1}},
        {"SumOverflows", {1e308, 1e308}, 0, -0.2, true, {0.3, 0.7}},
    };
    for (const auto& c : cases) {
        Strip s = makeStrip({{1, 2, 3}}, 0);
        // Replaces the whole column because the number of rows differs between cases. The ids
        // start as zeros and are numbered from 1 in the loop below.
        s.columns[0] = Column(std::vector<WindowID>(c.weights.size()), 0.5, false, c.weights);
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            s.columns[0].windows[i] = static_cast<WindowID>(i + 1);
        s.columns[0].active = c.active;
        EXPECT_EQ(s.adjustHeight(c.delta), c.changed) << c.name;
        const auto& w = s.columns[0].weights;
        ASSERT_EQ(w.size(), c.expect.size()) << c.name;
        double sum = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            // Infinity minus infinity is NaN, which lies within no tolerance, so an infinite
            // weight needs the exact comparison.
            if (std::isinf(c.expect[i]))
                EXPECT_EQ(w[i], c.expect[i]) << c.name;
            else
                EXPECT_NEAR(w[i], c.expect[i], 1e-12) << c.name << " row " << i;
            sum += w[i];
        }
        // Refused cases keep their raw weights, which need not add up to 1: {9, 1} sums to 10.
        if (c.changed) {
            EXPECT_NEAR(sum, 1.0, 1e-12) << c.name << ": shares replace the weights";
        }
    }
    // Refused although there are two rows to share the height. The single window below is refused
    // as well, having no other row to trade height with.
    Strip tabbed = makeStrip({{1, 2}});
    tabbed.columns[0].tabbed = true;
    EXPECT_FALSE(tabbed.adjustHeight(0.1));
    Strip single = makeStrip({{1}});
    EXPECT_FALSE(single.adjustHeight(0.1));
}

TEST(StripModelShape, TabbedAndEqualHeights) {
    Strip s = makeStrip({{1, 2}});
    EXPECT_TRUE(s.toggleTabbed());
    EXPECT_TRUE(s.columns[0].tabbed);
    EXPECT_TRUE(s.toggleTabbed());
    EXPECT_FALSE(s.columns[0].tabbed);

    EXPECT_FALSE(s.equalizeHeights()) << "already equal";
    s.columns[0].weights = {0.7, 0.3};
    EXPECT_TRUE(s.equalizeHeights());
    EXPECT_EQ(s.columns[0].weights, (std::vector<double>{1, 1}));
    // A lone 1 for two windows. The mismatch in length is itself a reason to rewrite, and the
    // result has one weight per window again.
    s.columns[0].weights = {1};
    EXPECT_TRUE(s.equalizeHeights()) << "counts differed";
    EXPECT_EQ(s.columns[0].weights, (std::vector<double>{1, 1}));
}

TEST(StripModelShape, HeightSharesNeverDivideByUnusableWeights) {
    struct Case {
        std::vector<double> weights;
        std::vector<double> expect;
    };
    // A share is the weight divided by the sum, so {1, 3} gives 1/4 and 3/4. If a weight is not a
    // positive finite number, or the sum overflows, every row gets 1/n instead: {NaN, 1} becomes
    // two halves, with the usable 1 ignored. No weights give no shares.
    const Case cases[] = {
        {{1, 3}, {0.25, 0.75}},
        {{0, 0}, {0.5, 0.5}},
        {{-2, 2}, {0.5, 0.5}},
        {{kNaN, 1}, {0.5, 0.5}},
        {{kInf, 1}, {0.5, 0.5}},
        {{1e308, 1e308}, {0.5, 0.5}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        const auto shares = heightShares(c.weights);
        ASSERT_EQ(shares.size(), c.expect.size());
        for (std::size_t i = 0; i < shares.size(); ++i)
            EXPECT_DOUBLE_EQ(shares[i], c.expect[i]);
    }
}

} // namespace
} // namespace strip_model_tests
} // namespace varandel
