/*
 * Pins down the flip between bottom-left and top-left coordinates, which mirrors y around the
 * primary display's height, and the conversion of a host display record into a Display.
 */
#include "Varandel/X11/Displays.h"

#include <gtest/gtest.h>

namespace coords_tests {

namespace Coords = varandel::Coords;
using varandel::Display;
namespace Displays = varandel::Displays;
using varandel::Point;
using varandel::Rect;

namespace {

TEST(DisplayCoords, FlipAroundThePrimaryDisplaysHeight) {
    const std::vector<Display> one = {{1, "A", "A", Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875)}};
    const double h = Coords::flipHeight(one);
    EXPECT_EQ(h, 900);
    struct Case {
        Rect bottomLeft;
        Rect topLeft;
    };
    // A rectangle's new y is h - y - height, because its origin moves to the opposite edge: 900 -
    // 700 - 150 = 50. A display above the primary gets a negative y: 900 - 900 - 1080 = -1080.
    for (const Case& c :
         {Case{Rect(100, 700, 300, 150), Rect(100, 50, 300, 150)},
          Case{Rect(0, 900, 1920, 1080), Rect(0, -1080, 1920, 1080)},         // a display above
          Case{Rect(-1280, 0, 1280, 1024), Rect(-1280, -124, 1280, 1024)}}) { // one to the left
        EXPECT_EQ(Coords::flipped(c.bottomLeft, h), c.topLeft);
        EXPECT_EQ(Coords::flipped(c.topLeft, h), c.bottomLeft); // its own inverse
    }
    // A point has no height to subtract, so 900 - 890 = 10.
    EXPECT_EQ(Coords::flipped(Point{10, 890}, h), (Point{10, 10}));
}

TEST(DisplayCoords, WithoutDisplaysTheHeightIsZero) {
    EXPECT_EQ(Coords::flipHeight({}), 0);
    // With height 0 the same formula still holds: 0 - 10 - 30 = -40.
    EXPECT_EQ(Coords::flipped(Rect(5, 10, 20, 30), 0), Rect(5, -40, 20, 30));
}

TEST(DisplayRecords, RecordsKeepTheStableIdentifierOrNameTheNumber) {
    host::DisplayInfo named;
    named.number = 77;
    named.identifier = "HDMI-1";
    named.name = "HDMI-1";
    named.frame = host::Rect(0, 0, 1920, 1080);
    named.visible = host::Rect(0, 30, 1920, 1050);
    Display d = Displays::make(named);
    EXPECT_EQ(d, (Display{77, "HDMI-1", "HDMI-1", Rect(0, 0, 1920, 1080), Rect(0, 30, 1920, 1050)}));
    // Without an identifier the uuid is built from the number, 77.
    host::DisplayInfo anonymous = named;
    anonymous.identifier.clear();
    EXPECT_EQ(Displays::make(anonymous).uuid, "display-77");
}

} // namespace
} // namespace coords_tests
