#include "Brevant/SpokenKeys.h"

#include <gtest/gtest.h>

namespace spoken_keys_tests {
namespace {

// Shortcuts in a text are read as words; the words around them stay as they are.
TEST(SpokenKeys, ShortcutsAreReadAsWords) {
    struct Case {
        const char* input;
        const char* spoken;
    };
    const Case cases[] = {
        {"Ctrl+Alt+Left", "Control Alt Left Arrow"},
        {"Ctrl+Alt+H", "Control Alt H"},
        {"Press Super+Q.", "Press Super Q."},
        {"(Super+Shift+Space)", "(Super Shift Space)"},
        {"Super+.", "Super ."},
        {"", ""},
        {"Escape", "Escape"},
        {"Ctrl+Alt+Left / Right", "Control Alt Left Arrow / Right"},
        {"Hold Ctrl+Alt and press Super+Down to flip", "Hold Control Alt and press Super Down Arrow to flip"},
        {"Ctrl+Alt+Shift+Super+Page Up, Ctrl+Page Down; Alt+Home: Shift+End? Ctrl+Return! Alt+Tab",
         "Control Alt Shift Super Page Up, Control Page Down; Alt Home: Shift End? Control Return! Alt Tab"},
        {"Ctrl+Backspace Ctrl+Delete Ctrl+Escape", "Control Backspace Control Delete Control Escape"},
        {"Cycle width (Ctrl+Alt+R) steps through", "Cycle width (Control Alt R) steps through"},
        {"Ctrl+Alt++", "Control Alt +"},
        {"Ctrl+Alt+F10 and Ctrl+F1", "Control Alt F10 and Control F1"},
        {"Ctrl+Alt+\u00D6", "Control Alt \u00D6"},
        {"Ctrl+Alt + scroll", "Control Alt + scroll"}, // a "+" with a blank after it is text
        {"  plain  text  ", "plain text"},
        {"line\nSuper+Q", "line\nSuper Q"},
        {"\tSuper\t", "Super"},
        // Words that only begin like a modifier, and key names with no "+" before them, stay.
        {"Altogether Shifted Supernova Left Up", "Altogether Shifted Supernova Left Up"},
        {"Ctrl+Alt+Lx", "Control Alt Lx"},
        {"xCtrl+Alt", "xCtrl+Alt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brevant::SpokenKeys::text(c.input), c.spoken) << c.input;
}

} // namespace
} // namespace spoken_keys_tests
