#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Brevant/SettingsStore.h"
#include "BrevantCore/KeyCombo.h"

namespace brevant {

// Where key names come from for keys outside the fixed table: the character a physical key types
// in the keyboard layout in use, without modifiers.
class KeyboardLayout {
  public:
    virtual ~KeyboardLayout() = default;
    // The text the key with this X key code types at its first level; nothing for a key that types
    // no printable character.
    virtual std::optional<std::string> character(std::uint32_t xKeycode) const = 0;
};

// A layout compiled by xkbcommon, from layout names or from a whole keymap's text (as an X server
// hands it out). Opens no display.
class XkbKeyboardLayout final : public KeyboardLayout {
  public:
    ~XkbKeyboardLayout() override;

    // Empty names take xkbcommon's defaults, which follow XKB_DEFAULT_LAYOUT and its siblings.
    static std::shared_ptr<XkbKeyboardLayout> fromNames(const std::string& layout = {},
                                                        const std::string& variant = {},
                                                        const std::string& options = {});
    static std::shared_ptr<XkbKeyboardLayout> fromKeymapText(const std::string& keymap);

    std::optional<std::string> character(std::uint32_t xKeycode) const override;

  private:
    struct Keymap;
    explicit XkbKeyboardLayout(std::unique_ptr<Keymap> keymap);
    std::unique_ptr<Keymap> keymap_;
};

// A layout given as the keysym each key types at its first level, as a display server reports
// its keyboard. Keys it does not list type nothing.
class KeysymKeyboardLayout final : public KeyboardLayout {
  public:
    explicit KeysymKeyboardLayout(std::map<std::uint32_t, std::uint32_t> keysyms)
        : keysyms_(std::move(keysyms)) {}
    std::optional<std::string> character(std::uint32_t xKeycode) const override;

  private:
    std::map<std::uint32_t, std::uint32_t> keysyms_;
};

// Shortcuts as Linux desktops write them (Ctrl+Alt+Left, Ctrl+Alt+H) wherever one is shown, and
// their spoken form.
class KeyNames {
  public:
    // "Ctrl", "Alt", "Shift" and "Super" for the modifiers present, always in that order, with "+"
    // between them; empty for none.
    static std::string modifierNames(std::uint32_t modifiers);
    // The fixed name of arrows, editing keys, Space and F1 to F12; else the layout's character for
    // the key, upper-cased; else "#" and the code.
    static std::string keyName(std::uint32_t keyCode);
    // The fixed name alone, for keys the table names.
    static std::optional<std::string> fixedName(std::uint32_t keyCode);
    // The modifiers' names and the key's, joined by "+": "Ctrl+Alt+Left"; the key alone without
    // modifiers.
    static std::string display(const KeyCombo& combo);
    static std::string spoken(const KeyCombo& combo);
    // The text a key of this keysym types by itself, as a key name shows it (before upper-casing):
    // a dead key's accent; nothing for keys that type control characters or nothing at all.
    static std::optional<std::string> keysymText(std::uint32_t keysym);

    // The layout key names are read from. Until one is set, the default layout that xkbcommon
    // compiles on first use; an app that learns the layout in use hands it in here (and again
    // when it changes). Passing nothing goes back to the default. Thread-safe.
    static void setLayout(std::shared_ptr<const KeyboardLayout> layout);
    static std::shared_ptr<const KeyboardLayout> layout();
    // Told after every setLayout, on the thread that set it, so shown names can be made again.
    static Subscription observeLayout(std::function<void()> changed);
};

} // namespace brevant
