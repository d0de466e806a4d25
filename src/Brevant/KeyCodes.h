#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace brevant {

// Stored shortcuts name keys by macOS virtual key codes (physical keys named after the US-ANSI
// layout). This is the one table between them and X: the X key code of the same physical key (an
// evdev code plus 8, as xkbcommon and the server number keys) and the keysym that key types on a US
// layout. Shortcut names, hot-key grabs and the shortcut recorder all go through it, so the three
// can never disagree about which key a code means. Grabs go by X key code, the physical key: the
// keysym is what the key means (F13 is F13 even where X's US layout gives it a launcher keysym).
struct KeyCodeMapping {
    std::uint32_t virtualKey = 0;
    std::uint32_t xKeycode = 0;
    std::uint32_t keysym = 0;
    bool operator==(const KeyCodeMapping&) const = default;
};

class KeyCodes {
  public:
    // Every mapped key, ordered by virtual key code; each virtual key and each X key code once.
    static std::span<const KeyCodeMapping> table();

    static std::optional<KeyCodeMapping> forVirtualKey(std::uint32_t virtualKey);
    static std::optional<KeyCodeMapping> forXKeycode(std::uint32_t xKeycode);
    // The first key whose US keysym this is; a keysym typed by several keys (such as the two
    // Returns) gives the main one.
    static std::optional<KeyCodeMapping> forKeysym(std::uint32_t keysym);

    static std::optional<std::uint32_t> xKeycode(std::uint32_t virtualKey);
    static std::optional<std::uint32_t> keysym(std::uint32_t virtualKey);
    static std::optional<std::uint32_t> virtualKeyForXKeycode(std::uint32_t xKeycode);
    static std::optional<std::uint32_t> virtualKeyForKeysym(std::uint32_t keysym);
};

} // namespace brevant
