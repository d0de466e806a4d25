/*
 * Works through, in fixed rectangles, where a window goes when it is tucked away so that a single
 * point stays on the main display. Park picks the spot from an ordered row of candidates, resolve
 * decides whether a frame needs parking at all, and fit pulls a frame inside given bounds. The
 * expected positions follow from the 1440 by 900 display: 1440 - 1 = 1439 on the right, 1 - width
 * on the left and 900 - 1 = 899 at the bottom.
 */
#include "StripBuilders.h"
#include "VarandelCore/Parking.h"

#include <gtest/gtest.h>

#include <vector>

namespace varandel {
namespace parking_tests {
namespace {

using testing_support::PrintTo;

const Rect kMain{0, 0, 1440, 900};
// Starts where the main display ends, so a window parked at x = 1439 would lie over it. At 1080
// high it also reaches below y = 899 and blocks the bottom spot, which is why the bottom cases use
// neighbours 880 high.
const Rect kRightDisplay{1440, 0, 1920, 1080};
const Rect kLeftDisplay{-1920, 0, 1920, 1080};

struct ParkCase {
    // Becomes part of the test's name, so GoogleTest needs it unique within the suite and made of
    // letters and digits.
    const char* name;
    Rect frame;
    Parking::Side side;
    std::vector<Rect> others;
    Rect expected;
};

class ParkingPark : public testing::TestWithParam<ParkCase> {};

TEST_P(ParkingPark, TakesFirstCandidateClearOfOtherDisplays) {
    const auto& c = GetParam();
    const Rect parked = Parking::park(c.frame, c.side, kMain, c.others);
    EXPECT_EQ(parked, c.expected);
    EXPECT_EQ(parked.size, c.frame.size) << "parking keeps the size";
}

// The order under test is chosen side, other side, chosen side at the bottom, other side at the
// bottom. In the touching case the parked window ends at 1439 + 800 = 2239, exactly where the
// neighbour begins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParkingPark,
    testing::Values(
        ParkCase{"RightAlone", {100, 50, 800, 600}, Parking::Side::right, {}, {1439, 50, 800, 600}},
        ParkCase{"LeftAlone", {100, 50, 800, 600}, Parking::Side::left, {}, {-799, 50, 800, 600}},
        // The right edge at the window's own y would sit on the display to the right.
        ParkCase{"RightBlockedGoesLeft",
                 {100, 50, 800, 600},
                 Parking::Side::right,
                 {kRightDisplay},
                 {-799, 50, 800, 600}},
        ParkCase{"LeftBlockedGoesRight",
                 {100, 50, 800, 600},
                 Parking::Side::left,
                 {kLeftDisplay},
                 {1439, 50, 800, 600}},
        // Both sides taken at the window's height: the bottom edge, chosen side first.
        ParkCase{"BothSidesBlockedGoesBottom",
                 {100, 50, 800, 600},
                 Parking::Side::right,
                 {Rect{1440, 0, 1920, 880}, Rect{-1920, 0, 1920, 880}},
                 {1439, 899, 800, 600}},
        ParkCase{"BottomChosenSideBlockedTakesOtherBottom",
                 {100, 50, 800, 600},
                 Parking::Side::right,
                 {Rect{1440, 0, 1920, 880}, Rect{-1920, 0, 1920, 880}, Rect{1500, 1000, 10, 10}},
                 {-799, 899, 800, 600}},
        // Every candidate overlaps something: the chosen side at the bottom anyway.
        ParkCase{"EverythingBlockedFallsBackToChosenBottom",
                 {100, 50, 800, 600},
                 Parking::Side::left,
                 {kRightDisplay, kLeftDisplay, Rect{-2000, 880, 5000, 2000}},
                 {-799, 899, 800, 600}},
        // Touching a display edge shares no area, so it does not block.
        ParkCase{"TouchingEdgeIsNotOverlap",
                 {100, 50, 800, 600},
                 Parking::Side::right,
                 {Rect{2239, 0, 100, 900}},
                 {1439, 50, 800, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResolveCase {
    const char* name;
    Rect frame;
    std::vector<Rect> others;
    Rect expected;
};

class ParkingResolve : public testing::TestWithParam<ResolveCase> {};

TEST_P(ParkingResolve, ParksOnlySliversAndFramesOnNeighbours) {
    const auto& c = GetParam();
    EXPECT_EQ(Parking::resolve(c.frame, kMain, c.others), c.expected);
}

// A frame is parked if at most one point of its width is on the main display, or if it sticks out
// onto a neighbour. At x = -698 a 700 wide frame shows two points and stays; at -699 it shows one
// and is a sliver.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParkingResolve,
    testing::Values(
        ResolveCase{"InsideUnchanged", {10, 40, 700, 800}, {kRightDisplay}, {10, 40, 700, 800}},
        ResolveCase{"StickingOutNoNeighbourUnchanged", {1000, 40, 700, 800}, {}, {1000, 40, 700, 800}},
        ResolveCase{
            "StickingOutOntoNeighbourParked", {1000, 40, 700, 800}, {kRightDisplay}, {-699, 40, 700, 800}},
        ResolveCase{
            "StickingOutLeftOntoNeighbourParked", {-300, 40, 700, 800}, {kLeftDisplay}, {1439, 40, 700, 800}},
        ResolveCase{"RightSliverParkedInPlace", {1439, 40, 700, 800}, {}, {1439, 40, 700, 800}},
        ResolveCase{"RightSliverMovesWhenNeighbourAppears",
                    {1439, 40, 700, 800},
                    {kRightDisplay},
                    {-699, 40, 700, 800}},
        ResolveCase{"FarLeftParkedLeft", {-5000, 40, 700, 800}, {}, {-699, 40, 700, 800}},
        ResolveCase{"FarRightParkedRight", {5000, 40, 700, 800}, {}, {1439, 40, 700, 800}},
        // Exactly one point on the display still counts as a sliver.
        ResolveCase{"OnePointOnLeftIsSliver", {-699, 40, 700, 800}, {}, {-699, 40, 700, 800}},
        ResolveCase{"TwoPointsOnLeftIsNot", {-698, 40, 700, 800}, {}, {-698, 40, 700, 800}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParkingFit, MovesAndShrinksIntoBounds) {
    // The far corner is at 1440, 900. A 400 by 300 frame at 1300, 800 therefore moves to 1440 -
    // 400 = 1040 and 900 - 300 = 600, while an oversized one is first cut to the bounds.
    const Rect bounds{0, 25, 1440, 875};
    struct Case {
        Rect frame;
        Rect expected;
    } cases[] = {
        {{-300, -300, 2000, 1200}, {0, 25, 1440, 875}}, {{500, 500, 2000, 1200}, {0, 25, 1440, 875}},
        {{100, 100, 400, 300}, {100, 100, 400, 300}},   {{1300, 800, 400, 300}, {1040, 600, 400, 300}},
        {{-50, 0, 400, 300}, {0, 25, 400, 300}},
    };
    for (const auto& c : cases) {
        const Rect fitted = Parking::fit(c.frame, bounds);
        EXPECT_EQ(fitted, c.expected) << c.frame.x() << "," << c.frame.y();
        EXPECT_EQ(fitted.intersection(bounds), fitted) << "the result lies inside the bounds";
    }
}

} // namespace
} // namespace parking_tests
} // namespace varandel
