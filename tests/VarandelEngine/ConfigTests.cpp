/*
 * Checks how Config and its AppRule entries are read from JSON, brought up to date, written back
 * and turned into values fit for use. Decoding fails only for text that is not a JSON object;
 * inside an object a bad value falls back to its default and is named in fellBack, with the
 * original kept in unreadable. Out-of-range numbers are stored as they are, and the usable
 * methods, layout and inputOptions clamp them when they are read. The helpers decoded and config
 * carry most decoding tests, and everythingChanged feeds those that encode.
 */
#include "VarandelEngine/Config.h"

#include "BrevantCore/SettingsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace varandel {
namespace config_tests {
namespace {

using brevant::KeyCombo;

// ASSERT macros need a function that returns void, so a failure is recorded with ADD_FAILURE and a
// default result is returned. The calling test then goes on, and its later mismatches may simply
// follow from that first failure.
ConfigDecoding decoded(const std::string& text) {
    // decode takes either text or a json::Value. The explicit string_view selects the one that
    // parses text.
    auto result = Config::decode(std::string_view(text));
    if (!result) {
        ADD_FAILURE() << "did not decode: " << text;
        return {};
    }
    return *result;
}

Config config(const std::string& text) {
    return decoded(text).config;
}

// Returns the keys in the order the object holds them, which is what lets the encoding tests check
// order as well as presence.
std::vector<std::string> keysOf(const json::Ordered& o) {
    std::vector<std::string> keys;
    for (auto it = o.begin(); it != o.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// A missing key is not an error: fellBack stays empty although every setting takes its default.
// The object has no bindingsVersion either, and yet the result carries the current version 3.
TEST(ConfigDecoding, EmptyObjectGivesTheDefaultsMigratedToTheCurrentVersion) {
    ConfigDecoding d = decoded("{}");
    EXPECT_EQ(d.config, Config{});
    EXPECT_EQ(d.config.bindingsVersion, 3);
    EXPECT_TRUE(d.fellBack.empty());
    const Config c;
    // The doubles are compared exactly, so a default rounded to 0.333 or 0.667 would fail.
    EXPECT_EQ(c.presetWidths, (std::vector<double>{0.3333333333333333, 0.5, 0.6666666666666666}));
    EXPECT_EQ(c.borderColor, (RGBA{0.25, 0.56, 1, 1}));
    EXPECT_EQ(c.bindings, defaultBindings());
}

// Valid JSON that is no object, such as [] or 12, is refused in the same way as broken text such
// as the cut-off {"gap":. Callers get an empty result, not a default config, and must handle it.
TEST(ConfigDecoding, OnlyTopLevelNonObjectsFail) {
    for (const char* text : {"[]", "\"config\"", "12", "null", "true", "not json at all", "{\"gap\":"})
        EXPECT_FALSE(Config::decode(std::string_view(text)).has_value()) << text;
}

// An absent key and a null both give the default in silence, while a value of the wrong type gives
// the default and a report: {"gap":null} and {"gap":"12"} both end at 10, but only the second is
// listed in fellBack.
TEST(ConfigDecoding, EachKeyFallsBackOnItsOwn) {
    struct Case {
        const char* json;
        double gap;
        CenterMode center;
        bool reported; // the value was there but could not be read
    };
    const Case cases[] = {
        {R"({"gap":12})", 12, CenterMode::onOverflow, false},
        {R"({"gap":"12"})", 10, CenterMode::onOverflow, true},
        {R"({"gap":null})", 10, CenterMode::onOverflow, false},
        {R"({"gap":[12]})", 10, CenterMode::onOverflow, true},
        {R"({"gap":-4})", -4, CenterMode::onOverflow, false}, // kept as stored; made usable where used
        {R"({"Gap":5})", 10, CenterMode::onOverflow, false},  // keys are case-sensitive, unknown ones ignored
        {R"({"centerMode":"always","gap":3})", 3, CenterMode::always, false},
        {R"({"centerMode":"OnOverflow"})", 10, CenterMode::onOverflow, true},
        {R"({"centerMode":"never","centerMode2":"always"})", 10, CenterMode::never, false},
    };
    for (const auto& c : cases) {
        ConfigDecoding d = decoded(c.json);
        EXPECT_EQ(d.config.gap, c.gap) << c.json;
        EXPECT_EQ(d.config.centerMode, c.center) << c.json;
        EXPECT_EQ(!d.fellBack.empty(), c.reported) << c.json;
        // Built from the defaults plus the two settings of the row, so comparing whole configs
        // also shows that a bad value disturbed no other setting.
        Config expected;
        expected.gap = c.gap;
        expected.centerMode = c.center;
        EXPECT_EQ(d.config, expected) << c.json;
    }
}

// JSON has no infinity or NaN, so the value is built in memory instead of parsed. Accepting them
// would give a config that could not be saved again. One NaN costs the whole presetWidths list,
// while dimAmount next to it is still read.
TEST(ConfigDecoding, NumbersThatCannotBeWrittenBackAreUnreadable) {
    json::Value value = json::Value::object();
    value["gap"] = std::numeric_limits<double>::infinity();
    value["presetWidths"] = json::Value::array({0.5, std::nan("")});
    value["dimAmount"] = 0.3;
    auto d = Config::decode(value);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->config.gap, 10);
    EXPECT_EQ(d->config.presetWidths, Config{}.presetWidths);
    EXPECT_EQ(d->config.dimAmount, 0.3);
    EXPECT_EQ(d->fellBack, (std::vector<std::string>{"gap", "presetWidths"}));
    EXPECT_TRUE(json::write(d->config.toJson()).has_value());
}

// 4.0 is whole and counts as 4; 3.5 and 99999999999, which does not fit a 32-bit int, both leave
// the default 3. Enum names must match to the letter, so "Minimap" leaves icons.
TEST(ConfigDecoding, IntegersMustBeWholeAndEnumsExact) {
    struct Case {
        const char* json;
        int fingers;
        StripIndicator indicator;
        OwnSizeWindows ownSize;
    };
    const Case cases[] = {
        {R"({"swipeFingers":4})", 4, StripIndicator::icons, OwnSizeWindows::float_},
        {R"({"swipeFingers":4.0})", 4, StripIndicator::icons, OwnSizeWindows::float_},
        {R"({"swipeFingers":3.5})", 3, StripIndicator::icons, OwnSizeWindows::float_},
        {R"({"swipeFingers":99999999999})", 3, StripIndicator::icons, OwnSizeWindows::float_},
        {R"({"stripIndicator":"minimap","ownSizeWindows":"tile"})", 3, StripIndicator::minimap,
         OwnSizeWindows::tile},
        {R"({"stripIndicator":"Minimap","ownSizeWindows":"Float"})", 3, StripIndicator::icons,
         OwnSizeWindows::float_},
    };
    for (const auto& c : cases) {
        Config got = config(c.json);
        EXPECT_EQ(got.swipeFingers, c.fingers) << c.json;
        EXPECT_EQ(got.stripIndicator, c.indicator) << c.json;
        EXPECT_EQ(got.ownSizeWindows, c.ownSize) << c.json;
    }
}

// One bad element discards the whole value of its top-level key. A list is not read in part, since
// saving it afterwards would lose the rest for good: the good rule "a.b" is dropped along with the
// entry that has no bundleID, and a valid "undo" goes with a "redo" lacking its modifiers.
TEST(ConfigDecoding, WholeValuesFallBackAndAreReportedWithTheirOriginals) {
    struct Case {
        const char* json;
        const char* key;
    };
    const Case cases[] = {
        {R"({"appRules":[{"bundleID":"a.b","float":true},{"float":true}]})", "appRules"},
        {R"({"presetWidths":[0.5,"wide"]})", "presetWidths"},
        {R"({"disabledDisplays":["one",2]})", "disabledDisplays"},
        {R"({"borderColor":{"r":1,"g":0,"b":0}})", "borderColor"},
        {R"({"bindings":{"undo":[{"keyCode":6,"modifiers":6144}],"redo":[{"keyCode":6}]}})", "bindings"},
        {R"({"bindings":{"undo":{"keyCode":6,"modifiers":6144}}})", "bindings"},
        {R"({"bindings":{"undo":[{"keyCode":-1,"modifiers":6144}]}})", "bindings"},
    };
    for (const auto& c : cases) {
        ConfigDecoding d = decoded(c.json);
        EXPECT_EQ(d.config, Config{}) << c.json;
        ASSERT_EQ(d.fellBack, (std::vector<std::string>{c.key})) << c.json;
        // The unreadable original is handed back untouched, so it can be kept before it is overwritten.
        auto original = json::parse(c.json);
        ASSERT_TRUE(original);
        EXPECT_EQ(d.unreadable.at(c.key), original->at(c.key)) << c.json;
    }
}

// Decoding checks types, not sense. An empty preset list, a negative gap and a single swipe finger
// are all kept, and so is an action without a default, so code that reads these fields directly
// must cope with them.
TEST(ConfigDecoding, ValuesAreNotRangeChecked) {
    Config c = config(R"({"presetWidths":[],"gap":-3,"bindings":{"noSuchAction":[]},"swipeFingers":1})");
    EXPECT_TRUE(c.presetWidths.empty());
    EXPECT_EQ(c.gap, -3);
    EXPECT_EQ(c.swipeFingers, 1);
    ASSERT_TRUE(c.bindings.contains("noSuchAction"));
    EXPECT_EQ(c.bindings.size(), 58u); // the stray entry plus every default
}

// The old keys count only where the new one gives no answer. A readable stripIndicator beats
// minimap, but "bogus" lets minimap false turn the indicator off. In the same way an empty
// appRules list is an answer and hides floatingApps, while the unreadable "x" brings the old list
// back.
TEST(ConfigDecoding, LegacyKeys) {
    struct Case {
        const char* json;
        StripIndicator indicator;
        std::vector<std::string> floatingRules; // bundle ids of the rules, all floating plain rules
    };
    // The two old keys are read together: a wrong type in either one discards both. With minimap
    // "no" the valid floatingApps list is ignored, and a 7 inside floatingApps keeps minimap false
    // from having any effect. A null counts as absent and does no such harm.
    const Case cases[] = {
        {R"({"minimap":false})", StripIndicator::off, {}},
        {R"({"minimap":true})", StripIndicator::icons, {}},
        {R"({"minimap":false,"stripIndicator":"minimap"})", StripIndicator::minimap, {}},
        {R"({"minimap":false,"stripIndicator":"bogus"})", StripIndicator::off, {}},
        {R"({"minimap":"no","floatingApps":["a.one","b.two"]})", StripIndicator::icons, {}},
        {R"({"minimap":false,"floatingApps":["a.one",7]})", StripIndicator::icons, {}},
        {R"({"floatingApps":["a.one","b.two"]})", StripIndicator::icons, {"a.one", "b.two"}},
        {R"({"floatingApps":["a.one","b.two"],"appRules":[]})", StripIndicator::icons, {}},
        {R"({"floatingApps":["a.one","b.two"],"appRules":"x"})", StripIndicator::icons, {"a.one", "b.two"}},
        {R"({"floatingApps":[" spaced "]})", StripIndicator::icons, {" spaced "}},
        {R"({"minimap":null,"floatingApps":["a.one"]})", StripIndicator::icons, {"a.one"}},
    };
    for (const auto& c : cases) {
        Config got = config(c.json);
        EXPECT_EQ(got.stripIndicator, c.indicator) << c.json;
        std::vector<AppRule> expected;
        // Each old entry becomes a floating rule without a title filter, and its bundle ID is
        // taken over unchanged, including the spaces in " spaced ".
        for (const auto& id : c.floatingRules)
            expected.emplace_back(id, std::nullopt, true);
        EXPECT_EQ(got.appRules, expected) << c.json;
        // Legacy keys are never written back.
        auto out = got.toJson();
        EXPECT_FALSE(out.contains("minimap"));
        EXPECT_FALSE(out.contains("floatingApps"));
    }
}

// Within a rule only a missing bundleID makes the list unreadable. The other members fall back one
// at a time: "sideways" becomes besideFocus, "yes" becomes false and "half" becomes no width.
TEST(ConfigRules, DecodingTrimsAndForgives) {
    Config c =
        config("{\"appRules\":[{\"bundleID\":\" org.x \",\"titleContains\":\"  \",\"placement\":\"sideways\","
               "\"strip\":\"  Work \\n\",\"float\":\"yes\",\"width\":\"half\"},"
               "{\"bundleID\":\"org.y\",\"titleContains\":\"\\u00a0Mail\\u3000\",\"placement\":\"end\","
               "\"width\":0.4,"
               "\"float\":true,\"strip\":null}]}");
    ASSERT_EQ(c.appRules.size(), 2u);
    const AppRule& a = c.appRules[0];
    EXPECT_EQ(a.bundleID, " org.x "); // kept as written
    // A filter made of blanks becomes no filter at all. Kept as an empty text it would make this a
    // title rule instead of a plain one.
    EXPECT_EQ(a.titleContains, std::nullopt);
    EXPECT_EQ(a.placement, AppRule::Placement::besideFocus);
    EXPECT_EQ(a.strip, "Work");
    EXPECT_FALSE(a.float_);
    EXPECT_EQ(a.width, std::nullopt);
    const AppRule& b = c.appRules[1];
    // The no-break space and the ideographic space around the word are trimmed too, so trimming
    // must not stop at ASCII blanks.
    EXPECT_EQ(b.titleContains, "Mail");
    EXPECT_EQ(b.placement, AppRule::Placement::end);
    EXPECT_EQ(b.width, 0.4);
    EXPECT_TRUE(b.float_);
    EXPECT_EQ(b.strip, std::nullopt);
    // The identity joins bundle ID and title filter with a line break; without a filter it is the
    // bundle ID alone. Two rules for one app with different filters thus stay apart.
    EXPECT_EQ(b.id(), "org.y\nMail");
    EXPECT_EQ(a.id(), " org.x ");
}

// Optional members that are unset are left out, not written as null, while float and placement are
// written even at their defaults.
TEST(ConfigRules, EncodingWritesOptionalMembersOnlyWhenSet) {
    AppRule plain("org.a");
    EXPECT_EQ(keysOf(plain.toJson()), (std::vector<std::string>{"bundleID", "float", "placement"}));
    AppRule full("org.a", "mail", true, 0.5, AppRule::Placement::start, "Work");
    EXPECT_EQ(keysOf(full.toJson()), (std::vector<std::string>{"bundleID", "titleContains", "float", "width",
                                                               "placement", "strip"}));
    EXPECT_EQ(full.toJson()["placement"], "start");
    // Goes through text and back, so the check covers what would really be stored and not just the
    // object in memory.
    auto back = AppRule::fromJson(json::Value::parse(full.toJson().dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, full);
}

TEST(ConfigRules, TitleRulesWinWhereverTheyStand) {
    Config c;
    c.appRules = {AppRule("com.mail"), AppRule("com.mail", "inbox", true), AppRule("com.notes", "draft"),
                  AppRule("com.mail", "Inbox", false, 0.7)};
    struct Case {
        const char* bundle;
        const char* title;
        int rule; // index into appRules, -1 for none
    };
    const Case cases[] = {
        {"com.mail", "My INBOX (3)", 1}, // the earlier matching title rule
        {"com.mail", "Compose", 0},      // no title rule matches: the plain rule
        {"Com.Mail", "My Inbox", -1},    // bundle identifiers compare exactly
        {"com.notes", "Todo", -1},       // a title rule that does not match is never used
        {"com.notes", "Draft 2", 2},     {"com.other", "inbox", -1},
    };
    for (const auto& c2 : cases) {
        // The result points into appRules and is compared by address, which tells apart rules with
        // equal content. Such a pointer is valid only until the vector is changed.
        const AppRule* got = c.rule(c2.bundle, c2.title);
        const AppRule* expected = c2.rule < 0 ? nullptr : &c.appRules[c2.rule];
        EXPECT_EQ(got, expected) << c2.bundle << " / " << c2.title;
    }
    // Without a title only a plain rule can answer, so "com.notes" gives null here although
    // hasTitleRules reports true for it. A caller that gets null may need the title before it can
    // conclude that no rule applies.
    EXPECT_EQ(c.rule("com.mail"), &c.appRules[0]);
    EXPECT_EQ(c.rule("com.notes"), nullptr);
    EXPECT_TRUE(c.hasTitleRules("com.notes"));
    EXPECT_TRUE(c.hasTitleRules("com.mail"));
    EXPECT_FALSE(c.hasTitleRules("com.other"));

    // A title rule placed before the plain rule still wins for matching titles.
    Config reversed;
    reversed.appRules = {AppRule("com.mail", "inbox"), AppRule("com.mail", std::nullopt, true)};
    EXPECT_EQ(reversed.rule("com.mail", "Inbox"), &reversed.appRules[0]);
    EXPECT_EQ(reversed.rule("com.mail", "Sent"), &reversed.appRules[1]);
}

// Case is ignored beyond ASCII as well, in Cyrillic, Greek and accented Latin, but "cafe" does not
// find "Café". An empty title satisfies no filter, and a rule without a filter applies to any
// title.
TEST(ConfigRules, TitleMatchingIgnoresCaseButNotMarks) {
    struct Case {
        const char* filter;
        const char* title;
        bool applies;
    };
    const Case cases[] = {
        {"mail", "MAIL", true},         {"почта", "Входящие — ПОЧТА", true}, {"ΣΟΦΙΑ", "σοφια", true},
        {"cafe", "Café menu", false},   {"Café", "CAFÉ MENU", true},         {"x", "", false},
        {"long filter", "long", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppRule("a", c.filter).applies(c.title), c.applies) << c.filter;
    EXPECT_TRUE(AppRule("a").applies("anything"));
}

// Lists the identities of floating rules only, so "B" is left out, and the order is that of
// appRules.
TEST(ConfigRules, FloatRulesAreIdentitiesInOrder) {
    Config c;
    c.appRules = {AppRule("A", std::nullopt, true), AppRule("A", "pip", true),
                  AppRule("B", std::nullopt, false)};
    EXPECT_EQ(c.floatRules(), (std::vector<std::string>{"A", "A\npip"}));
}

KeyCombo k(int code, std::uint32_t mods) {
    return KeyCombo(code, mods);
}

// A version below 3 runs the steps it has not yet had, and each step replaces a shortcut only if
// it still equals the default of its time. A stored "wider" on key 24 with ctrlOpt ends up on key
// 13 when the version is missing, but stays on 24 at version 2, where the first step is skipped.
TEST(ConfigMigration, StoredShortcutsMoveToTodaysDefaultsOneGenerationAtATime) {
    // The JSON below writes these masks as numbers: 6144 is the value compared with co, and 6656
    // the one compared with cos.
    const std::uint32_t co = ShortcutMasks::ctrlOpt, cos = ShortcutMasks::ctrlOptShift;
    struct Case {
        const char* name;
        std::string json;
        int version;
        std::vector<std::pair<std::string, std::vector<KeyCombo>>> expect;
    };
    // The whole list of an action is compared with the old default. The same combination stored
    // twice therefore counts as the user's own choice and is left alone.
    const Case cases[] = {
        {"first generation without a version",
         R"({"bindings":{"wider":[{"keyCode":24,"modifiers":6144}],"stackLeft":[{"keyCode":30,"modifiers":6144}]}})",
         3,
         {{"wider", {k(13, co)}}, {"stackLeft", {k(0, co)}}}},
        {"a changed first-generation entry stays",
         R"({"bindings":{"wider":[{"keyCode":24,"modifiers":6656}]}})",
         3,
         {{"wider", {k(24, cos)}}}},
        {"two combinations are not the one-combination default",
         R"({"bindings":{"wider":[{"keyCode":24,"modifiers":6144},{"keyCode":24,"modifiers":6144}]}})",
         3,
         {{"wider", {k(24, co), k(24, co)}}}},
        {"version 2 runs only the second generation",
         R"({"bindingsVersion":2,"bindings":{"wider":[{"keyCode":24,"modifiers":6144}],
             "taller":[{"keyCode":9,"modifiers":6144}]}})",
         3,
         {{"wider", {k(24, co)}}, {"taller", {k(13, cos)}}}},
        {"version 1 runs both",
         R"({"bindingsVersion":1,"bindings":{"narrower":[{"keyCode":13,"modifiers":6656}]}})",
         3,
         {{"narrower", {k(1, co)}}}},
        {"a later version runs none and is kept",
         R"({"bindingsVersion":7,"bindings":{"wider":[{"keyCode":24,"modifiers":6144}]}})",
         7,
         {{"wider", {k(24, co)}}}},
        {"an unreadable version counts as 1",
         R"({"bindingsVersion":"3","bindings":{"taller":[{"keyCode":9,"modifiers":6144}]}})",
         3,
         {{"taller", {k(13, cos)}}}},
        {"an emptied action keeps no shortcut; missing ones get defaults",
         R"({"bindingsVersion":3,"bindings":{"undo":[]}})",
         3,
         {{"undo", {}}, {"redo", {k(6, cos)}}, {"focus5", {k(23, co)}}}},
        {"one malformed combination gives every default",
         R"({"bindings":{"undo":[],"redo":[{"keyCode":6,"modifiers":"x"}]}})",
         3,
         {{"undo", {k(6, co)}}}},
    };
    for (const auto& c : cases) {
        Config got = config(c.json);
        EXPECT_EQ(got.bindingsVersion, c.version) << c.name;
        for (const auto& [action, combos] : c.expect) {
            ASSERT_TRUE(got.bindings.contains(action)) << c.name << ": " << action;
            EXPECT_EQ(got.bindings.at(action), combos) << c.name << ": " << action;
        }
        // Whatever was stored, each action with a default must be present afterwards. An empty
        // list such as "undo":[] counts as present, so a removed shortcut does not come back.
        for (const auto& [action, combos] : defaultBindings())
            EXPECT_TRUE(got.bindings.contains(action)) << c.name << ": " << action;
    }
}

// Calls one step on small made-up tables and changes stored in place. "retired" equals its old
// default and has no current one, so it goes; "kept" takes both new combinations; "changed" has
// modifiers 9 where the old default has 3, so it stays. "absent" was not stored and is not added,
// because filling in missing defaults is no part of this step.
TEST(ConfigMigration, AnOldDefaultWithoutACurrentOneIsRemoved) {
    Bindings stored{{"retired", {k(1, 1)}}, {"kept", {k(2, 2)}}, {"changed", {k(3, 9)}}};
    const Bindings old{
        {"retired", {k(1, 1)}}, {"kept", {k(2, 2)}}, {"changed", {k(3, 3)}}, {"absent", {k(4, 4)}}};
    const Bindings current{{"kept", {k(5, 5), k(6, 6)}}, {"changed", {k(7, 7)}}};
    Config::replaceOldDefaults(stored, old, current);
    EXPECT_EQ(stored, (Bindings{{"kept", {k(5, 5), k(6, 6)}}, {"changed", {k(3, 9)}}}));
}

// Sets each of the 35 settings that are encoded. A new setting belongs here too, with a value
// other than its default: a field lost on the way would otherwise come back as the default and go
// unnoticed.
Config everythingChanged() {
    Config c;
    c.gap = 14.5;
    c.defaultWidth = 0.6;
    c.learnWidths = false;
    c.presetWidths = {0.25, 0.75};
    c.centerMode = CenterMode::always;
    c.animate = false;
    c.animationDuration = 0.3;
    c.focusBorder = true;
    c.borderWidth = 5;
    c.borderColor = {0.1, 0.2, 0.3, 0.4};
    c.borderRadius = 8;
    c.dimInactive = true;
    c.dimAmount = 0.45;
    c.stripIndicator = StripIndicator::minimap;
    c.stripIndicatorAlways = true;
    c.edgeTabs = true;
    c.decorationsInCaptures = true;
    c.overviewPreviews = true;
    c.timelineOnModifiers = false;
    c.timelineLabels = TimelineLabels::windowTitle;
    c.timelineLook = TimelineLook::glass;
    c.swipeEnabled = false;
    c.swipeFingers = 4;
    c.swipeSensitivity = 2.25;
    c.chordScroll = false;
    c.ownSizeWindows = OwnSizeWindows::tile;
    c.focusFollowsMouse = true;
    c.mouseFollowsFocus = true;
    // The filter contains accented letters and a slash, so the round trip also covers escaping and
    // UTF-8.
    c.appRules = {AppRule("org.a", "Päivä/ü", true, 0.4, AppRule::Placement::end, "Chat"), AppRule("org.b")};
    c.scratchpadApp = "org.term";
    c.disabledDisplays = {"uuid-2", "uuid-3"};
    // An emptied action and one with two combinations are the two shapes that filling in defaults
    // could damage.
    c.bindings["undo"] = {};
    c.bindings["redo"] = {k(6, 6656), k(16, 6144)};
    c.hasCompletedOnboarding = true;
    c.detailedLogging = true;
    // Must not be below 3. An older version would be migrated on decoding and come back as 3, and
    // the round trip would fail.
    c.bindingsVersion = 5;
    return c;
}

TEST(ConfigEncoding, RoundTripsEveryField) {
    for (const Config& original : {Config{}, everythingChanged()}) {
        for (bool pretty : {false, true}) {
            // The pretty form also sorts the keys, while the compact one keeps the declared order,
            // so decoding is shown not to depend on key order.
            auto text = json::write(original.toJson(), {.pretty = pretty, .sortKeys = pretty});
            ASSERT_TRUE(text);
            ConfigDecoding back = decoded(*text);
            EXPECT_TRUE(back.fellBack.empty());
            EXPECT_EQ(back.config, original) << *text;
        }
    }
    // Guards the test itself: if comparison overlooked the differences, the equalities above would
    // prove nothing.
    EXPECT_NE(everythingChanged(), Config{});
}

// This list is the contract for key order. A new setting has to be added at its place here, and
// the count of 33 below has to grow with it unless the setting is optional and unset.
TEST(ConfigEncoding, KeysInDeclarationOrderOptionalOnesOnlyWhenSet) {
    const std::vector<std::string> all{"gap",
                                       "defaultWidth",
                                       "learnWidths",
                                       "presetWidths",
                                       "centerMode",
                                       "animate",
                                       "animationDuration",
                                       "focusBorder",
                                       "borderWidth",
                                       "borderColor",
                                       "borderRadius",
                                       "dimInactive",
                                       "dimAmount",
                                       "stripIndicator",
                                       "stripIndicatorAlways",
                                       "edgeTabs",
                                       "decorationsInCaptures",
                                       "overviewPreviews",
                                       "timelineOnModifiers",
                                       "timelineLabels",
                                       "timelineLook",
                                       "swipeEnabled",
                                       "swipeFingers",
                                       "swipeSensitivity",
                                       "chordScroll",
                                       "ownSizeWindows",
                                       "focusFollowsMouse",
                                       "mouseFollowsFocus",
                                       "appRules",
                                       "scratchpadApp",
                                       "disabledDisplays",
                                       "bindings",
                                       "hasCompletedOnboarding",
                                       "detailedLogging",
                                       "bindingsVersion"};
    EXPECT_EQ(keysOf(everythingChanged().toJson()), all);
    std::vector<std::string> withoutOptional;
    for (const auto& key : all)
        if (key != "borderRadius" && key != "scratchpadApp") withoutOptional.push_back(key);
    // everySetting leaves out the same two keys, borderRadius and scratchpadApp, because they have
    // no value to write. That leaves 35 - 2 = 33.
    EXPECT_EQ(keysOf(Config::everySetting().toJson()), withoutOptional);
    EXPECT_EQ(withoutOptional.size(), 33u);

    json::Ordered o = Config{}.toJson();
    EXPECT_EQ(o["centerMode"], "onOverflow");
    EXPECT_EQ(o["ownSizeWindows"], "float");
    EXPECT_EQ(keysOf(o["borderColor"]), (std::vector<std::string>{"r", "g", "b", "a"}));
    EXPECT_EQ(keysOf(o["bindings"]["focusLeft"][0]), (std::vector<std::string>{"keyCode", "modifiers"}));
    // An action without a default shortcut is still written, as an empty array, so reading it back
    // finds a deliberate entry.
    EXPECT_TRUE(o["bindings"]["focusNextDisplay"].is_array() && o["bindings"]["focusNextDisplay"].empty());
    // A whole number in a double is written without a fraction, as 10 and not 10.0.
    EXPECT_EQ(*json::write(o["gap"]), "10");
}

// Checked at compile time, so a change that makes Config unfit as a settings model stops the build
// at this line.
static_assert(brevant::SettingsModel<Config>);

TEST(ConfigEncoding, TravelsInsideASettingsFile) {
    brevant::SettingsFile<Config> file(everythingChanged(), "1.2", 700000000);
    auto bytes = file.encoded();
    // encoded and settingsFrom return variants. The type is asserted first because std::get throws
    // when the variant holds another alternative.
    ASSERT_TRUE(std::holds_alternative<std::string>(bytes));
    auto back = brevant::SettingsFile<Config>::settingsFrom(std::get<std::string>(bytes));
    ASSERT_TRUE(std::holds_alternative<Config>(back));
    EXPECT_EQ(std::get<Config>(back), everythingChanged());
    // A bare object with a single known key reads as a whole configuration.
    auto bare = brevant::SettingsFile<Config>::settingsFrom(R"({"gap":4})");
    ASSERT_TRUE(std::holds_alternative<Config>(bare));
    EXPECT_EQ(std::get<Config>(bare).gap, 4);
    EXPECT_EQ(std::get<Config>(bare).bindings, defaultBindings());
}

TEST(ConfigUsableValues, ClampedWhereUsedNotWhereStored) {
    // The first six fields are what is stored and the last six what the usable methods should
    // return. Rows are filled by position, so a new field must keep both halves in step.
    struct Case {
        double gap, width;
        std::vector<double> presets;
        double duration, sensitivity;
        int fingers;
        double usableGap, usableWidth;
        std::vector<double> usablePresets;
        double usableDuration, usableSensitivity;
        int usableFingers;
    };
    // In the second row a gap of -5 becomes 0, a width of 5 becomes 1 and one finger becomes 2.
    // Presets are clamped to 0.1 through 1 one by one and keep their order, so {0, 2, 0.5} gives
    // {0.1, 1, 0.5}. An empty preset list stays empty, and callers have to allow for that.
    const Case cases[] = {
        {10, 0.5, {0.5}, 0.22, 1, 3, 10, 0.5, {0.5}, 0.22, 1, 3},
        {-5, 5, {0, 2, 0.5}, -1, -2, 1, 0, 1, {0.1, 1, 0.5}, 0, 0, 2},
        {0, 0.01, {}, 0, 0, 0, 0, 0.1, {}, 0, 0, 2},
        {40, 1, {1}, 0.45, 2.5, 4, 40, 1, {1}, 0.45, 2.5, 4},
        {1e308, 0.5, {0.5}, 0.22, 1, 3, 10000, 0.5, {0.5}, 0.22, 1, 3}, // a gap past any display
    };
    for (const auto& c : cases) {
        Config cfg;
        cfg.gap = c.gap;
        cfg.defaultWidth = c.width;
        cfg.presetWidths = c.presets;
        cfg.animationDuration = c.duration;
        cfg.swipeSensitivity = c.sensitivity;
        cfg.swipeFingers = c.fingers;
        EXPECT_EQ(cfg.usableGap(), c.usableGap);
        EXPECT_EQ(cfg.usableDefaultWidth(), c.usableWidth);
        EXPECT_EQ(cfg.usablePresetWidths(), c.usablePresets);
        EXPECT_EQ(cfg.usableAnimationDuration(), c.usableDuration);
        EXPECT_EQ(cfg.usableSwipeSensitivity(), c.usableSensitivity);
        EXPECT_EQ(cfg.usableSwipeFingers(), c.usableFingers);
        EXPECT_EQ(cfg.gap, c.gap); // the stored value is untouched
        // The layout receives the clamped gap. Passing the stored one would hand -5 or 1e308 to
        // the arithmetic behind it.
        EXPECT_EQ(cfg.layout(), (LayoutConfig{c.usableGap, CenterMode::onOverflow, 26}));
    }
    AppRule wide("a", std::nullopt, false, 3.0);
    // A rule's width is limited in the same way as the default width, here from 3.0 to 1.0, but an
    // unset width stays unset instead of turning into a number.
    EXPECT_EQ(wide.usableWidth(), 1.0);
    EXPECT_EQ(AppRule("a").usableWidth(), std::nullopt);
}

// The finger count is empty while swiping is off, even with four fingers stored, so consumers need
// no separate flag. Once it is on again, a stored 0 arrives as the clamped 2. The other two
// members mirror focusFollowsMouse and chordScroll.
TEST(ConfigUsableValues, InputOptionsFollowTheSettings) {
    Config c;
    EXPECT_EQ(c.inputOptions(), (InputOptions{3, false, true}));
    c.swipeEnabled = false;
    c.swipeFingers = 4;
    EXPECT_EQ(c.inputOptions(), (InputOptions{std::nullopt, false, true}));
    c.swipeEnabled = true;
    c.swipeFingers = 0;
    c.focusFollowsMouse = true;
    c.chordScroll = false;
    EXPECT_EQ(c.inputOptions(), (InputOptions{2, true, false}));
}

} // namespace
} // namespace config_tests
} // namespace varandel
