/*
 * Checks the readers that take typed values out of parsed JSON and answer with an empty optional
 * when the type or range does not fit. Integers are read from one table at four widths; strings,
 * booleans, doubles and member lookup follow.
 */
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace json_reader_tests {
namespace {

struct IntegerCase {
    std::string text;
    // The 32-bit expectations are held as 64-bit values, which can represent both ranges in full.
    std::optional<std::int64_t> asInt32;
    std::optional<std::int64_t> asUInt32;
    std::optional<std::int64_t> asInt64;
    std::optional<std::uint64_t> asUInt64;
};

TEST(JsonReaders, IntegersOnlyWhenIntegralAndInRange) {
    const auto none = std::nullopt;
    // What counts is the value, not the spelling: "3.0" and "1e2" are integers, "3.5" is not. The
    // values around each limit show where a width stops, for example 2147483648 fails as signed
    // and passes as unsigned 32-bit.
    const std::vector<IntegerCase> cases = {
        {"0", 0, 0, 0, 0},
        {"3.0", 3, 3, 3, 3},
        {"1e2", 100, 100, 100, 100},
        {"3.5", none, none, none, none},
        {"-1", -1, none, -1, none},
        {"2147483647", 2147483647, 2147483647, 2147483647, 2147483647},
        {"2147483648", none, 2147483648, 2147483648, 2147483648},
        {"-2147483648", -2147483648LL, none, -2147483648LL, none},
        {"-2147483649", none, none, -2147483649LL, none},
        {"4294967295", none, 4294967295LL, 4294967295LL, 4294967295ULL},
        {"4294967296", none, none, 4294967296LL, 4294967296ULL},
        {"9223372036854775807", none, none, INT64_MAX, 9223372036854775807ULL},
        {"9223372036854775808", none, none, none, 9223372036854775808ULL},
        {"18446744073709551615", none, none, none, UINT64_MAX},
        {"18446744073709551616", none, none, none, none}, // parsed as a double, just past the range
        {"9.223372036854775807e18", none, none, none, 9223372036854775808ULL}, // rounds to 2^63
        {"-9.223372036854775808e18", none, none, INT64_MIN, none},
        {"1e300", none, none, none, none},
        {"\"7\"", none, none, none, none},
        {"true", none, none, none, none},
        {"null", none, none, none, none},
    };
    for (const auto& c : cases) {
        auto v = json::parse(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        auto i32 = json::readInteger<std::int32_t>(*v);
        auto u32 = json::readInteger<std::uint32_t>(*v);
        // Widened so that both sides of the comparison have the table's type, keeping an empty
        // result empty.
        EXPECT_EQ(i32 ? std::optional<std::int64_t>(*i32) : std::nullopt, c.asInt32) << c.text;
        EXPECT_EQ(u32 ? std::optional<std::int64_t>(*u32) : std::nullopt, c.asUInt32) << c.text;
        EXPECT_EQ(json::readInteger<std::int64_t>(*v), c.asInt64) << c.text;
        EXPECT_EQ(json::readInteger<std::uint64_t>(*v), c.asUInt64) << c.text;
    }
}

TEST(JsonReaders, TypedReadersAndMembers) {
    auto v = json::parseOrdered(R"({"s":"x","b":false,"d":2,"n":null})");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(json::readString(v->at("s")), "x");
    EXPECT_EQ(json::readString(v->at("d")), std::nullopt);
    // An empty optional would not equal false, so this needs a value to be present.
    EXPECT_EQ(json::readBool(v->at("b")), false);
    EXPECT_EQ(json::readBool(v->at("n")), std::nullopt);
    // The text holds the integer 2, which a double reader accepts as well.
    EXPECT_EQ(json::readDouble(v->at("d")), 2.0);
    EXPECT_EQ(json::readDouble(v->at("s")), std::nullopt);
    // A member that is null is present; only a missing one gives a null pointer, as does a lookup
    // in something that is not an object.
    EXPECT_NE(json::member(*v, "n"), nullptr);
    EXPECT_EQ(json::member(*v, "missing"), nullptr);
    EXPECT_EQ(json::member(v->at("s"), "s"), nullptr);
}

} // namespace
} // namespace json_reader_tests
