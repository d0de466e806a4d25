/*
 * Checks which texts the JSON parser accepts and what it makes of them. The cases cover malformed
 * syntax, the nesting limit, repair of invalid UTF-8, and number and key order fidelity. Where
 * both the plain and the ordered parser are called, they must refuse the same text.
 */
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace json_parse_tests {
namespace {

TEST(JsonParse, RejectsTextThatIsNotJson) {
    const std::vector<std::string> cases = {
        "",
        " ",
        "{",
        "[1,]",
        "nul",
        "{\"a\":1} x",
        "// c\n1",
        "{'a':1}",
        "[1 2]",
        "\"open",
        "01",
        "\"\\ud800\"", // lone surrogate escape
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(json::parse(text).has_value()) << text;
        EXPECT_FALSE(json::parseOrdered(text).has_value()) << text;
    }
}

TEST(JsonParse, NestingAtTheLimitParsesAndOneDeeperIsNotJson) {
    for (int limit : {1, 5, 64, json::defaultMaxDepth}) {
        // With a limit of 5 this is "[[[[[]]]]]", which parses; the extra pair around it makes
        // depth 6, which does not.
        std::string atLimit = std::string(limit, '[') + std::string(limit, ']');
        std::string deeper = "[" + atLimit + "]";
        auto ok = json::parse(atLimit, limit);
        ASSERT_TRUE(ok.has_value()) << limit;
        EXPECT_TRUE(ok->is_array());
        EXPECT_FALSE(json::parse(deeper, limit).has_value()) << limit;
        EXPECT_EQ(json::nestingDepth(deeper, limit), limit + 1);
    }
}

TEST(JsonParse, VeryDeepInputIsNotJsonAndDoesNotOverflowTheStack) {
    // Unclosed brackets are refused anyway; what matters is that the call returns instead of
    // recursing two million levels.
    std::string hostile(2'000'000, '[');
    EXPECT_FALSE(json::parse(hostile).has_value());
    std::string objects;
    for (int i = 0; i < 200'000; ++i)
        objects += "{\"a\":";
    EXPECT_FALSE(json::parseOrdered(objects).has_value());
}

TEST(JsonParse, BracketsInsideStringsDoNotCountAsNesting) {
    // The real depth is 1. The escaped quote does not end the string, so a scan that stopped there
    // would count the three braces after it.
    std::string text = "{\"k\":\"" + std::string(1000, '[') + "\\\"{{{\"}";
    auto value = json::parse(text, 2);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ((*value)["k"].get<std::string>(), std::string(1000, '[') + "\"{{{");
}

TEST(JsonParse, InvalidUtf8IsReplacedNotRejected) {
    struct Case {
        std::string raw;      // bytes between the quotes
        std::string expected; // decoded string
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // One replacement stands for each longest valid beginning of a sequence. E2 82 could still be
    // completed and becomes one, but after E0 the byte 80 is not allowed, so E0 80 AF becomes
    // three.
    const std::vector<Case> cases = {
        {"ok", "ok"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFFz", "a" + fffd + "z"},
        {"\xC0\xAF", fffd + fffd},                       // overlong lead bytes are never valid
        {"\xE0\x80\xAF", fffd + fffd + fffd},            // overlong three-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd},            // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"\xE2\x82", fffd},                              // truncated sequence is one subpart
        {"\xE2\x82x", fffd + "x"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // a valid four-byte character stays
        {"\x80\x80", fffd + fffd},
    };
    for (const auto& c : cases) {
        auto value = json::parse("[\"" + c.raw + "\"]");
        ASSERT_TRUE(value.has_value()) << c.expected;
        EXPECT_EQ((*value)[0].get<std::string>(), c.expected);
        EXPECT_EQ(json::sanitizeUtf8(c.raw), c.expected);
        // A text is valid exactly when the repair has nothing to change.
        EXPECT_EQ(json::isValidUtf8(c.raw), c.raw == c.expected);
    }
}

TEST(JsonParse, KeepsLargeIntegersExactAndOrderWhenAsked) {
    // The leading byte order mark is skipped. The keys are out of alphabetical order on purpose,
    // and the last number fits only an unsigned 64-bit integer.
    auto value = json::parseOrdered(
        "\xEF\xBB\xBF{\"z\":9223372036854775807,\"a\":-9223372036854775808,\"m\":18446744073709551615}");
    ASSERT_TRUE(value.has_value());
    std::vector<std::string> keys;
    for (auto it = value->begin(); it != value->end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ((*value)["z"].get<std::int64_t>(), INT64_MAX);
    EXPECT_EQ((*value)["a"].get<std::int64_t>(), INT64_MIN);
    EXPECT_EQ((*value)["m"].get<std::uint64_t>(), UINT64_MAX);
}

} // namespace
} // namespace json_parse_tests
