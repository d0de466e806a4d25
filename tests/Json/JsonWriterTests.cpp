/*
 * Checks the exact bytes the JSON writer produces and that they read back to the same value. The
 * cases cover the layout options, key order, string escapes and number forms, followed by the
 * values that give no text at all: numbers that are not finite and nesting beyond the limit.
 */
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace json_writer_tests {
namespace {

// Keys are inserted out of alphabetical order at both levels, so insertion order and sorted order
// give different texts. The slash, the empty array and the whole-number double each have a form of
// their own in the output.
json::Ordered sample() {
    json::Ordered v;
    v["zeta"] = "a/b";
    v["alpha"] = json::Ordered::array({1, 2.5, true, nullptr});
    v["mid"] = json::Ordered::object();
    v["mid"]["y"] = json::Ordered::array();
    v["mid"]["x"] = 1.0;
    return v;
}

TEST(JsonWriter, ByteFormsForEachOption) {
    struct Case {
        json::WriteOptions options;
        std::string expected;
    };
    // The three flags turn on, in order, the indented layout, sorted keys and escaped slashes.
    // Even in the indented layout an empty array stays on one line.
    const std::vector<Case> cases = {
        {{false, false, true}, R"({"zeta":"a\/b","alpha":[1,2.5,true,null],"mid":{"y":[],"x":1}})"},
        {{false, true, true}, R"({"alpha":[1,2.5,true,null],"mid":{"x":1,"y":[]},"zeta":"a\/b"})"},
        {{false, true, false}, R"({"alpha":[1,2.5,true,null],"mid":{"x":1,"y":[]},"zeta":"a/b"})"},
        {{true, true, true},
         "{\n"
         "  \"alpha\" : [\n"
         "    1,\n"
         "    2.5,\n"
         "    true,\n"
         "    null\n"
         "  ],\n"
         "  \"mid\" : {\n"
         "    \"x\" : 1,\n"
         "    \"y\" : []\n"
         "  },\n"
         "  \"zeta\" : \"a\\/b\"\n"
         "}"},
    };
    for (const auto& c : cases) {
        auto text = json::write(sample(), c.options);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.expected);
        // Whatever the form, the text reads back to the same value.
        auto back = json::parseOrdered(*text);
        ASSERT_TRUE(back.has_value());
        // Converted to the unordered type first, because a sorted text reads back with its keys in
        // another order than the sample.
        EXPECT_EQ(json::Value(*back), json::Value(sample()));
    }
}

TEST(JsonWriter, SortedKeysUseByteOrderAtEveryLevel) {
    json::Ordered v;
    v["b"]["\xC3\xA9"] = 1; // é sorts after every ASCII key
    v["b"]["Z"] = 2;
    v["b"]["a"] = 3;
    v["B"] = 0;
    // By byte value "B" is 42 and "b" is 62, and inside, "Z" is 5A, "a" is 61 and the accented
    // letter starts with C3.
    EXPECT_EQ(*json::write(v, {false, true, true}), "{\"B\":0,\"b\":{\"Z\":2,\"a\":3,\"\xC3\xA9\":1}}");
}

TEST(JsonWriter, StringEscapes) {
    struct Case {
        std::string raw;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"quote\"back\\slash/", R"("quote\"back\\slash\/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""}, // non-ASCII stays UTF-8
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
        {"\x7f", "\"\x7f\""},
    };
    // The same escapes must apply to a string used as a value and as a key.
    for (const auto& c : cases) {
        EXPECT_EQ(*json::write(json::Value(c.raw)), c.written);
        EXPECT_EQ(*json::write(json::Value::object({{c.raw, 1}})), "{" + c.written + ":1}");
    }
}

TEST(JsonWriter, NumbersAreExactAndShortest) {
    struct Case {
        json::Value value;
        std::string written;
    };
    // Whole doubles lose their decimal point, and a fraction gets only the digits needed to read
    // back the same, such as 0.1. Integers are written in full up to both 64-bit limits.
    const std::vector<Case> cases = {
        {1.0, "1"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1e+21"},
        {123456789012.0, "123456789012"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
        {UINT64_MAX, "18446744073709551615"},
        {std::uint32_t{4294967295u}, "4294967295"},
        {0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(*json::write(c.value), c.written);
}

TEST(JsonWriter, EveryDoubleReadsBackBitForBit) {
    // The fixed seed makes the engine repeat its sequence, so a failure can be reproduced.
    std::mt19937_64 random(20240301);
    std::uniform_real_distribution<double> unit(-1e6, 1e6);
    for (int i = 0; i < 5000; ++i) {
        // Odd rounds take everyday sizes; even rounds take raw bit patterns, which reach very
        // small and very large exponents but also infinities and NaN, skipped next.
        double d = i % 2 ? unit(random) : std::bit_cast<double>(random());
        if (!std::isfinite(d)) continue;
        auto text = json::write(json::Value::array({d}));
        ASSERT_TRUE(text.has_value());
        auto back = json::parse(*text);
        ASSERT_TRUE(back.has_value()) << *text;
        // A whole value is written without a decimal point and may come back as an integer, so it
        // is read through the double reader.
        auto read = json::readDouble((*back)[0]);
        ASSERT_TRUE(read.has_value());
        // Zero reads back as the integer 0; every other value keeps its exact bits.
        if (d == 0)
            EXPECT_EQ(*read, 0.0);
        else
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(d)) << *text;
    }
}

TEST(JsonWriter, NonFiniteNumbersAndOverdeepValuesAreNotWritten) {
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_FALSE(json::write(json::Value(bad)).has_value());
        json::Ordered nested;
        // One bad number deep inside must make the whole write fail, not leave a partial text.
        nested["a"]["b"] = json::Ordered::array({1, bad});
        EXPECT_FALSE(json::write(nested, {true, true, true}).has_value());
    }
    json::Value deep = 1;
    // Wraps the number in exactly as many arrays as the limit allows; the single array added later
    // goes one too deep.
    for (int i = 0; i < json::defaultMaxDepth; ++i)
        deep = json::Value::array({deep});
    EXPECT_TRUE(json::write(deep).has_value());
    deep = json::Value::array({deep});
    EXPECT_FALSE(json::write(deep).has_value());
}

} // namespace
} // namespace json_writer_tests
