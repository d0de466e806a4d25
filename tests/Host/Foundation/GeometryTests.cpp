#include "Host/Foundation/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace geometry_tests {
namespace {

using host::Point;
using host::Rect;
using host::Size;

// Every edge question is asked of the standardised rectangle: a negative width or height spans
// the same edges as the positive one that starts at the far corner.
TEST(GeometryRules, EdgesAreThoseOfTheStandardisedRectangle) {
    struct Case {
        const char* name;
        Rect rect;
        double minX, maxX, minY, maxY, midX, midY;
        bool empty;
    };
    const Case cases[] = {
        {"positive", Rect(10, 20, 30, 40), 10, 40, 20, 60, 25, 40, false},
        {"negative both ways", Rect(100, 50, -40, -20), 60, 100, 30, 50, 80, 40, true},
        {"negative width only", Rect(0, 0, -10, 5), -10, 0, 0, 5, -5, 2.5, true},
        {"negative height only", Rect(-5, 8, 4, -6), -5, -1, 2, 8, -3, 5, true},
        {"zero", Rect(5, 5, 0, 0), 5, 5, 5, 5, 5, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rect.minX(), c.minX);
        EXPECT_EQ(c.rect.maxX(), c.maxX);
        EXPECT_EQ(c.rect.minY(), c.minY);
        EXPECT_EQ(c.rect.maxY(), c.maxY);
        EXPECT_EQ(c.rect.midX(), c.midX);
        EXPECT_EQ(c.rect.midY(), c.midY);
        EXPECT_EQ(c.rect.center(), (Point{c.midX, c.midY}));
        EXPECT_EQ(c.rect.isEmpty(), c.empty);
    }
}

// `contains` keeps the min edges and leaves out the max edges, whichever way the size points: a
// rectangle with a negative size holds exactly the points its standardised rectangle holds, so
// `contains` and `maxX` never disagree.
TEST(GeometryRules, ContainsKeepsMinEdgesAndLeavesOutMaxEdgesForEitherSign) {
    const Rect negative(100, 50, -40, -20); // spans x 60..100, y 30..50
    const Rect standard(60, 30, 40, 20);
    struct Case {
        const char* name;
        Point point;
        bool inside;
    };
    const Case cases[] = {
        {"the min corner", {60, 30}, true},
        {"the middle", {80, 40}, true},
        {"just inside the max corner", {99.5, 49.5}, true},
        {"the origin, which is the max corner", {100, 50}, false},
        {"on the max x edge", {100, 40}, false},
        {"on the max y edge", {80, 50}, false},
        {"left of the min x edge", {59.5, 40}, false},
        {"above the min y edge", {80, 29.5}, false},
        {"beyond the origin, where a size read as positive would reach", {120, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(negative.contains(c.point), c.inside);
        EXPECT_EQ(standard.contains(c.point), c.inside);
    }
}

TEST(GeometryRules, TiledNeighboursNeverBothHoldAPoint) {
    const Rect left(0, 0, 100, 100);
    const Rect right(100, 0, 100, 100);
    const Rect rightNegative(200, 100, -100, -100); // the same edges as `right`
    EXPECT_FALSE(left.contains({100, 50}));
    EXPECT_TRUE(right.contains({100, 50}));
    EXPECT_TRUE(rightNegative.contains({100, 50}));
    EXPECT_TRUE(left.contains({99.9, 50}));
    EXPECT_FALSE(rightNegative.contains({99.9, 50}));
}

// A frame inset by more than it has comes out with a negative size: it keeps its centre and spans
// the part between the two inset edges.
TEST(GeometryRules, AnOverInsetFrameKeepsItsCentre) {
    const Rect inset = Rect(0, 0, 10, 40).insetBy(8, 0);
    EXPECT_EQ(inset, Rect(8, 0, -6, 40));
    EXPECT_EQ(inset.minX(), 2);
    EXPECT_EQ(inset.maxX(), 8);
    EXPECT_EQ(inset.midX(), 5);
    EXPECT_TRUE(inset.isEmpty());
    EXPECT_TRUE(inset.contains({2, 10}));
    EXPECT_FALSE(inset.contains({8, 10}));
}

// Meeting needs an area on both sides; the common part is an empty rectangle at the origin when
// there is none.
TEST(GeometryRules, OnlyRectanglesWithAnAreaMeet) {
    struct Case {
        const char* name;
        Rect a, b;
        bool meet;
        Rect common;
    };
    const Case cases[] = {
        {"overlapping", Rect(0, 0, 100, 100), Rect(50, 25, 100, 100), true, Rect(50, 25, 50, 75)},
        {"one inside the other", Rect(0, 0, 100, 100), Rect(10, 10, 20, 30), true, Rect(10, 10, 20, 30)},
        {"touching edges", Rect(0, 0, 100, 100), Rect(100, 0, 50, 50), false, Rect()},
        {"apart", Rect(0, 0, 10, 10), Rect(20, 20, 10, 10), false, Rect()},
        {"negative size over an area", Rect(100, 100, -50, -50), Rect(0, 0, 200, 200), false, Rect()},
        {"zero width", Rect(10, 0, 0, 100), Rect(0, 0, 100, 100), false, Rect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.intersects(c.b), c.meet);
        EXPECT_EQ(c.b.intersects(c.a), c.meet);
        EXPECT_EQ(c.a.intersection(c.b), c.common);
        EXPECT_EQ(c.b.intersection(c.a), c.common);
    }
}

TEST(GeometryRules, OffsetsMoveAndRoundingGoesHalfAwayFromZero) {
    EXPECT_EQ(Rect(10, 20, -30, 40).offsetBy(5, -5), Rect(15, 15, -30, 40));
    EXPECT_EQ(host::rounded(Point{2.5, -2.5}), (Point{3, -3}));
    EXPECT_EQ(host::rounded(Point{1.49, -0.5}), (Point{1, -1}));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(Rect(1, 2, 3, 4).isFinite());
    EXPECT_FALSE(Rect(1, 2, inf, 4).isFinite());
    EXPECT_FALSE(Rect(std::nan(""), 2, 3, 4).isFinite());
    EXPECT_EQ(Rect(Point{1, 2}, Size{3, 4}), Rect(1, 2, 3, 4));
}

} // namespace
} // namespace geometry_tests
