/*
 * Exercises the parts of the demo that record a tiled screen: the PNG encoder and decoder, the
 * test for windows standing as columns, and the JSON and text listings of their frames. Images are
 * encoded and decoded in memory, and window lists are made by hand against a 1280x800 screen, so
 * no display is needed. The listings take the same windows and screen, so their order and visible
 * widths can be compared.
 */
#include "Varandel/Demo/DemoRun.h"
#include "Varandel/Demo/Png.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <random>

namespace varandel {
namespace demo_tests {
namespace {

TEST(DemoScreenshot, PngRoundTripsEveryPixel) {
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    struct Case {
        int width, height;
    };
    for (Case c : {Case{1, 1}, Case{3, 2}, Case{64, 33}, Case{257, 5}}) {
        RgbImage image;
        image.width = c.width;
        image.height = c.height;
        // Three bytes per pixel, so 257x5 gives 3855 bytes. The base value changes every 90 bytes
        // and wraps at 256, and every seventh byte is noise.
        image.pixels.resize(static_cast<std::size_t>(c.width * c.height * 3));
        // Flat runs with noise, as a screenshot has, so every filter path is taken.
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = static_cast<std::uint8_t>(i % 7 == 0 ? random() : (i / 90) * 13);
        auto bytes = encodePng(image);
        ASSERT_TRUE(bytes.has_value()) << c.width << "x" << c.height;
        EXPECT_EQ(bytes->substr(1, 3), "PNG");
        auto back = decodePng(*bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, image) << c.width << "x" << c.height;

        std::string damaged = *bytes;
        // XOR with a nonzero value is sure to change the byte, whatever it held.
        damaged[damaged.size() / 2] ^= 0x5a;
        EXPECT_FALSE(decodePng(damaged).has_value()) << "a damaged file fails its checksum";
    }
    RgbImage wrongSize;
    wrongSize.width = 2;
    wrongSize.height = 2;
    // A 2x2 image needs 2 * 2 * 3 = 12 bytes; 11 is one short and must be refused rather than read
    // past its end.
    wrongSize.pixels.resize(11);
    EXPECT_FALSE(encodePng(wrongSize).has_value());
    EXPECT_FALSE(encodePng(RgbImage{}).has_value());
}

TEST(DemoScreenshot, ColumnsStandApartWhileParkedSliversMayOverlap) {
    const Rect screen(0, 0, 1280, 800);
    struct Case {
        const char* name;
        std::vector<DemoWindow> windows;
        bool columns;
    };
    // A window at x = 1279 shows 1280 - 1279 = 1 point, and one at -624 with width 625 also ends
    // at 1. Such slivers are left out of the overlap test, but a sliver alone does not count as a
    // column. In the overlapping case A ends at 635 and B starts at 600.
    const Case cases[] = {
        {"two columns and two slivers",
         {{1, "A", "", Rect(10, 10, 625, 780)},
          {2, "B", "", Rect(645, 10, 625, 780)},
          {3, "C", "", Rect(1279, 10, 625, 780)},
          {4, "D", "", Rect(1279, 10, 625, 780)}},
         true},
        {"a sliver on the left",
         {{1, "A", "", Rect(-624, 10, 625, 780)}, {2, "B", "", Rect(10, 10, 625, 780)}},
         true},
        {"overlapping windows",
         {{1, "A", "", Rect(10, 10, 625, 780)}, {2, "B", "", Rect(600, 10, 625, 780)}},
         false},
        {"nothing in view", {{1, "A", "", Rect(1279, 10, 625, 780)}}, false},
        {"no windows", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(standAsColumns(c.windows, screen), c.columns) << c.name;
}

TEST(DemoScreenshot, FramesAreListedLeftToRightWithTheirVisibleWidth) {
    const Rect screen(0, 0, 1280, 800);
    // The windows are given right to left, so the order checked below has to come from sorting.
    const std::vector<DemoWindow> windows = {{3, "XLogo", "logo", Rect(1279, 10, 625, 780)},
                                             {1, "XClock", "clock \"1\"", Rect(10, 10, 625, 780)}};
    const std::string json = framesJson(windows, screen);
    const auto parsed = json::parse(json);
    ASSERT_TRUE(parsed.has_value()) << json;
    ASSERT_TRUE(parsed->is_array());
    ASSERT_EQ(parsed->size(), 2u);
    const auto& first = (*parsed)[0];
    const auto& second = (*parsed)[1];
    EXPECT_EQ(first.at("class"), "XClock") << "listed left to right";
    EXPECT_EQ(first.at("window"), 1);
    EXPECT_EQ(first.at("title"), "clock \"1\"");
    EXPECT_EQ(first.at("frame"), (json::Value{10, 10, 625, 780}));
    EXPECT_EQ(first.at("visibleWidth"), 625);
    EXPECT_EQ(second.at("class"), "XLogo");
    EXPECT_EQ(second.at("window"), 3);
    EXPECT_EQ(second.at("frame"), (json::Value{1279, 10, 625, 780}));
    EXPECT_EQ(second.at("visibleWidth"), 1) << "a parked sliver shows one point";
    // This looks at the raw text, since parsing has already turned the escapes back into quotes.
    EXPECT_NE(json.find("clock \\\"1\\\""), std::string::npos) << "titles are escaped";
    const std::string table = framesTable(windows, screen);
    EXPECT_LT(table.find("XClock"), table.find("XLogo"));
    EXPECT_NE(table.find("(1 points on screen)"), std::string::npos);
}

} // namespace
} // namespace demo_tests
} // namespace varandel
