/*
 * Checks the strip layout arithmetic with numbers worked out by hand: column widths, scroll
 * positions, window frames, drop targets and the column a swipe settles on. The tests build a
 * small strip, set its focus, scroll or tabs, call a `Layout` function with a viewport and a
 * config, and compare the returned geometry or the strip the call changed. Widths come first
 * because scrolls, frames and pointer answers all build on the spans they give. Most cases share a
 * 1440-point viewport and a gap of 10, so the literal results hold for those two values together.
 * Unusable input such as NaN, infinity, an empty strip or a focus outside the strip has a defined
 * answer here too.
 */
#include "StripBuilders.h"
#include "VarandelCore/Layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace varandel {
namespace layout_tests {
namespace {

using testing_support::makeStrip;
using testing_support::PrintTo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kGap = 10;
// With the gap of 10 this leaves 1430 points, which halve into two slots of 715: a 705-point
// column and its trailing gap. Changing either constant invalidates the literal positions
// throughout the tests.
constexpr double kVW = 1440;
// Stands for no entries, both where a call takes minimum widths and where it takes height caps.
const PointsByWindow kNone;

// The gap is fixed at `kGap`, so a test that needs another gap builds its `LayoutConfig` directly.
// The tab bar height matters only to tests with a tabbed column.
LayoutConfig config(CenterMode mode, double tabBar = 26) {
    return {kGap, mode, tabBar};
}

// Three half-width columns on 1440 with gap 10: spans at 10, 725 and 1440, each 705 wide; the strip
// is 2155 wide, so the edge clamp allows scrolls 0...715; centring scrolls are x - 367.5.
Strip threeHalves(int focused = 0) {
    return makeStrip({{1}, {2}, {3}}, focused);
}

// MARK: Widths

TEST(LayoutWidths, ColumnWidthRoundsAndKeepsTheMinimum) {
    struct Case {
        double fraction, vw, gap, expect;
    };
    // The width is the fraction of the viewport less one gap, minus one more gap, then rounded and
    // bounded: (1440 - 10) * 0.5 - 10 = 705. On a 100-point viewport the same sum gives 35, which
    // the minimum lifts to 120.
    const Case cases[] = {
        {0.5, 1440, 10, 705},
        {0.5, 1001, 10, 486}, // 485.5 rounds away from zero
        {0.5, 1003, 10, 487}, // 486.5: away from zero, where rounding halves to even would give 486
        {0.05, 1440, 10, 120},
        {1.0, 1440, 10, 1420},
        {0.25, 1440, 10, 348}, // 347.5
        {0.5, 100, 10, 120},
        {kNaN, 1440, 10, 120}, // an unusable fraction falls to the minimum, never into
                               // a frame
        {kInf, 1440, 10, 120},
        {1e305, 1440, 10, 1000000}, // a nonsense fraction stays a finite width a million points wide
    };
    // Exact comparison is right here, since the result is a whole number of points after rounding.
    for (const auto& c : cases)
        EXPECT_EQ(Layout::columnWidth(c.fraction, c.vw, c.gap), c.expect) << c.fraction << " of " << c.vw;
    // Pins the constant itself, because the cases above spell the minimum out as a literal 120.
    EXPECT_EQ(Layout::minimumColumnWidth, 120);
}

// The inverse adds the gap back and divides by the viewport less one gap: (705 + 10) / (1440 - 10)
// = 0.5.
TEST(LayoutWidths, FractionInvertsColumnWidth) {
    EXPECT_DOUBLE_EQ(Layout::fractionForWidth(705, 1440, 10), 0.5);
    // A viewport equal to the gap makes the divisor zero, and the narrower one below makes it
    // negative. Both answer the full fraction instead of an infinite or negative one.
    EXPECT_EQ(Layout::fractionForWidth(705, 10, 10), 1.0);
    EXPECT_EQ(Layout::fractionForWidth(705, 5, 10), 1.0);
    for (double f : {0.2, 0.333, 0.5, 0.667, 0.9}) {
        // The round trip starts from the unrounded width. Rounding may move a width by up to half
        // a point, about 0.00035 as a fraction of 1430, far more than the tolerance of 1e-12.
        const double unrounded = (kVW - kGap) * f - kGap;
        EXPECT_NEAR(Layout::fractionForWidth(unrounded, kVW, kGap), f, 1e-12) << f;
    }
}

TEST(LayoutWidths, HalvesFillTheViewportExactly) {
    const Strip s = makeStrip({{1}, {2}});
    const auto spans = Layout::spans(s, kVW, kGap, kNone);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0], (Span{10, 705}));
    EXPECT_EQ(spans[1], (Span{725, 705}));
    // The total counts the gaps at both ends: 10 + 705 + 10 + 705 + 10 = 1440. The last column
    // therefore ends at 1430, one gap short of the viewport's edge.
    EXPECT_EQ(Layout::totalWidth(spans, kGap), kVW);
    EXPECT_EQ(spans[1].maxX(), 1430);
    EXPECT_EQ(spans[1].midX(), 1077.5);
}

TEST(LayoutWidths, MinimumWidthsWidenColumns) {
    Strip s = makeStrip({{1, 2}, {3}, {4}});
    // Windows 1 and 2 share the first column, so their minimums compete for one width. Window 99
    // is in no column, and its huge minimum must not affect the spans.
    const PointsByWindow minWidths{{2, 800}, {1, 300}, {3, 100}, {4, kNaN}, {99, 5000}};
    const auto spans = Layout::spans(s, kVW, kGap, minWidths);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0], (Span{10, 800})) << "the widest minimum of the column wins";
    // Later columns move along with a widened one: 10 + 800 + 10 = 820, and then 820 + 705 + 10 =
    // 1535.
    EXPECT_EQ(spans[1], (Span{820, 705})) << "a smaller minimum does not narrow";
    EXPECT_EQ(spans[2], (Span{1535, 705})) << "an unusable minimum is ignored";
}

TEST(LayoutWidths, ClampToMinimumWidthsRaisesFractionsOnly) {
    struct Case {
        const char* name;
        double width;
        double need;
        double vw;
        bool changed;
        double expect;
    };
    // A need is turned into a fraction as in `fractionForWidth`: 1000 points give (1000 + 10) /
    // 1430, while 2000 would give more than 1 and is capped. A need of 705.5 is half a point over
    // the present 705 and counts as met. With a viewport as narrow as the gap, even a need of 50
    // gives the full fraction.
    const Case cases[] = {
        {"Raised", 0.5, 1000, kVW, true, 1010.0 / 1430},  {"CappedAtFull", 0.5, 2000, kVW, true, 1.0},
        {"AlreadyWideEnough", 0.5, 700, kVW, false, 0.5}, {"WithinSlack", 0.5, 705.5, kVW, false, 0.5},
        {"ZeroNeedSkipped", 0.5, 0, kVW, false, 0.5},     {"NegativeNeedSkipped", 0.5, -50, kVW, false, 0.5},
        {"NaNNeedSkipped", 0.5, kNaN, kVW, false, 0.5},   {"NoRoomMeansFull", 0.5, 50, 10, true, 1.0},
    };
    for (const auto& c : cases) {
        Strip s = makeStrip({{1}, {2}}, 0, std::nullopt, c.width);
        // Differs from every width in the cases, so a write to the saved width would show.
        s.columns[0].savedWidth = 0.25;
        EXPECT_EQ(Layout::clampToMinimumWidths(s, c.vw, kGap, {{1, c.need}}), c.changed) << c.name;
        EXPECT_DOUBLE_EQ(s.columns[0].width, c.expect) << c.name;
        EXPECT_EQ(s.columns[0].savedWidth, 0.25) << c.name << ": saved width untouched";
        EXPECT_EQ(s.columns[1].width, c.width) << c.name << ": columns without entries untouched";
    }
}

// MARK: Scrolling

struct ScrollCase {
    // One call of `ensureVisible`: the strip's state before it and the scroll expected after it.
    const char* name;
    CenterMode mode;
    int columns;
    // May lie outside the strip, as in the case with focus 5 among three columns. The scroll then
    // goes to 0, even in the mode that otherwise centres.
    int focused;
    // Index of the column focused before. With `onOverflow`, an off-screen focus is aligned to an
    // edge if both columns fit together, and centred if they don't. Columns 1 and 2 take 1420
    // points plus two gaps, exactly 1440, so they fit; columns 0 and 2 do not. An index outside
    // the strip counts as no previous column.
    std::optional<int> previous;
    double scroll;
    double expect;
};

class LayoutEnsureVisible : public testing::TestWithParam<ScrollCase> {};

TEST_P(LayoutEnsureVisible, BringsTheFocusedColumnIntoView) {
    const auto& c = GetParam();
    Strip s;
    // Builds equal half-width columns of one window each, with ids starting at 1, so column i
    // holds window i + 1.
    for (int i = 0; i < c.columns; ++i)
        s.columns.emplace_back(std::vector<WindowID>{WindowID(i + 1)}, 0.5);
    s.focused = c.focused;
    s.previous = c.previous;
    s.scroll = c.scroll;
    // Edge alignment keeps one gap beside the column. Column 2 spans 1440 to 2145, so
    // right-aligning it scrolls to 2145 + 10 - 1440 = 715, and left-aligning column 1 scrolls to
    // 725 - 10 = 715. Centring column 3 of four would need 1787.5, which `onOverflow` clamps to
    // 1430, while `always` lets a centring scroll pass the strip's ends.
    Layout::ensureVisible(s, kVW, config(c.mode), kNone);
    EXPECT_DOUBLE_EQ(s.scroll, c.expect);
}

// Four half columns: spans at 10, 725, 1440, 2155; total 2870, edge clamp 0...1430.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutEnsureVisible,
    testing::Values(
        ScrollCase{"NeverVisibleStays", CenterMode::never, 3, 0, std::nullopt, 0, 0},
        ScrollCase{"NeverWithinSlackStays", CenterMode::never, 3, 1, std::nullopt, 0.4, 0.4},
        ScrollCase{"NeverRightAligns", CenterMode::never, 3, 2, std::nullopt, 0, 715},
        ScrollCase{"NeverLeftAligns", CenterMode::never, 3, 0, std::nullopt, 715, 0},
        ScrollCase{"NeverLeftAlignsMiddle", CenterMode::never, 4, 1, std::nullopt, 1430, 715},
        ScrollCase{"NeverClampsOddScroll", CenterMode::never, 3, 1, std::nullopt, -300, 0},
        ScrollCase{"OverflowVisibleStays", CenterMode::onOverflow, 4, 1, 0, 100, 100},
        ScrollCase{"OverflowPairFitsRightAligns", CenterMode::onOverflow, 4, 2, 1, 0, 715},
        ScrollCase{"OverflowPairFitsLeftAligns", CenterMode::onOverflow, 4, 1, 2, 1430, 715},
        ScrollCase{"OverflowPairTooWideCentres", CenterMode::onOverflow, 4, 2, 0, 0, 1072.5},
        ScrollCase{"OverflowNoPreviousCentres", CenterMode::onOverflow, 4, 2, std::nullopt, 0, 1072.5},
        ScrollCase{"OverflowStalePreviousCentres", CenterMode::onOverflow, 4, 2, 8, 0, 1072.5},
        ScrollCase{"OverflowCentreClampedAtEnd", CenterMode::onOverflow, 4, 3, std::nullopt, 0, 1430},
        ScrollCase{"AlwaysCentresUnclamped", CenterMode::always, 3, 0, std::nullopt, 200, -357.5},
        ScrollCase{"AlwaysCentresLast", CenterMode::always, 3, 2, std::nullopt, 0, 1072.5},
        ScrollCase{"NarrowStripNever", CenterMode::never, 1, 0, std::nullopt, 300, 0},
        ScrollCase{"NarrowStripOverflow", CenterMode::onOverflow, 1, 0, std::nullopt, -40, 0},
        ScrollCase{"NarrowStripAlways", CenterMode::always, 1, 0, std::nullopt, 0, -357.5},
        ScrollCase{"NoFocusedColumn", CenterMode::always, 3, 5, std::nullopt, 300, 0},
        ScrollCase{"NaNScrollTreatedAsZero", CenterMode::never, 3, 0, std::nullopt, kNaN, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutEnsureVisibleWide, ColumnWiderThanViewportLeftAligns) {
    Strip s = makeStrip({{1}, {2}}, 1);
    // Window 2's minimum makes its column 2000 points wide, so it cannot fit at any scroll. The
    // column starts at 725, and its left edge is shown with the gap before it: 725 - 10 = 715.
    Layout::ensureVisible(s, kVW, config(CenterMode::never), {{2, 2000}});
    EXPECT_EQ(s.scroll, 715) << "left gap edge of the wide column at the viewport's edge";
}

TEST(LayoutScrollClamps, ClampScrollAndCenterFocusedPerMode) {
    struct Case {
        const char* name;
        CenterMode mode;
        double scroll;
        double clamped;
    };
    // In the edge modes the range is 0 to 715, from the strip's width less the viewport's. With
    // `always` it runs from the first column's centring scroll to the last one's, -357.5 to
    // 1072.5. A scroll inside the range is kept as it is and not moved to a centre.
    const Case cases[] = {
        {"EdgeBelow", CenterMode::never, -50, 0},          {"EdgeAbove", CenterMode::onOverflow, 5000, 715},
        {"EdgeInside", CenterMode::never, 300, 300},       {"CentreBelow", CenterMode::always, -1000, -357.5},
        {"CentreAbove", CenterMode::always, 5000, 1072.5}, {"CentreInside", CenterMode::always, 10, 10},
    };
    for (const auto& c : cases) {
        Strip s = threeHalves();
        s.scroll = c.scroll;
        Layout::clampScroll(s, kVW, config(c.mode), kNone);
        EXPECT_EQ(s.scroll, c.clamped) << c.name;
    }

    struct Centre {
        CenterMode mode;
        int focused;
        double expect;
    };
    // Centring gives 357.5 for column 1, -357.5 for column 0 and 1072.5 for column 2. The edge
    // modes then clamp the last two to 0 and 715, and `always` keeps them unclamped.
    for (const auto& c : {Centre{CenterMode::never, 1, 357.5}, Centre{CenterMode::onOverflow, 0, 0},
                          Centre{CenterMode::never, 2, 715}, Centre{CenterMode::always, 0, -357.5}}) {
        Strip s = threeHalves(c.focused);
        // A start that no case expects, so a call that did nothing would fail.
        s.scroll = 123;
        Layout::centerFocused(s, kVW, config(c.mode), kNone);
        EXPECT_EQ(s.scroll, c.expect) << c.focused;
    }
    Strip unfocused = threeHalves(7);
    unfocused.scroll = 123;
    Layout::centerFocused(unfocused, kVW, config(CenterMode::always), kNone);
    EXPECT_EQ(unfocused.scroll, 123) << "no focused column: left as it was";
}

TEST(LayoutEmptyStrip, EveryFunctionHasItsEmptyAnswer) {
    Strip s;
    s.scroll = 250;
    // With no columns the two end gaps collapse into one, so the total is one gap and not two.
    EXPECT_EQ(Layout::totalWidth(Layout::spans(s, kVW, kGap, kNone), kGap), kGap);
    EXPECT_TRUE(Layout::spans(s, kVW, kGap, kNone).empty());
    EXPECT_TRUE(Layout::placements(s, {0, 0, kVW, 900}, config(CenterMode::never), kNone, kNone).empty());
    // `centerFocused` leaves the scroll alone when there is no column to centre, unlike
    // `clampScroll` and `ensureVisible` below, which reset it to 0.
    Layout::centerFocused(s, kVW, config(CenterMode::always), kNone);
    EXPECT_EQ(s.scroll, 250);
    EXPECT_EQ(Layout::snapScroll(s, 400, kVW, config(CenterMode::never), kNone), 0);
    EXPECT_EQ(Layout::columnAtViewportX(10, s, kVW, config(CenterMode::never), kNone), std::nullopt);
    EXPECT_EQ(Layout::dropTarget({10, 10}, 1, s, {0, 0, kVW, 900}, config(CenterMode::never), kNone, true),
              std::nullopt);
    EXPECT_EQ(Layout::settledColumn(s, kVW, config(CenterMode::never), kNone), std::nullopt);
    for (CenterMode mode : kAllCenterModes) {
        Strip e;
        e.scroll = 250;
        Layout::clampScroll(e, kVW, config(mode), kNone);
        EXPECT_EQ(e.scroll, 0);
        // Set again because `clampScroll` has just brought it to 0, which would hide an
        // `ensureVisible` that did nothing.
        e.scroll = 250;
        Layout::ensureVisible(e, kVW, config(mode), kNone);
        EXPECT_EQ(e.scroll, 0);
    }
}

// MARK: Placements

struct HeightCase {
    // One column's row weights and the frames they must give. `ys` and `heights` run parallel to
    // `weights`, one entry a window from the top down.
    const char* name;
    std::vector<double> weights;
    double viewportHeight;
    std::vector<double> ys;
    std::vector<double> heights;
    double gap = kGap;
    // The column's frame x and width: a half-width column at gap 10 on 1440 is 705 wide at 10.
    double x = 10;
    double width = 705;
};

class LayoutPlacementsRows : public testing::TestWithParam<HeightCase> {};

// Rows share the viewport height less both end gaps and the gaps between rows, in proportion to
// weight. For weights 1, 1, 2 on 1000 points, 980 - 20 = 960 splits into 240, 240 and 480. Rows
// before the last are rounded, and the last takes what is left: 961 points in three equal shares
// give 320, 320 and 321.
TEST_P(LayoutPlacementsRows, SplitsTheColumnByWeight) {
    const auto& c = GetParam();
    Strip s;
    std::vector<WindowID> ids;
    for (std::size_t i = 0; i < c.weights.size(); ++i)
        ids.push_back(WindowID(i + 1));
    s.columns.emplace_back(ids, 0.5, false, c.weights);
    const Rect viewport{0, 0, kVW, c.viewportHeight};
    const LayoutConfig layout{c.gap, CenterMode::never, 26};
    const auto placed = Layout::placements(s, viewport, layout, kNone, kNone);
    // Must stop the test on a mismatch, since the loop indexes the expected lists by `k` and
    // `back()` below needs a placement to exist.
    ASSERT_EQ(placed.size(), c.ys.size());
    for (std::size_t k = 0; k < placed.size(); ++k) {
        EXPECT_EQ(placed[k].id, ids[k]);
        // Guards the NaN, infinite and overflowing weights, where a plain product or sum would
        // leak into the frame.
        EXPECT_TRUE(placed[k].frame.isFinite()) << k;
        EXPECT_EQ(placed[k].frame, Rect(c.x, c.ys[k], c.width, c.heights[k])) << "row " << k;
        EXPECT_FALSE(placed[k].hiddenTab);
        EXPECT_EQ(placed[k].column, 0);
    }
    // Holds even where rounding has used up the room: with the huge weight the last row starts at
    // 990 with height 0, still ending one gap above 1000.
    const auto& lastFrame = placed.back().frame;
    EXPECT_EQ(lastFrame.maxY(), c.viewportHeight - c.gap) << "the last row ends one gap above the bottom";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutPlacementsRows,
    testing::Values(HeightCase{"Equal", {1, 1, 1}, 1000, {10, 340, 670}, {320, 320, 320}},
                    HeightCase{"Weighted", {1, 1, 2}, 1000, {10, 260, 510}, {240, 240, 480}},
                    HeightCase{"LastTakesRemainder", {1, 1, 1}, 1001, {10, 340, 670}, {320, 320, 321}},
                    HeightCase{"Single", {1}, 1000, {10}, {980}},
                    // Gap 7.5 on 1440 x 923: H = 908, avail = 885.5, and 3 * 885.5 / 11 is exactly
                    // 241.5, which rounds away from zero to 242; the last row takes 915.5 - 756.
                    // The column is round(716.25 - 7.5) = 709 wide at round(7.5) = 8.
                    HeightCase{"HalfRowsRoundAwayFromZero",
                               {3, 3, 3, 2},
                               923,
                               {7.5, 257, 506.5, 756},
                               {242, 242, 242, 159.5},
                               7.5,
                               8,
                               709},
                    // Unusable weights are equal shares: 970 / 2 each.
                    HeightCase{"ZeroWeights", {0, 0}, 1000, {10, 505}, {485, 485}},
                    HeightCase{"NegativeWeight", {-1, 3}, 1000, {10, 505}, {485, 485}},
                    HeightCase{"NaNWeight", {kNaN, 1}, 1000, {10, 505}, {485, 485}},
                    HeightCase{"InfiniteWeight", {kInf, 1}, 1000, {10, 505}, {485, 485}},
                    HeightCase{"OverflowingSum", {1e308, 1e308}, 1000, {10, 505}, {485, 485}},
                    // 1e308 * 970 overflows; the share 1e308 / (1e308 + 1) is 1, so all 970 points.
                    HeightCase{"HugeWeight", {1e308, 1}, 1000, {10, 990}, {970, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutPlacements, TabbedColumnsShareOneFrameBelowTheBar) {
    Strip s = makeStrip({{1}, {2, 3, 4}});
    s.columns[1].tabbed = true;
    s.columns[1].active = 1;
    const Rect viewport{100, 25, kVW, 1000};
    // The cap of 50 on window 3 has no effect, because its column holds three windows. Only a
    // window alone in its column is capped.
    const auto placed = Layout::placements(s, viewport, config(CenterMode::never, 26), kNone, {{3, 50}});
    ASSERT_EQ(placed.size(), 4u);
    for (int k = 1; k <= 3; ++k) {
        // The frame starts below the viewport's top by a gap and the tab bar, 10 + 26 = 36, and
        // its height is 1000 - 36 - 10 = 954. The x adds the viewport's own offset to the column's
        // place in the strip. Hidden tabs get the same frame as the shown one.
        EXPECT_EQ(placed[k].frame, Rect(100 + 725, 25 + 36, 705, 954)) << k;
        EXPECT_EQ(placed[k].column, 1);
        EXPECT_EQ(placed[k].hiddenTab, k != 2) << "only the active tab shows";
    }
    // A column that is not tabbed reserves no room for a bar: it starts one gap down, at 35, and
    // is 980 high.
    EXPECT_EQ(placed[0].frame, Rect(110, 35, 705, 980));
}

TEST(LayoutPlacements, ScrollShiftsAndRoundsX) {
    struct Case {
        double minX, scroll, expectX;
    };
    // The x is rounded once, after viewport offset, column start and scroll are summed, with
    // halves going away from zero: 10 - 10.5 = -0.5 gives -1, and 10 - 9.5 = 0.5 gives 1. Rounding
    // the scroll first would turn the latter into 0. A NaN scroll counts as 0.
    for (const auto& c :
         {Case{0, 10.5, -1}, Case{50, 100.4, -40}, Case{0, -0.5, 11}, Case{0, 9.5, 1}, Case{0, kNaN, 10}}) {
        Strip s = makeStrip({{1}});
        s.scroll = c.scroll;
        const auto placed =
            Layout::placements(s, {c.minX, 0, kVW, 900}, config(CenterMode::never), kNone, kNone);
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].frame.x(), c.expectX) << c.minX << " " << c.scroll;
    }
}

TEST(LayoutPlacements, HeightCapsApplyOnlyToAWindowAloneInItsColumn) {
    Strip s = makeStrip({{1}, {2}, {3, 4}});
    const PointsByWindow heights{{1, 500}, {2, 2000}, {3, 100}, {4, 100}};
    const auto placed = Layout::placements(s, {0, 0, kVW, 1000}, config(CenterMode::never), kNone, heights);
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0].frame.height(), 500);
    EXPECT_EQ(placed[1].frame.height(), 980) << "a cap above the laid-out height changes nothing";
    // The caps of 100 on windows 3 and 4 are ignored, so the two share 980 - 10 = 970 points
    // equally.
    EXPECT_EQ(placed[2].frame.height(), 485);
    EXPECT_EQ(placed[3].frame.height(), 485);

    const auto uncapped =
        Layout::placements(s, {0, 0, kVW, 1000}, config(CenterMode::never), kNone, {{1, kNaN}, {2, kInf}});
    EXPECT_EQ(uncapped[0].frame.height(), 980) << "an unusable cap is ignored";
    EXPECT_EQ(uncapped[1].frame.height(), 980);
}

TEST(LayoutPlacements, HugeFractionsStillGiveFiniteFrames) {
    // Three columns at 1e305: unbounded, each would be 1.43e308 points and the third would start
    // past the largest double. Bounded at a million points they start at 10, 1000020 and 2000030.
    Strip s = makeStrip({{1}, {2}, {3}}, 0, std::nullopt, 1e305);
    const auto placed = Layout::placements(s, {0, 0, kVW, 1000}, config(CenterMode::never), kNone, kNone);
    ASSERT_EQ(placed.size(), 3u);
    // All three frames come back although the last two start far right of the 1440-point viewport.
    // Placing does not drop columns that are out of view.
    EXPECT_EQ(placed[0].frame, Rect(10, 10, 1000000, 980));
    EXPECT_EQ(placed[1].frame, Rect(1000020, 10, 1000000, 980));
    EXPECT_EQ(placed[2].frame, Rect(2000030, 10, 1000000, 980));
}

TEST(LayoutPlacements, OrderAndColumnsFollowTheStrip) {
    Strip s = makeStrip({{5, 6}, {7}, {8, 9}});
    const auto placed = Layout::placements(s, {0, 0, kVW, 900}, config(CenterMode::never), {{7, 900}}, kNone);
    std::vector<WindowID> ids;
    std::vector<int> columns;
    for (const auto& p : placed) {
        ids.push_back(p.id);
        columns.push_back(p.column);
    }
    // Placements run column by column and from top to bottom within a column, the same order as
    // `windows()`. Each carries its column's index, so an index repeats for stacked windows.
    EXPECT_EQ(ids, s.windows());
    EXPECT_EQ(columns, (std::vector<int>{0, 0, 1, 2, 2}));
    EXPECT_EQ(placed[2].frame.width(), 900);
    // The minimum width of window 7 reaches the frames too, pushing the third column to 1635.
    EXPECT_EQ(placed[3].frame.x(), 10 + 705 + 10 + 900 + 10);
}

// MARK: Pointer queries

TEST(LayoutColumnAtX, FirstColumnWhoseTrailingGapIsRightOfThePoint) {
    struct Case {
        double x, scroll;
        int expect;
    };
    // The scroll is added to x before the search, so x 10 at scroll 715 is strip x 725. Column 0
    // ends at 715 and its trailing gap at 725, which already belongs to column 1. Points before
    // the strip answer the first column, and points past its end the last.
    for (const auto& c : {Case{0, 0, 0}, Case{724.9, 0, 0}, Case{725, 0, 1}, Case{1439, 0, 1},
                          Case{5000, 0, 2}, Case{-300, 0, 0}, Case{10, 715, 1}, Case{1440, 715, 2}}) {
        Strip s = threeHalves();
        s.scroll = c.scroll;
        EXPECT_EQ(Layout::columnAtViewportX(c.x, s, kVW, config(CenterMode::never), kNone), c.expect)
            << c.x << " at scroll " << c.scroll;
    }
}

// A pointer position in screen coordinates, the window being dragged and the target expected for
// it.
struct DropCase {
    const char* name;
    double x;
    double y;
    WindowID dragging;
    // Without stacking, a column's halves mean a new column before or after it. With stacking, the
    // middle half of the column joins its stack, and only the outer quarters make new columns.
    bool stacking;
    // Empty when the drop would leave the strip as it is, or when the dragged window is not in the
    // strip. New column indexes count the strip with the dragged window still in it, so dragging
    // window 1 past four columns gives 4.
    std::optional<DropTarget> expect;
};

class LayoutDropTarget : public testing::TestWithParam<DropCase> {};

// Columns: [1] at 10, [4, 5, 6] at 725 (rows mid at 170, 500, 830), [7, 8] tabbed at 1440, [9] at 2155.
// The viewport starts at x = 100 and the strip is scrolled by 100, so screen x equals strip x.
TEST_P(LayoutDropTarget, PicksColumnOrStackRow) {
    // The stack row is the number of rows, leaving out the dragged window, whose midpoint lies
    // strictly above the pointer. At y 600 the midpoints 170 and 500 are above, giving row 2; at y
    // 500 only 170 is, giving row 1. Window 5 dragged to y 600 has just window 4 above it, which
    // is its own row, so nothing changes.
    const auto& c = GetParam();
    Strip s = makeStrip({{1}, {4, 5, 6}, {7, 8}, {9}});
    // A tabbed column has no rows to choose between, so a drop at any height becomes the last tab.
    // Dragging window 7 within its own column gives index 1, because the window itself is not
    // counted among the tabs.
    s.columns[2].tabbed = true;
    s.columns[2].active = 1;
    s.scroll = 100;
    const Rect viewport{100, 0, kVW, 1000};
    EXPECT_EQ(
        Layout::dropTarget({c.x, c.y}, c.dragging, s, viewport, config(CenterMode::never), kNone, c.stacking),
        c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutDropTarget,
    testing::Values(DropCase{"LeftOfFirstColumn", 5, 500, 9, false, DropNewColumn{0}},
                    DropCase{"QuarterMakesColumnBefore", 725 + 176.25, 500, 9, false, DropNewColumn{1}},
                    DropCase{"JustUnderHalfBefore", 725 + 352.4, 500, 9, false, DropNewColumn{1}},
                    DropCase{"HalfMakesColumnAfter", 725 + 352.5, 500, 9, false, DropNewColumn{2}},
                    DropCase{"UnderQuarterWithStacking", 725 + 100, 500, 9, true, DropNewColumn{1}},
                    DropCase{"QuarterStacks", 725 + 176.25, 600, 9, true, DropStack{1, 2}},
                    DropCase{"ThreeQuartersStacks", 725 + 528.75, 100, 1, true, DropStack{1, 0}},
                    DropCase{"PastThreeQuartersAfter", 725 + 530, 100, 9, true, DropNewColumn{2}},
                    DropCase{"StackBelowEveryRow", 725 + 352.5, 900, 1, true, DropStack{1, 3}},
                    DropCase{"MidpointItselfIsNotAbove", 725 + 352.5, 500, 1, true, DropStack{1, 1}},
                    DropCase{"OwnRowIsNoOp", 725 + 352.5, 600, 5, true, std::nullopt},
                    DropCase{"OwnColumnSkipsItself", 725 + 352.5, 900, 5, true, DropStack{1, 2}},
                    DropCase{"InGapBeforeColumn", 721, 500, 9, true, DropNewColumn{1}},
                    DropCase{"InGapAfterColumn", 719, 500, 9, true, DropNewColumn{1}},
                    DropCase{"TabbedJoinsAsLastTab", 1440 + 352.5, 50, 1, true, DropStack{2, 2}},
                    DropCase{"TabbedOwnWindowCounted", 1440 + 352.5, 50, 7, true, DropStack{2, 1}},
                    DropCase{"PastLastColumn", 4000, 500, 1, true, DropNewColumn{4}},
                    DropCase{"OwnPlaceIsNoOp", 10 + 100, 500, 1, false, std::nullopt},
                    DropCase{"NextToOwnPlaceIsNoOp", 10 + 600, 500, 1, false, std::nullopt},
                    DropCase{"UnknownWindow", 725 + 352.5, 500, 77, true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A stack row is chosen against the same frames `placements` gives. Column 0 holds [1, 2, 3, 4]
// weighted [3, 3, 3, 2] on 1440 x 923 at gap 7.5: rows at y 7.5, 257, 506.5 and 756, 242 high but
// the last, so their midpoints are 128.5, 378, 627.5 and 835.75. Window 5 is dragged from column 1.
TEST(LayoutDropTargetRows, StackRowsUseThePlacedFrames) {
    struct Case {
        double y;
        int row;
    };
    // The heights matter at the boundaries. With unrounded rows of 241.5 the second midpoint would
    // be 377.25, and y 378 would fall below it into row 2. The placed frame puts the midpoint at
    // exactly 378, which is not above the pointer, so the row is 1.
    Strip s;
    s.columns.emplace_back(std::vector<WindowID>{1, 2, 3, 4}, 0.5, false, std::vector<double>{3, 3, 3, 2});
    s.columns.emplace_back(std::vector<WindowID>{5}, 0.5);
    const LayoutConfig layout{7.5, CenterMode::never, 26};
    const Rect viewport{0, 0, 1440, 923};
    // Column 0 spans 7.5...716.5 (709 wide); x 362 is half way across.
    for (const auto& c : {Case{128, 0}, Case{129, 1}, Case{377, 1}, Case{378, 1}, Case{379, 2},
                          Case{627.5, 2}, Case{628, 3}, Case{836, 4}}) {
        // Wrapped in the optional variant that `dropTarget` returns, so an empty answer fails the
        // comparison too.
        const std::optional<DropTarget> expected = DropStack{0, c.row};
        EXPECT_EQ(Layout::dropTarget({362, c.y}, 5, s, viewport, layout, kNone, true), expected)
            << "y " << c.y;
    }
}

// MARK: Swipes

TEST(LayoutSnapScroll, NearestCandidateFirstListedOnTies) {
    // Quarter columns (348 wide) at 10, 368, 726, 1084, 1442; the strip is 1800 wide, clamp 0...360.
    // Left/right alignments in order: 0, -1072, 358, -714, 716, -356, 1074, 2, 1432, 360.
    const Strip quarters = makeStrip({{1}, {2}, {3}, {4}, {5}}, 0, std::nullopt, 0.25);
    struct Case {
        const char* name;
        double projected;
        double expect;
    };
    // Candidates are edge alignments here, and the answer stays within the clamp even where the
    // nearest alignment lies outside it.
    const Case edgeCases[] = {
        {"TieGoesToFirstListed", 180, 358}, // 358 and 2 are both 178 away; 358 is listed first
        {"Nearest", 300, 358},
        {"NearRight", 5, 2},
        {"ClampedHigh", 5000, 360},
        {"ClampedLow", -2000, 0},
    };
    for (const auto& c : edgeCases)
        EXPECT_EQ(Layout::snapScroll(quarters, c.projected, kVW, config(CenterMode::onOverflow), kNone),
                  c.expect)
            << c.name;

    // Centring scrolls of the half columns: -357.5, 357.5, 1072.5.
    const Case centreCases[] = {
        {"CentreTie", 0, -357.5},
        {"CentreNearest", 800, 1072.5},
        {"CentreFarRight", 9000, 1072.5},
    };
    // With `always` the candidates are centring scrolls. A projection of 0 is 357.5 from both
    // -357.5 and 357.5, so the first column's wins, and 800 is 272.5 from 1072.5 but 442.5 from
    // 357.5.
    for (const auto& c : centreCases)
        EXPECT_EQ(Layout::snapScroll(threeHalves(), c.projected, kVW, config(CenterMode::always), kNone),
                  c.expect)
            << c.name;
}

// A focused column that is fully in view keeps the settle. Otherwise the column showing the most
// points wins, and columns within half a point of each other are decided by distance to the
// viewport's centre.
TEST(LayoutSettledColumn, FocusedWhenVisibleElseMostVisible) {
    // A 1000-point column at 10 and a 300-point column at 1020 on a 700-point viewport.
    Strip s = makeStrip({{1}, {2}}, 0);
    const PointsByWindow minWidths{{1, 1000}, {2, 300}};
    // Small enough for the minimum of 300 to set the width. At a fraction of 0.5 the column would
    // be (700 - 10) * 0.5 - 10 = 335 wide, and the visible amounts below would no longer hold.
    s.columns[1].width = 0.1;
    struct Case {
        const char* name;
        int focused;
        double scroll;
        int expect;
    };
    // At scroll 709.6 the viewport's centre is 1059.6, much nearer the second column's middle at
    // 1170 than the first's at 510. At scroll 619.6 the second column lacks 0.4 of a point on the
    // right and still counts as fully visible, so its focus beats the first column's 390.4 visible
    // points.
    const Case cases[] = {
        {"NearlyEqualNearerCentreWins", 0, 709.6, 1}, // 300.4 visible against 300: counted equal
        {"ClearlyMoreVisibleWins", 0, 709.4, 0},      // 300.6 against 300
        {"FocusedFullyVisible", 1, 709.6, 1},
        {"FocusedWithinSlack", 1, 619.6, 1},
        {"MostlyFirst", 1, 100, 0},
        {"FocusOutside", 5, 900, 1},
    };
    for (const auto& c : cases) {
        s.focused = c.focused;
        s.scroll = c.scroll;
        EXPECT_EQ(Layout::settledColumn(s, 700, config(CenterMode::never), minWidths), c.expect) << c.name;
    }

    // The focused third column starts at 1440, just out of view, so focus decides nothing. The
    // first two are fully visible with middles at 362.5 and 1077.5, both 357.5 from the centre at
    // 720. Scrolling by 10 moves the centre to 730, and the second becomes nearer.
    Strip halves = threeHalves(2);
    halves.scroll = 0;
    EXPECT_EQ(Layout::settledColumn(halves, kVW, config(CenterMode::never), kNone), 0)
        << "equal and equally far from the centre: the first stays";
    halves.scroll = 10;
    EXPECT_EQ(Layout::settledColumn(halves, kVW, config(CenterMode::never), kNone), 1)
        << "equal, the second nearer the centre";
    Strip one = makeStrip({{1}}, 0);
    // Far past the strip's end, where no column shows at all. A strip with a column still gets an
    // answer; the empty result is for an empty strip.
    one.scroll = 5000;
    EXPECT_EQ(Layout::settledColumn(one, kVW, config(CenterMode::never), kNone), 0);
}

} // namespace
} // namespace layout_tests
} // namespace varandel
