#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Json/Json.h"

namespace brevant {

// One keyboard shortcut as global hot-key registration takes it: a macOS virtual key code (a
// physical key, named after the US-ANSI layout) and a Carbon modifier mask.
struct KeyCombo {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    static constexpr std::uint32_t command = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;

    constexpr KeyCombo() = default;
    // Callers pass virtual key codes, which always fit 32 bits.
    constexpr KeyCombo(int keyCode, std::uint32_t modifiers)
        : keyCode(static_cast<std::uint32_t>(keyCode)), modifiers(modifiers) {}

    bool operator==(const KeyCombo&) const = default;

    // Holds Command, Option or Control; Shift alone does not make a shortcut global.
    constexpr bool isGlobal() const { return (modifiers & (command | option | control)) != 0; }
    // Global, on a letter, a digit or an arrow key.
    bool isSafeDefault() const;

    // {"keyCode":…,"modifiers":…} in that order.
    json::Ordered toJson() const;
    // Both keys required, each an integer in 0…4294967295; other keys are ignored.
    static std::optional<KeyCombo> fromJson(const json::Value& value);
    static std::optional<KeyCombo> fromJson(const json::Ordered& value);
};

} // namespace brevant

template <> struct std::hash<brevant::KeyCombo> {
    std::size_t operator()(const brevant::KeyCombo& k) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t{k.keyCode} << 32) | k.modifiers);
    }
};
