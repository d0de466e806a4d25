/*
 * Checks the list of learned facts that the manager gathers from separately stored widths, own
 * sizes, float places and slow apps, joined with the dates kept beside them. teach() fills those
 * stores in a fresh Rig and taughtList() is the list they must produce. The tests then forget one
 * fact, one kind or everything, and check that the list, the stored values and the dates all agree
 * afterwards.
 */
#include "VarandelEngine/FocusController.h"
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varandel {
namespace learned_list_tests {
namespace {

using trackertest::LogCapture;
using trackertest::Rig;
using trackertest::stored;
using Kind = LearnedKind;

const std::string slowText = "Slow to become active: focus waits for windows to stop moving";
const std::string placeText = "New windows open where you last put one";

// What several apps taught, written where each owner keeps it, before the manager reads any of it.
void teach(host::UserDefaults& defaults) {
    // The fractions exercise rounding to whole percents: 2/3 is listed as 67% and 0.125, which is
    // 12.5%, as 13%.
    learned::writeWidths(&defaults, {{"com.b.editor", 0.5}, {"com.c", 2.0 / 3.0}, {"Zed", 0.125}});
    // Sizes lose their fraction instead of being rounded, so 800.9 by 600.2 is listed as 800 ×
    // 600. An app with no sizes gives no item, and three sizes show how the text joins them with a
    // comma and "or".
    learned::writeOwnSizes(&defaults, {{"com.b.editor", {{800.9, 600.2}, {640, 480}}},
                                       {"com.empty", {}},
                                       {"com.three", {{1, 2}, {3, 4}, {5, 6}}}});
    learned::writeFloatPlaces(&defaults, {{"com.b.editor", {0.1, 0.2, 0.5, 0.5}}});
    defaults.setValue("slowToActivate", json::Value::array({"com.b.editor", "com.a.slow"}));
    // A date alone makes no item: "floatPlace com.gone" has no float place behind it, and "notes"
    // names no kind and app.
    learned::writeDates(&defaults, {{"width com.b.editor", 100},
                                    {"slowToActivate com.a.slow", 200},
                                    {"floatPlace com.gone", 5},
                                    {"notes", 7}});
}

// The list the taught facts give, in the order it must come in.
std::vector<LearnedItem> taughtList() {
    // Apps sort with capitals first, so "Zed" comes before "com.a.slow". Within com.b.editor the
    // items follow the order of the kinds: width, ownSize, floatPlace, slowToActivate. A fact
    // without a stored date carries nullopt.
    return {
        {Kind::width, "Zed", "New windows open 13% wide", std::nullopt},
        {Kind::slowToActivate, "com.a.slow", slowText, 200},
        {Kind::width, "com.b.editor", "New windows open 50% wide", 100},
        {Kind::ownSize, "com.b.editor", "Windows of 800 \u00d7 600 or 640 \u00d7 480 sit apart",
         std::nullopt},
        {Kind::floatPlace, "com.b.editor", placeText, std::nullopt},
        {Kind::slowToActivate, "com.b.editor", slowText, std::nullopt},
        {Kind::width, "com.c", "New windows open 67% wide", std::nullopt},
        {Kind::ownSize, "com.three", "Windows of 1 \u00d7 2, 3 \u00d7 4 or 5 \u00d7 6 sit apart",
         std::nullopt},
    };
}

TEST(LearnedList, NothingLearnedListsNothing) {
    Rig rig;
    EXPECT_TRUE(rig.wm->learned().empty());
}

TEST(LearnedList, FactsAreListedByAppThenKindWithTheirTextsAndDates) {
    Config config;
    config.learnWidths = false; // widths learned earlier are listed all the same
    Rig rig(config);
    teach(*rig.defaults);

    const std::vector<LearnedItem> list = rig.wm->learned();

    EXPECT_EQ(list, taughtList());
    ASSERT_FALSE(list.empty());
    // The id has the same form as the keys of the dates, which lets an item's date be looked up by
    // its id.
    EXPECT_EQ(list[2].id(), "width com.b.editor");
    EXPECT_EQ(list[1].id(), "slowToActivate com.a.slow");
}

TEST(LearnedList, ForgettingOneFactRemovesExactlyThatItem) {
    const std::vector<LearnedItem> all = taughtList();
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].id());
        // A new Rig for every item means each removal starts from the full list.
        Rig rig;
        teach(*rig.defaults);
        LogCapture log;

        rig.wm->forget(all[i]);

        std::vector<LearnedItem> expected = all;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_EQ(rig.wm->learned(), expected);
        // This holds for undated items too; for dated ones it shows that the date goes together
        // with the fact.
        EXPECT_FALSE(rig.wm->learnedDates().count(all[i].id()));
        EXPECT_EQ(rig.wm->learnedDates().count("notes"), 1u);
        if (all[i].kind == Kind::slowToActivate) {
            EXPECT_EQ(log.count(all[i].app + " no longer counted as slow to become active", "focus"), 1);
        }
    }
}

TEST(LearnedList, ForgettingTheSlowAppsOfEveryApp) {
    Rig rig;
    teach(*rig.defaults);
    LogCapture log;

    rig.wm->forget(Kind::slowToActivate, std::nullopt);

    // Both copies have to be emptied: the set the focus controller works with and the stored
    // array, which stays behind as an empty array.
    EXPECT_TRUE(rig.wm->focus().slowToActivate.empty());
    EXPECT_EQ(stored(*rig.defaults, "slowToActivate"), json::Value::array());
    EXPECT_FALSE(rig.wm->learnedDates().count("slowToActivate com.a.slow"));
    // A date of another kind survives, so the dates are filtered by kind and not wiped.
    EXPECT_EQ(rig.wm->learnedDates().count("width com.b.editor"), 1u);
    EXPECT_EQ(log.count("every app no longer counted as slow to become active", "focus"), 1);
    for (const auto& item : rig.wm->learned())
        EXPECT_NE(item.kind, Kind::slowToActivate) << item.id();
}

TEST(LearnedList, ForgettingEverything) {
    struct Case {
        const char* name;
        std::optional<std::string> app;
        std::vector<std::string> appsLeft;
    };
    const std::vector<Case> cases{
        {"of one app", "com.b.editor", {"Zed", "com.a.slow", "com.c", "com.three"}},
        {"of every app", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        teach(*rig.defaults);

        rig.wm->forgetEverything(c.app);

        std::vector<std::string> apps;
        // The list is sorted by app, so comparing with the last name added is enough to fold an
        // app's several items into one.
        for (const auto& item : rig.wm->learned())
            if (apps.empty() || apps.back() != item.app) apps.push_back(item.app);
        EXPECT_EQ(apps, c.appsLeft);
        if (!c.app) {
            EXPECT_EQ(stored(*rig.defaults, "learnedWidths"), json::Value::object());
            EXPECT_EQ(stored(*rig.defaults, "learnedOwnSizes"), json::Value::object());
            EXPECT_EQ(stored(*rig.defaults, "learnedFloatPlaces"), json::Value::object());
            EXPECT_EQ(stored(*rig.defaults, "slowToActivate"), json::Value::array());
            // With no app given, even the date of com.gone goes, although no fact stood behind it.
            EXPECT_EQ(rig.wm->learnedDates(), (learned::Dates{{"notes", 7}})) << "other keys stay";
        } else {
            // For com.b.editor one date goes, that of its width; the dates of other apps stay.
            EXPECT_EQ(rig.wm->learnedDates(),
                      (learned::Dates{
                          {"slowToActivate com.a.slow", 200}, {"floatPlace com.gone", 5}, {"notes", 7}}));
        }
    }
}

} // namespace
} // namespace learned_list_tests
} // namespace varandel
