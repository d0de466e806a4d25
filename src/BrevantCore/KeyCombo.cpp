/*
 * Decides whether a shortcut is fit as a default, and converts shortcuts to and from JSON. Both
 * fromJson() overloads go through one template, so plain and ordered JSON follow the same rules.
 */
#include "BrevantCore/KeyCombo.h"

#include <algorithm>
#include <array>

namespace brevant {
namespace {

// Letters, digits and arrows: keys that every layout has and no app reserves together with
// Control and Option, so they make safe defaults.
constexpr std::array<std::uint32_t, 40> lettersDigitsAndArrows = {
    0,   1,   2,   3,   4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 31, 32, 34, // letters
    35,  37,  38,  40,  45, 46,                                                         //
    18,  19,  20,  21,  22, 23, 25, 26, 28, 29,                                         // digits
    123, 124, 125, 126,                                                                 // arrows
};

// J is either JSON type. Nothing is returned unless both numbers read as 32-bit unsigned integers,
// so a caller never sees a half-filled shortcut.
template <class J> std::optional<KeyCombo> decode(const J& value) {
    const J* keyCode = json::member(value, "keyCode");
    const J* modifiers = json::member(value, "modifiers");
    if (!keyCode || !modifiers) return std::nullopt;
    auto code = json::readInteger<std::uint32_t>(*keyCode);
    auto mask = json::readInteger<std::uint32_t>(*modifiers);
    if (!code || !mask) return std::nullopt;
    KeyCombo combo;
    combo.keyCode = *code;
    combo.modifiers = *mask;
    return combo;
}

} // namespace

bool KeyCombo::isSafeDefault() const {
    // Key code 0 with Control and Option (0x1800) passes. The same key with Shift alone fails
    // isGlobal(), and key code 36 fails because the table lacks it.
    return isGlobal() && std::find(lettersDigitsAndArrows.begin(), lettersDigitsAndArrows.end(), keyCode) !=
                             lettersDigitsAndArrows.end();
}

json::Ordered KeyCombo::toJson() const {
    // The ordered type keeps insertion order, so these assignments fix the order of the keys in
    // the output.
    json::Ordered out = json::Ordered::object();
    out["keyCode"] = keyCode;
    out["modifiers"] = modifiers;
    return out;
}

std::optional<KeyCombo> KeyCombo::fromJson(const json::Value& value) {
    return decode(value);
}
std::optional<KeyCombo> KeyCombo::fromJson(const json::Ordered& value) {
    return decode(value);
}

} // namespace brevant
