#include "Brevant/KeyCodes.h"
#include "Brevant/KeyNames.h"

#include <gtest/gtest.h>

#include <set>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace {

using brevant::KeyCombo;
using brevant::KeyNames;

class KeyNamesTest : public ::testing::Test {
  protected:
    void TearDown() override { KeyNames::setLayout(nullptr); }
    static void useLayout(const char* name) {
        auto layout = brevant::XkbKeyboardLayout::fromNames(name);
        ASSERT_TRUE(layout) << name;
        KeyNames::setLayout(layout);
    }
};

TEST_F(KeyNamesTest, ModifierSymbolsAreWrittenControlOptionShiftCommand) {
    struct Case {
        std::uint32_t modifiers;
        const char* symbols;
    };
    const Case cases[] = {
        {0, ""},
        {KeyCombo::command, "\u2318"},
        {KeyCombo::command | KeyCombo::control, "\u2303\u2318"},
        {KeyCombo::shift | KeyCombo::option, "\u2325\u21E7"},
        {KeyCombo::command | KeyCombo::shift | KeyCombo::option | KeyCombo::control,
         "\u2303\u2325\u21E7\u2318"},
        {0x0001 | 0x0400, ""}, // bits that are no modifier of ours
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyNames::modifierSymbols(c.modifiers), c.symbols) << c.modifiers;
}

TEST_F(KeyNamesTest, DisplayUsesTheFixedNames) {
    useLayout("us");
    struct Case {
        KeyCombo combo;
        const char* display;
        const char* spoken;
    };
    const Case cases[] = {
        {{53, 0}, "\u238B", "Escape"},
        {{123, KeyCombo::control | KeyCombo::option}, "\u2303\u2325\u2190", "Control Alt Left Arrow"},
        {{49, KeyCombo::command}, "\u2318Space", "Super Space"},
        {{49, 0}, "Space", "Space"},
        {{122, KeyCombo::control}, "\u2303F1", "Control F1"},
        {{111, 0}, "F12", "F12"},
        {{4, KeyCombo::control | KeyCombo::option}, "\u2303\u2325H", "Control Alt H"},
        {{116, KeyCombo::command | KeyCombo::shift | KeyCombo::option | KeyCombo::control},
         "\u2303\u2325\u21E7\u2318\u21DE",
         "Control Alt Shift Super Page Up"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyNames::display(c.combo), c.display) << c.combo.keyCode;
        EXPECT_EQ(KeyNames::spoken(c.combo), c.spoken) << c.combo.keyCode;
    }
}

TEST_F(KeyNamesTest, OtherKeysAreNamedByTheLayoutInUse) {
    struct Case {
        const char* layout;
        std::uint32_t keyCode;
        const char* name;
    };
    const Case cases[] = {
        {"us", 0, "A"},          {"us", 12, "Q"},      {"us", 29, "0"}, {"us", 44, "/"},
        {"us", 50, "`"},         {"fr", 0, "Q"},       {"fr", 12, "A"}, {"fr", 18, "&"},
        {"de", 16, "Z"},         {"de", 41, "\u00D6"}, {"de", 50, "^"}, // a dead key names its accent
        {"us", 93, "#93"},                          // a key this platform has no counterpart for
        {"us", 63, "#63"},       {"us", 56, "#56"}, // Fn; Shift types no character
        {"us", 76, "#76"},                          // keypad Enter types a control character
        {"us", 70000, "#70000"},
    };
    for (const auto& c : cases) {
        useLayout(c.layout);
        EXPECT_EQ(KeyNames::keyName(c.keyCode), c.name) << c.layout << " " << c.keyCode;
    }
}

TEST_F(KeyNamesTest, WithoutALayoutOnlyFixedNamesAndNumbersRemain) {
    struct NoLayout final : brevant::KeyboardLayout {
        std::optional<std::string> character(std::uint32_t) const override { return std::nullopt; }
    };
    KeyNames::setLayout(std::make_shared<NoLayout>());
    EXPECT_EQ(KeyNames::keyName(0), "#0");
    EXPECT_EQ(KeyNames::keyName(123), "\u2190");
}

TEST(KeyNamesCodeTable, OneRowPerKeyBothWays) {
    std::set<std::uint32_t> virtualKeys, xKeycodes;
    for (const auto& row : brevant::KeyCodes::table()) {
        EXPECT_TRUE(virtualKeys.insert(row.virtualKey).second) << row.virtualKey;
        EXPECT_TRUE(xKeycodes.insert(row.xKeycode).second) << row.xKeycode;
        EXPECT_EQ(brevant::KeyCodes::virtualKeyForXKeycode(row.xKeycode), row.virtualKey);
        EXPECT_EQ(brevant::KeyCodes::xKeycode(row.virtualKey), row.xKeycode);
    }
    struct Case {
        std::uint32_t virtualKey;
        std::uint32_t xKeycode;
        std::uint32_t keysym;
    };
    const Case cases[] = {
        {0, 38, XKB_KEY_a},          {12, 24, XKB_KEY_q},     {36, 36, XKB_KEY_Return},
        {49, 65, XKB_KEY_space},     {53, 9, XKB_KEY_Escape}, {123, 113, XKB_KEY_Left},
        {126, 111, XKB_KEY_Up},      {122, 67, XKB_KEY_F1},   {117, 119, XKB_KEY_Delete},
        {51, 22, XKB_KEY_BackSpace},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(brevant::KeyCodes::xKeycode(c.virtualKey), c.xKeycode) << c.virtualKey;
        EXPECT_EQ(brevant::KeyCodes::keysym(c.virtualKey), c.keysym) << c.virtualKey;
        EXPECT_EQ(brevant::KeyCodes::virtualKeyForKeysym(c.keysym), c.virtualKey) << c.virtualKey;
    }
    EXPECT_FALSE(brevant::KeyCodes::xKeycode(93));
    EXPECT_FALSE(brevant::KeyCodes::virtualKeyForXKeycode(255));
}

// Each row's keysym is one the US layout puts on that X key, so grabbing a key by either gives the
// same physical key. F13 to F20 are the exception: X's US layout gives those keys launcher and
// media keysyms, which is why grabs go by X key code.
TEST(KeyNamesCodeTable, KeysymsMatchTheUSLayout) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    ASSERT_TRUE(context);
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_TRUE(keymap);
    for (const auto& row : brevant::KeyCodes::table()) {
        if (row.xKeycode >= 191 && row.xKeycode <= 198) continue;
        bool found = false;
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, row.xKeycode);
        for (xkb_layout_index_t l = 0; l < layouts && !found; ++l) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, row.xKeycode, l);
            for (xkb_level_index_t level = 0; level < levels && !found; ++level) {
                const xkb_keysym_t* syms = nullptr;
                int n = xkb_keymap_key_get_syms_by_level(keymap, row.xKeycode, l, level, &syms);
                for (int i = 0; i < n; ++i)
                    found = found || syms[i] == row.keysym;
            }
        }
        EXPECT_TRUE(found) << "virtual key " << row.virtualKey << " X key " << row.xKeycode;
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

} // namespace
