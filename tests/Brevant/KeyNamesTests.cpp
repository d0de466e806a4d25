#include "Brevant/KeyCodes.h"
#include "Brevant/KeyNames.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace key_names_tests {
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

using ShortcutLabelsLinux = KeyNamesTest;

// Shortcuts are written as Linux desktops write them: Ctrl, Alt, Shift and Super in that order,
// "+" between every part, arrows and named keys by their words; the spoken form keeps words too.
TEST_F(ShortcutLabelsLinux, CombinationsAreWrittenWithLinuxWords) {
    useLayout("us");
    struct Case {
        KeyCombo combo;
        const char* display;
        const char* spoken;
    };
    const std::uint32_t ctrlAlt = KeyCombo::control | KeyCombo::option;
    const Case cases[] = {
        {{123, ctrlAlt}, "Ctrl+Alt+Left", "Control Alt Left Arrow"},
        {{124, ctrlAlt}, "Ctrl+Alt+Right", "Control Alt Right Arrow"},
        {{126, ctrlAlt | KeyCombo::command}, "Ctrl+Alt+Super+Up", "Control Alt Super Up Arrow"},
        {{125, ctrlAlt | KeyCombo::shift | KeyCombo::command},
         "Ctrl+Alt+Shift+Super+Down",
         "Control Alt Shift Super Down Arrow"},
        {{36, ctrlAlt | KeyCombo::shift}, "Ctrl+Alt+Shift+Return", "Control Alt Shift Return"},
        {{48, ctrlAlt}, "Ctrl+Alt+Tab", "Control Alt Tab"},
        {{49, KeyCombo::command}, "Super+Space", "Super Space"},
        {{51, KeyCombo::control}, "Ctrl+Backspace", "Control Backspace"},
        {{117, KeyCombo::control}, "Ctrl+Delete", "Control Delete"},
        {{53, 0}, "Escape", "Escape"},
        {{115, KeyCombo::shift}, "Shift+Home", "Shift Home"},
        {{119, KeyCombo::shift}, "Shift+End", "Shift End"},
        {{116, ctrlAlt}, "Ctrl+Alt+Page Up", "Control Alt Page Up"},
        {{121, ctrlAlt | KeyCombo::shift}, "Ctrl+Alt+Shift+Page Down", "Control Alt Shift Page Down"},
        {{122, KeyCombo::control}, "Ctrl+F1", "Control F1"},
        {{111, 0}, "F12", "F12"},
        {{4, ctrlAlt}, "Ctrl+Alt+H", "Control Alt H"},
        {{29, ctrlAlt}, "Ctrl+Alt+0", "Control Alt 0"},
        {{24, ctrlAlt}, "Ctrl+Alt+=", "Control Alt ="},
        {{12, KeyCombo::command | KeyCombo::shift | KeyCombo::option | KeyCombo::control},
         "Ctrl+Alt+Shift+Super+Q",
         "Control Alt Shift Super Q"},
        {{0, 0x0001 | 0x0400}, "A", "A"}, // bits that are no modifier of ours
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyNames::display(c.combo), c.display) << c.combo.keyCode;
        EXPECT_EQ(KeyNames::spoken(c.combo), c.spoken) << c.combo.keyCode;
    }
}

TEST_F(ShortcutLabelsLinux, ModifiersAreCtrlAltShiftSuperJoinedByPlus) {
    struct Case {
        std::uint32_t modifiers;
        const char* names;
    };
    const Case cases[] = {
        {0, ""},
        {KeyCombo::command, "Super"},
        {KeyCombo::command | KeyCombo::control, "Ctrl+Super"},
        {KeyCombo::shift | KeyCombo::option, "Alt+Shift"},
        {KeyCombo::command | KeyCombo::shift | KeyCombo::option | KeyCombo::control, "Ctrl+Alt+Shift+Super"},
        {0x0001 | 0x0400, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyNames::modifierNames(c.modifiers), c.names) << c.modifiers;
}

// Nothing a user reads about a shortcut uses the symbols or key names of another platform.
TEST_F(ShortcutLabelsLinux, NoLabelUsesAnotherPlatformsKeySymbols) {
    useLayout("us");
    const std::uint32_t all = KeyCombo::command | KeyCombo::shift | KeyCombo::option | KeyCombo::control;
    for (std::uint32_t code :
         {123u, 124u, 125u, 126u, 36u, 48u, 49u, 51u, 117u, 53u, 115u, 119u, 116u, 121u}) {
        const std::string display = KeyNames::display(KeyCombo(code, all));
        const std::string spoken = KeyNames::spoken(KeyCombo(code, all));
        for (const char* foreign : {"\u2303", "\u2325", "\u21E7", "\u2318", "\u2190", "\u2192", "\u2191",
                                    "\u2193", "\u21A9", "\u238B", "\u232B", "Option", "Command"}) {
            EXPECT_EQ(display.find(foreign), std::string::npos) << display;
            EXPECT_EQ(spoken.find(foreign), std::string::npos) << spoken;
        }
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
    EXPECT_EQ(KeyNames::keyName(123), "Left");
}

// A layout handed in as the keysyms a display server reports names keys as they type there, and
// whoever shows names hears of every new layout.
TEST_F(KeyNamesTest, AKeysymLayoutNamesKeysAsItsKeysTypeAndIsAnnounced) {
    int announced = 0;
    auto watching = KeyNames::observeLayout([&announced] { ++announced; });
    // The French layout's keys where US has W, A and 1, a dead key, and Return.
    KeyNames::setLayout(std::make_shared<brevant::KeysymKeyboardLayout>(
        std::map<std::uint32_t, std::uint32_t>{{25, XKB_KEY_z},
                                               {38, XKB_KEY_q},
                                               {10, XKB_KEY_ampersand},
                                               {34, XKB_KEY_dead_circumflex},
                                               {36, XKB_KEY_Return}}));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(KeyNames::display(KeyCombo(13, KeyCombo::control | KeyCombo::option)), "Ctrl+Alt+Z");
    EXPECT_EQ(KeyNames::keyName(0), "Q");
    EXPECT_EQ(KeyNames::keyName(18), "&");
    EXPECT_EQ(KeyNames::keyName(33), "^");
    EXPECT_EQ(KeyNames::keyName(36), "Return"); // the fixed name, not the layout's
    EXPECT_EQ(KeyNames::keyName(1), "#1");      // a key the layout does not list
    KeyNames::setLayout(nullptr);
    EXPECT_EQ(announced, 2);
    watching.cancel();
    KeyNames::setLayout(nullptr);
    EXPECT_EQ(announced, 2);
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
} // namespace key_names_tests
