#include "Brevant/SpokenKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(SpokenKeys, TurnsSymbolsIntoWords) {
    struct Case {
        const char* input;
        const char* spoken;
    };
    const Case cases[] = {
        {"\u2303\u2325\u2190", "Control Alt Left Arrow"},
        {"\u2303\u2325H", "Control Alt H"},
        {"Press \u2318Q.", "Press Super Q."},
        {"(\u2318\u21E7Space)", "(Super Shift Space)"},
        {"\u2318.", "Super."},
        {"", ""},
        {"\u238B", "Escape"},
        {"\u2303\u2325 \u2190 \u2192", "Control Alt Left Arrow Right Arrow"},
        {"Hold \u2303\u2325 and press \u2318 \u2193 to flip",
         "Hold Control Alt and press Super Down Arrow to flip"},
        {"\u21DE, \u21DF; \u2196: \u2198? \u21A9! \u21E5", "Page Up, Page Down; Home: End? Return! Tab"},
        {"\u232B\u2326", "Delete Forward Delete"},
        {"  plain  text  ", "plain text"},
        {"line\n\u2318Q", "line\nSuper Q"},
        {"\t\u2318\t", "Super"},
        {"\u2318\u0301", "\u2318\u0301"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brevant::SpokenKeys::text(c.input), c.spoken) << c.input;
}

} // namespace
