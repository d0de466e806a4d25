// The app's side of global shortcuts without a display: which bindings reach the registry, and the
// X chord each stored shortcut becomes.
#include "Brevant/Hotkeys.h"
#include "Varandel/X11/Hotkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varandel {
namespace hotkeys_tests {
namespace {

using brevant::KeyCombo;
constexpr std::uint32_t ctrlOpt = KeyCombo::control | KeyCombo::option;

// Accepts everything and notes what it was asked to register.
class AcceptingService : public brevant::HotkeyService {
  public:
    std::optional<Ref> registerHotkey(KeyCombo combo, brevant::HotkeyID) override {
        combos.push_back(combo);
        return combos.size();
    }
    void unregisterHotkey(Ref) override {}
    void installHandler(PressHandler) override {}
    std::vector<KeyCombo> combos;
};

TEST(HotkeysActionsTest, ABindingWhoseNameDiffersInCaseFromAnActionIsNeverRegistered) {
    auto service = std::make_shared<AcceptingService>();
    brevant::Hotkeys hotkeys(service);
    const KeyCombo left{123, ctrlOpt}, h{4, ctrlOpt}, j{38, ctrlOpt};
    registerActions(hotkeys,
                    Bindings{{"focusleft", {h}}, {"FocusLeft", {j}}, {"focusLeft", {left}}, {"nope", {h}}});
    EXPECT_EQ(service->combos, std::vector<KeyCombo>{left});
    EXPECT_EQ(hotkeys.registeredNames(), (std::map<std::uint32_t, std::string>{{1, "focusLeft"}}));
    EXPECT_TRUE(hotkeys.taken().empty()) << "dropped names are not reported as taken";
}

TEST(HotkeysActionsTest, HotkeysKeyChordsOfStoredShortcuts) {
    struct Case {
        const char* name;
        KeyCombo combo;
        std::optional<host::KeyChord> chord;
    };
    // X key codes are the evdev codes plus 8: Right 114, H 43, Escape 9, Return 36, F13 191.
    const std::vector<Case> cases = {
        {"control+option+right", {124, ctrlOpt}, host::KeyChord{114, 0xff53, 0x4 | 0x8}},
        {"control+option+shift+H", {4, ctrlOpt | KeyCombo::shift}, host::KeyChord{43, 'h', 0x4 | 0x8 | 0x1}},
        {"command+return", {36, KeyCombo::command}, host::KeyChord{36, 0xff0d, 0x40}},
        {"plain escape", {53, 0}, host::KeyChord{9, 0xff1b, 0}},
        {"F13 keeps its own keysym", {105, KeyCombo::control}, host::KeyChord{191, 0xffca, 0x4}},
        {"caps-lock bit is no modifier of ours", {4, ctrlOpt | 0x400}, std::nullopt},
        {"a key code the table does not know", {200, ctrlOpt}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto chord = keyChord(c.combo);
        EXPECT_EQ(chord.has_value(), c.chord.has_value()) << c.name;
        if (chord && c.chord) {
            EXPECT_EQ(chord->keycode, c.chord->keycode) << c.name;
            EXPECT_EQ(chord->keysym, c.chord->keysym) << c.name;
            EXPECT_EQ(chord->modifiers, c.chord->modifiers) << c.name;
        }
    }
}

TEST(HotkeysActionsTest, HotkeysModifierRolesFollowTheModifierMap) {
    // A keymap of four keys from key code 8, two keysyms each: Alt_L, Super_L, Num_Lock, Meta_L.
    const std::vector<std::uint32_t> keysyms = {0xffe9, 0, 0xffeb, 0, 0xff7f, 0, 0xffe7, 0};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> map; // eight rows of one key code: Shift, Lock, Control, Mod1…Mod5
        host::ModifierRoles roles;
    };
    const std::vector<Case> cases = {
        {"the usual rows", {0, 0, 0, 8, 10, 0, 9, 0}, {0x8, 0x40, 0x10}},
        {"Alt on Mod3, Super on Mod2, no NumLock", {0, 0, 0, 0, 9, 8, 0, 0}, {0x20, 0x10, 0}},
        {"Meta stands in for a missing Alt", {0, 0, 0, 0, 0, 11, 9, 0}, {0x20, 0x40, 0}},
        {"nothing mapped keeps Mod1 and Mod4", {0, 0, 0, 0, 0, 0, 0, 0}, {0x8, 0x40, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::modifierRoles(c.map, 1, keysyms, 2, 8), c.roles) << c.name;
    // Same row for NumLock and Alt: put both keys on Mod1 (two key codes per row).
    std::vector<std::uint8_t> shared(16, 0);
    shared[6] = 8;
    shared[7] = 10;
    const auto roles = host::modifierRoles(shared, 2, keysyms, 2, 8);
    EXPECT_EQ(roles, (host::ModifierRoles{0x8, 0x40, 0})) << "NumLock on Alt's row is no lock";
}

} // namespace
} // namespace hotkeys_tests
} // namespace varandel
