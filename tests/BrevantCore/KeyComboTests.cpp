/*
 * Pins down the values and rules of a keyboard shortcut made of a key code and a set of modifier
 * bits. The tests cover which combinations count as global, which are also safe as defaults, how
 * equality and hashing treat the two numbers, and how a combination is written to JSON and read
 * back. The mask values matter beyond the code, since they appear as plain numbers in the JSON.
 */
#include "BrevantCore/KeyCombo.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace key_combo_tests {
namespace {

using brevant::KeyCombo;

TEST(KeyCombo, ModifierMasks) {
    EXPECT_EQ(KeyCombo::command, 256u);
    EXPECT_EQ(KeyCombo::shift, 512u);
    EXPECT_EQ(KeyCombo::option, 2048u);
    EXPECT_EQ(KeyCombo::control, 4096u);
}

TEST(KeyCombo, GlobalAndSafeDefault) {
    struct Case {
        int keyCode;
        std::uint32_t modifiers;
        bool global;
        bool safe;
    };
    const std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;
    // Command, option or control makes a combination global; shift alone doesn't. A safe default
    // must be global and also use a letter, digit or arrow key.
    const std::vector<Case> cases = {
        {5, KeyCombo::shift, false, false},
        {5, KeyCombo::command, true, true},
        {5, KeyCombo::option, true, true},
        {5, KeyCombo::control, true, true},
        {5, ctrlOpt, true, true},
        {27, ctrlOpt, true, false}, // minus: global, but not a letter, digit or arrow
        {0, KeyCombo::shift | KeyCombo::command, true, true},
        {123, ctrlOpt, true, true}, // left arrow
        {126, ctrlOpt | KeyCombo::shift, true, true},
        {10, ctrlOpt, true, false}, // the code between V and B is no letter
        {24, ctrlOpt, true, false}, // equals
        {5, 0x1, false, false},     // bits outside the three are ignored
        {5, 0, false, false},
    };
    for (const auto& c : cases) {
        KeyCombo combo(c.keyCode, c.modifiers);
        EXPECT_EQ(combo.isGlobal(), c.global) << c.keyCode << " " << c.modifiers;
        EXPECT_EQ(combo.isSafeDefault(), c.safe) << c.keyCode << " " << c.modifiers;
    }
    // Exactly forty keys qualify.
    int safe = 0;
    // Control alone already makes each combination global, so the count depends on the key code:
    // 26 letters, 10 digits and 4 arrows.
    for (int code = 0; code < 256; ++code)
        safe += KeyCombo(code, KeyCombo::control).isSafeDefault();
    EXPECT_EQ(safe, 40);
}

TEST(KeyCombo, EqualityAndHashCoverBothFields) {
    // Four entries with one repeated, so three remain.
    std::unordered_set<KeyCombo> set{KeyCombo(5, KeyCombo::control), KeyCombo(5, KeyCombo::option),
                                     KeyCombo(6, KeyCombo::control), KeyCombo(5, KeyCombo::control)};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.count(KeyCombo(5, KeyCombo::option)));
    // Swapped numbers must differ, which a comparison of sums would miss.
    EXPECT_NE(KeyCombo(5, 1), KeyCombo(1, 5));
}

TEST(KeyCombo, JsonForm) {
    KeyCombo combo(123, KeyCombo::control | KeyCombo::option);
    EXPECT_EQ(*json::write(combo.toJson()), R"({"keyCode":123,"modifiers":6144})");
    // The numbers are unsigned 32-bit values, so all bits set must come out as 4294967295 and not
    // as -1.
    EXPECT_EQ(*json::write(KeyCombo(0xFFFFFFFF, 0xFFFFFFFF).toJson()),
              R"({"keyCode":4294967295,"modifiers":4294967295})");

    struct Case {
        std::string text;
        std::optional<KeyCombo> decoded;
    };
    // Both members are required and must be whole numbers from 0 to 4294967295. 123.0 passes as
    // 123, but 1.5, -1 and 4294967296, one past the top, are refused rather than rounded or
    // wrapped.
    const std::vector<Case> cases = {
        {R"({"modifiers":6144,"keyCode":123})", combo},
        {R"({"keyCode":123,"modifiers":6144,"extra":[1]})", combo},
        {R"({"keyCode":123.0,"modifiers":6144})", combo},
        {R"({"keyCode":4294967295,"modifiers":0})", KeyCombo(0xFFFFFFFF, 0)},
        {R"({"keyCode":123})", std::nullopt},
        {R"({"modifiers":6144})", std::nullopt},
        {R"({"keyCode":"123","modifiers":6144})", std::nullopt},
        {R"({"keyCode":123,"modifiers":null})", std::nullopt},
        {R"({"keyCode":-1,"modifiers":0})", std::nullopt},
        {R"({"keyCode":4294967296,"modifiers":0})", std::nullopt},
        {R"({"keyCode":1.5,"modifiers":0})", std::nullopt},
        {R"([123,6144])", std::nullopt},
    };
    for (const auto& c : cases) {
        auto value = json::parse(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(KeyCombo::fromJson(*value), c.decoded) << c.text;
        // Decoding must give the same result from either parser's kind of value.
        EXPECT_EQ(KeyCombo::fromJson(*json::parseOrdered(c.text)), c.decoded) << c.text;
    }
}

} // namespace
} // namespace key_combo_tests
