#include "Brevant/SpokenKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(SpokenKeys, TurnsSymbolsIntoWords) {
    struct Case {
        const char* input;
        const char* spoken;
    };
    const Case cases[] = {
        {"\u2303\u2325\u2190", "Control Option Left Arrow"},
        {"\u2303\u2325H", "Control Option H"},
        {"Press \u2318Q.", "Press Command Q."},
        {"(\u2318\u21E7Space)", "(Command Shift Space)"},
        {"\u2318.", "Command."},
        {"", ""},
        {"\u238B", "Escape"},
        {"\u2303\u2325 \u2190 \u2192", "Control Option Left Arrow Right Arrow"},
        {"Hold \u2303\u2325 and press \u2318 \u2193 to flip",
         "Hold Control Option and press Command Down Arrow to flip"},
        {"\u21DE, \u21DF; \u2196: \u2198? \u21A9! \u21E5", "Page Up, Page Down; Home: End? Return! Tab"},
        {"\u232B\u2326", "Delete Forward Delete"},
        {"  plain  text  ", "plain text"},
        {"line\n\u2318Q", "line\nCommand Q"},
        {"\t\u2318\t", "Command"},
        {"\u2318\u0301", "\u2318\u0301"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brevant::SpokenKeys::text(c.input), c.spoken) << c.input;
}

} // namespace
