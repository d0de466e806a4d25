/*
 * Checks how wide a new window's column opens and how the engine learns that width for each app.
 * openingWidth picks the width for a window, learnWidth takes one from a column of a strip, and
 * forgetLearnedWidths drops one app's or all of them. The three meet in the stored defaults:
 * learnedWidths holds a fraction per app, learnedOn the date of each learned thing. Tests write
 * these defaults directly to set the scene, then read them back to see what the engine kept.
 */
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace opening_width_tests {
namespace {

using trackertest::kMain;
using trackertest::LogCapture;
using trackertest::Rig;
using trackertest::stored;

// A window record that the engine doesn't track. It is enough for openingWidth, which is handed
// the record itself; learnWidth gets only an id, so tests put the record into wm->windows first.
std::shared_ptr<ManagedWindow> loose(WindowID id, std::string bundleID, std::string title = "t") {
    return std::make_shared<ManagedWindow>(id, 10, testHandle(id), std::move(bundleID), "App",
                                           std::move(title));
}

TEST(OpeningWidth, RuleThenLearnedThenDefault) {
    struct Case {
        const char* name;
        bool learn;
        std::optional<double> ruleWidth;
        std::optional<double> learnedWidth;
        double expected;
    };
    // A rule wins whether learning is on or off, while the switch silences a width that is already
    // stored. The stored 7.0 comes back as 1.0, the full width, so a bad number can't open a
    // column wider than the display.
    const std::vector<Case> cases{
        {"rule wins over learned", true, 0.7, 0.4, 0.7},
        {"rule even with learning off", false, 0.7, 0.4, 0.7},
        {"learned", true, std::nullopt, 0.4, 0.4},
        {"learning off ignores learned", false, std::nullopt, 0.4, 0.6},
        {"nothing: the default", true, std::nullopt, std::nullopt, 0.6},
        {"a learned width is kept usable", true, std::nullopt, 7.0, 1.0},
    };
    for (const auto& c : cases) {
        Config config;
        config.learnWidths = c.learn;
        config.defaultWidth = 0.6;
        if (c.ruleWidth)
            config.appRules.push_back(AppRule("com.example.editor", std::nullopt, false, c.ruleWidth));
        Rig rig(config);
        if (c.learnedWidth)
            rig.defaults->setValue("learnedWidths", json::Value({{"com.example.editor", *c.learnedWidth}}));
        EXPECT_DOUBLE_EQ(rig.wm->openingWidth(*loose(1, "com.example.editor")), c.expected) << c.name;
        // The rule and the learned width belong to the editor alone, so another app gets the
        // default in every case.
        EXPECT_DOUBLE_EQ(rig.wm->openingWidth(*loose(2, "com.other")), 0.6) << c.name;
    }
}

TEST(OpeningWidth, DamagedEntriesAreSkippedAndTheRestSurviveTheNextWrite) {
    Rig rig;
    rig.defaults->setValue("learnedWidths",
                           json::Value({{"com.a", "wide"}, {"com.b", 0.4}, {"com.c", nullptr}}));
    // The text and the null are left out one by one, without costing the good entry beside them;
    // com.a then opens at the default of 0.5.
    EXPECT_EQ(rig.wm->learnedWidths(), (learned::Widths{{"com.b", 0.4}}));
    EXPECT_DOUBLE_EQ(rig.wm->openingWidth(*loose(1, "com.b")), 0.4);
    EXPECT_DOUBLE_EQ(rig.wm->openingWidth(*loose(1, "com.a")), 0.5);

    rig.wm->windows[5] = loose(5, "com.d");
    Strip strip;
    strip.insertWindow(5, 0.75, std::nullopt, true);
    // Learning writes back the entries that could be read plus the new one, so this write also
    // clears the damaged ones out of the store.
    rig.wm->learnWidth(5, strip);
    EXPECT_EQ(stored(*rig.defaults, "learnedWidths"), json::Value({{"com.b", 0.4}, {"com.d", 0.75}}));

    // When the whole value is no object, it reads as nothing learned.
    rig.defaults->setValue("learnedWidths", json::Value(3));
    EXPECT_TRUE(rig.wm->learnedWidths().empty());
}

// A column teaches its width only when every window the manager knows in it is of one app, and
// only when the width moved by more than a thousandth.
TEST(OpeningWidth, LearningFromAColumn) {
    struct Case {
        const char* name;
        std::vector<std::string> apps; // one per window of the column; "" for a window not tracked
        double width;
        std::optional<double> storedBefore;
        bool learn;
        std::optional<double> storedAfter;
        std::string logged;
    };
    // From 0.5, a width of 0.5004 is 0.0004 away and changes nothing. 0.502 is 0.002 away and is
    // stored, though the log, in whole percent, still says 50%. 0.125 is 12.5% and is logged as
    // 13%; it is exact in binary, so the case really tests a half. An app known only by its
    // process number learns nothing.
    const std::vector<Case> cases{
        {"one window", {"com.x"}, 0.5, std::nullopt, true, 0.5, "com.x opens 50% wide from now on"},
        {"two of one app",
         {"com.x", "com.x"},
         0.6,
         std::nullopt,
         true,
         0.6,
         "com.x opens 60% wide from now on"},
        {"two apps", {"com.x", "com.y"}, 0.6, std::nullopt, true, std::nullopt, ""},
        {"untracked windows are ignored",
         {"", "com.x"},
         0.6,
         std::nullopt,
         true,
         0.6,
         "com.x opens 60% wide from now on"},
        {"within a thousandth", {"com.x"}, 0.5004, 0.5, true, 0.5, ""},
        {"just past it", {"com.x"}, 0.502, 0.5, true, 0.502, "com.x opens 50% wide from now on"},
        {"halves round away from zero",
         {"com.x"},
         0.125,
         std::nullopt,
         true,
         0.125,
         "com.x opens 13% wide from now on"},
        {"learning off", {"com.x"}, 0.7, std::nullopt, false, std::nullopt, ""},
        {"a stand-in identifier", {"pid.812"}, 0.7, std::nullopt, true, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        Config config;
        config.learnWidths = c.learn;
        Rig rig(config);
        if (c.storedBefore)
            rig.defaults->setValue("learnedWidths", json::Value({{"com.x", *c.storedBefore}}));
        std::vector<WindowID> ids;
        for (std::size_t i = 0; i < c.apps.size(); ++i) {
            const WindowID id = static_cast<WindowID>(100 + i);
            ids.push_back(id);
            if (!c.apps[i].empty()) rig.wm->windows[id] = loose(id, c.apps[i]);
        }
        Strip strip({Column(ids, c.width)});
        // Its width of 0.3 must not be learned for com.z, which the limit of one stored width
        // below would reveal.
        strip.insertWindow(999, 0.3, std::nullopt, false); // another column, of nobody
        rig.wm->windows[999] = loose(999, "com.z");

        LogCapture log;
        // Asks through the column's last window, which is tracked in each case, also where the
        // first one is not.
        rig.wm->learnWidth(ids.back(), strip);
        const auto widths = rig.wm->learnedWidths();
        EXPECT_EQ(widths.contains("com.x") ? std::optional(widths.at("com.x")) : std::nullopt, c.storedAfter)
            << c.name;
        EXPECT_LE(widths.size(), 1u) << c.name;
        const auto messages = log.messages("layout");
        if (c.logged.empty()) {
            EXPECT_TRUE(messages.empty()) << c.name;
            // No date is written when nothing is learned, not even where a width was stored
            // before.
            EXPECT_EQ(rig.wm->learnedDates().size(), 0u) << c.name;
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{c.logged}) << c.name;
            EXPECT_TRUE(rig.wm->learnedDates().contains("width com.x")) << c.name;
        }
    }
}

TEST(OpeningWidth, ForgettingOneOrAll) {
    Rig rig;
    rig.defaults->setValue("learnedWidths", json::Value({{"com.a", 0.4}, {"com.b", 0.6}}));
    // Dates of widths and of own sizes share this object, told apart by the first word of the key.
    // Forgetting widths must take only the width keys, so ownSize com.a outlives both calls.
    rig.defaults->setValue("learnedOn",
                           json::Value({{"width com.a", 1.0}, {"width com.b", 2.0}, {"ownSize com.a", 3.0}}));
    LogCapture log;
    rig.wm->forgetLearnedWidths("com.a");
    EXPECT_EQ(stored(*rig.defaults, "learnedWidths"), json::Value({{"com.b", 0.6}}));
    EXPECT_EQ(stored(*rig.defaults, "learnedOn"),
              json::Value({{"width com.b", 2.0}, {"ownSize com.a", 3.0}}));
    rig.wm->forgetLearnedWidths(std::nullopt);
    // Forgetting all leaves an empty object in the store rather than no value.
    EXPECT_EQ(stored(*rig.defaults, "learnedWidths"), json::Value::object());
    EXPECT_EQ(stored(*rig.defaults, "learnedOn"), json::Value({{"ownSize com.a", 3.0}}));
    EXPECT_EQ(log.messages("layout"),
              (std::vector<std::string>{"com.a's widths forgotten", "learned widths forgotten"}));
}

// Windows found when tiling starts open at their app's width; a width learned from a resize is
// what the app's next window gets, through the defaults.
TEST(OpeningWidth, LearnedWidthsRoundTripIntoNewColumns) {
    Rig rig;
    rig.defaults->setValue("learnedWidths", json::Value({{"com.a", 0.4}}));
    rig.system().addApp(10, "com.a", "A");
    rig.system().addApp(20, "com.b", "B");
    const WindowID a = rig.system().addWindow(10, "a", {100, 100, 500, 400}).id;
    const WindowID b = rig.system().addWindow(20, "b", {700, 100, 500, 400}).id;
    rig.startAndSettle();
    const Strip* strip = rig.findStrip(kMain);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->windows(), (std::vector<WindowID>{a, b}));
    EXPECT_DOUBLE_EQ(strip->columns[0].width, 0.4);
    EXPECT_DOUBLE_EQ(strip->columns[1].width, 0.5);

    // Only a copy of the strip is widened, and the engine's own strip is not touched. So 2/3 can
    // reach b2 below only by way of the stored width.
    Strip wider = *strip;
    wider.columns[1].width = 2.0 / 3.0;
    rig.wm->learnWidth(b, wider);
    EXPECT_DOUBLE_EQ(rig.wm->openingWidth(*loose(77, "com.b")), 2.0 / 3.0);

    const WindowID b2 = rig.system().addWindow(20, "b2", {300, 100, 500, 400}).id;
    rig.tracker().discoverWindow(testHandle(b2), 20);
    rig.advance(1);
    const Strip* after = rig.findStrip(kMain);
    ASSERT_TRUE(after);
    // Looked up by id, because the column b2 lands in depends on where the focus is.
    auto at = after->locate(b2);
    ASSERT_TRUE(at);
    EXPECT_DOUBLE_EQ(after->columns[at->column].width, 2.0 / 3.0);
}

} // namespace
} // namespace opening_width_tests
} // namespace varandel
