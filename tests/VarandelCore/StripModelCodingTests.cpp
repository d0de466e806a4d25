/*
 * Checks that strips and centering modes survive coding to JSON values and back, and that
 * malformed input is refused with a message that says what is wrong. One fully filled strip feeds
 * both the round trip and the key checks, while the decoding tests start from literal JSON text so
 * that they do not depend on the encoder. A refused decode yields an empty optional and writes its
 * reason through the error pointer, which callers may leave out.
 */
#include "StripBuilders.h"
#include "VarandelCore/StripCoding.h"

#include <gtest/gtest.h>

#include <string>

namespace varandel {
namespace strip_model_coding_tests {
namespace {

using testing_support::makeStrip;

// Gives the optional fields values and moves the others off what makeStrip leaves, so a field
// dropped in coding shows up as a difference. Window 4294967295 is the largest 32-bit number, one
// below the 4294967296 that the refusal cases reject.
Strip richStrip() {
    Strip s = makeStrip({{1}, {2, 3}, {4294967295u}}, 1, 0);
    s.columns[1].weights = {0.25, 0.75};
    s.columns[1].active = 1;
    s.columns[1].tabbed = true;
    s.columns[2].width = 1.0;
    s.columns[2].savedWidth = 0.333;
    s.scroll = -12.5;
    s.name = "mail / chat";
    return s;
}

TEST(StripModelCoding, RoundTripsEveryField) {
    const Strip s = richStrip();
    const json::Value coded = encode(s);
    std::string error;
    const auto decoded = decodeStrip(coded, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(*decoded, s);
    // Through text too, as a dump would go.
    const auto text = json::write(coded);
    ASSERT_TRUE(text);
    // The value 0.333 has no exact binary form, so equality after this parse also needs the text
    // to carry enough digits to restore the same double.
    const auto reparsed = json::parse(*text);
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(decodeStrip(*reparsed), s);
}

TEST(StripModelCoding, UsesTheFixedKeysAndLeavesOutAbsentOptionals) {
    // With makeStrip's defaults there is no previous, name or savedWidth, and the exact comparison
    // below fails if any of them is written, even as null.
    const json::Value coded = encode(makeStrip({{7}}));
    EXPECT_EQ(coded, json::Value::parse(R"({"columns":[{"windows":[7],"weights":[1.0],"width":0.5,"active":0,
        "tabbed":false}],"focused":0,"scroll":0.0})"));
    const json::Value rich = encode(richStrip());
    EXPECT_EQ(rich["previous"], 0);
    EXPECT_EQ(rich["name"], "mail / chat");
    EXPECT_EQ(rich["columns"][2]["savedWidth"], 0.333);
    EXPECT_EQ(encode(CenterMode::onOverflow), "onOverflow");
}

TEST(StripModelCoding, AbsentOrNullOptionalsDecodeAsNone) {
    for (const char* text : {R"({"columns":[],"focused":0,"scroll":3})",
                             R"({"columns":[],"focused":0,"scroll":3,"previous":null,"name":null})"}) {
        // The scroll is written as the integer 3, so this also shows that a whole number is
        // accepted where the field holds a double.
        const auto s = decodeStrip(json::Value::parse(text));
        ASSERT_TRUE(s) << text;
        EXPECT_EQ(s->previous, std::nullopt);
        EXPECT_EQ(s->name, std::nullopt);
        EXPECT_EQ(s->scroll, 3);
    }
}

TEST(StripModelCoding, RefusesBrokenInputWithAMessage) {
    // This column is valid alone, so the cases built from it fail for the field around it. With
    // one column the only valid index is 0, which makes focused 1 the first one out of range;
    // using the column twice repeats window 1.
    const std::string column = R"({"windows":[1],"weights":[1],"width":0.5,"active":0,"tabbed":false})";
    struct Case {
        std::string text;
        std::string mentions;
    };
    const Case cases[] = {
        {"[]", "not an object"},
        {R"({"focused":0,"scroll":0})", "columns"},
        {R"({"columns":[],"scroll":0})", "focused"},
        {R"({"columns":[],"focused":0})", "scroll"},
        {R"({"columns":[)" + column + R"(],"focused":1,"scroll":0})", "focused"},
        {R"({"columns":[)" + column + R"(],"focused":0.5,"scroll":0})", "focused"},
        {R"({"columns":[)" + column + R"(],"focused":0,"previous":3,"scroll":0})", "previous"},
        {R"({"columns":[)" + column + R"(],"focused":0,"scroll":"far"})", "scroll"},
        {R"({"columns":[)" + column + R"(],"focused":0,"scroll":0,"name":5})", "name"},
        {R"({"columns":[)" + column + "," + column + R"(],"focused":0,"scroll":0})", "twice"},
        {R"({"columns":[{"windows":[],"weights":[],"width":0.5,"active":0,"tabbed":false}],"focused":0,"scroll":0})",
         "no windows"},
        {R"({"columns":[{"windows":[1,2],"weights":[1],"width":0.5,"active":0,"tabbed":false}],"focused":0,"scroll":0})",
         "weights"},
        {R"({"columns":[{"windows":[-1],"weights":[1],"width":0.5,"active":0,"tabbed":false}],"focused":0,"scroll":0})",
         "window number"},
        {R"({"columns":[{"windows":[4294967296],"weights":[1],"width":0.5,"active":0,"tabbed":false}],"focused":0,"scroll":0})",
         "window number"},
        {R"({"columns":[{"windows":[1],"weights":[1],"width":1.5,"active":0,"tabbed":false}],"focused":0,"scroll":0})",
         "width"},
        {R"({"columns":[{"windows":[1],"weights":[1],"width":0.5,"active":1,"tabbed":false}],"focused":0,"scroll":0})",
         "active"},
        {R"({"columns":[{"windows":[1],"weights":[1],"width":0.5,"active":0,"tabbed":1}],"focused":0,"scroll":0})",
         "tabbed"},
        {R"({"columns":[{"windows":[1],"weights":[1],"width":0.5,"active":0,"tabbed":false,"savedWidth":0}],"focused":0,"scroll":0})",
         "savedWidth"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case keeps an earlier message from satisfying the search below.
        std::string error;
        EXPECT_EQ(decodeStrip(json::Value::parse(c.text), &error), std::nullopt) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(StripModelCoding, CenterModeDecodesOnlyItsRawValues) {
    for (CenterMode mode : kAllCenterModes)
        EXPECT_EQ(decodeCenterMode(encode(mode)), mode);
    std::string error;
    EXPECT_EQ(decodeCenterMode("sometimes", &error), std::nullopt);
    // This has to come before the next decode, which is handed the same string.
    EXPECT_NE(error.find("sometimes"), std::string::npos);
    EXPECT_EQ(decodeCenterMode(2, &error), std::nullopt);
}

} // namespace
} // namespace strip_model_coding_tests
} // namespace varandel
