/*
 * Decides what one key press means to a shortcut recorder, builds the recorder's texts, and pauses
 * the global hot keys while a session lasts. A view maps an X event with virtualKey(), then passes
 * the result to keyDown(), which uses mask() to build the combo. RecordingSession pairs suspend
 * with resume through one flag.
 */
#include "Brevant/ShortcutRecording.h"

#include "Brevant/KeyCodes.h"
#include "Brevant/KeyNames.h"
#include "Brevant/SpokenKeys.h"
#include "BrevantCore/AppIdentity.h"

#include <cctype>

namespace brevant {

std::uint32_t ShortcutRecording::mask(Modifiers modifiers) {
    std::uint32_t mask = 0;
    if (modifiers.control) mask |= KeyCombo::control;
    if (modifiers.option) mask |= KeyCombo::option;
    if (modifiers.shift) mask |= KeyCombo::shift;
    if (modifiers.command) mask |= KeyCombo::command;
    return mask;
}

ShortcutRecording::Result ShortcutRecording::keyDown(std::uint32_t virtualKey, Modifiers modifiers) {
    if (virtualKey == escapeKey) return {Outcome::cancel, std::nullopt};
    // The modifiers add up to one number: Control with Shift is 4096 + 512 = 4608.
    const KeyCombo combo(static_cast<int>(virtualKey), mask(modifiers));
    if (!combo.isGlobal()) return {Outcome::beep, std::nullopt};
    return {Outcome::record, combo};
}

std::optional<std::uint32_t> ShortcutRecording::virtualKey(std::uint32_t xKeycode, std::uint32_t keysym) {
    // Zero stands for no key code; a code the table lacks falls through to the keysym as well.
    if (xKeycode != 0)
        if (auto key = KeyCodes::virtualKeyForXKeycode(xKeycode)) return key;
    if (keysym == 0) return std::nullopt;
    // The keysym is tried as it came before a capital is folded: 'Q' is 81, and 81 - 65 + 97 gives
    // 113, 'q'.
    if (auto key = KeyCodes::virtualKeyForKeysym(keysym)) return key;
    // Shifted letters type their capital's keysym; the key is the letter's.
    if (keysym >= 'A' && keysym <= 'Z') return KeyCodes::virtualKeyForKeysym(keysym - 'A' + 'a');
    return std::nullopt;
}

std::string ShortcutRecording::recordAccessibility(const std::string& label) {
    std::string lower = label;
    // tolower is undefined for negative values, which bytes of UTF-8 text are where char is
    // signed, hence the cast.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "Record a shortcut to " + lower;
}

std::string ShortcutRecording::takenWarning() {
    return AppIdentity::current().name + " already uses these keys for another shortcut.";
}

std::string ShortcutRecording::removeAccessibility(const KeyCombo& combo) {
    return "Remove " + SpokenKeys::text(KeyNames::display(combo));
}

void RecordingSession::begin() {
    if (active_) return;
    // Set before the callback runs, so a begin() made from inside suspend returns at once.
    active_ = true;
    if (hotkeys_.suspend) hotkeys_.suspend();
}

void RecordingSession::end() {
    // Without a matching begin() nothing is resumed. The destructor comes through here too, so
    // whatever resume captures must outlive the session.
    if (!active_) return;
    active_ = false;
    if (hotkeys_.resume) hotkeys_.resume();
}

} // namespace brevant
