/*
 * Checks how the manager keeps the times at which it learned something about an app, in one
 * "learnedOn" dictionary whose keys join a kind and an app, such as "width com.a". The tests write
 * through noteLearned and forgetWhenLearned, or put raw JSON into the defaults first, then compare
 * the stored value or what learnedDates() makes of it. Where times matter, a FixedWallClock
 * supplies them, so the expected seconds are exact.
 */
#include "VarandelEngine/TrackerTestSupport.h"

#include <gtest/gtest.h>

namespace varandel {
namespace learned_dates_tests {
namespace {

using trackertest::FixedWallClock;
using trackertest::Rig;
using trackertest::stored;

TEST(LearnedDates, KindsKeepTheirOrderAndRawValues) {
    const auto all = kLearnedKindNames.allCases();
    ASSERT_EQ(all.size(), 4u);
    // These strings form the first half of the stored keys, so changing one would cut off dates
    // already saved under it.
    const std::vector<std::string> raw{"width", "ownSize", "floatPlace", "slowToActivate"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(toString(all[i]), raw[i]);
        EXPECT_EQ(learnedKindFromString(raw[i]), all[i]);
    }
    // Matching is exact: a capital, a trailing blank, an empty string and the mere beginning of a
    // name are all refused.
    for (const char* other : {"Width", "width ", "", "slow"})
        EXPECT_FALSE(learnedKindFromString(other)) << other;
}

TEST(LearnedDates, NotingAgainKeepsOneEntryWithTheLaterDate) {
    FixedWallClock clock(700000000);
    Rig rig;
    rig.wm->noteLearned(LearnedKind::width, "com.example.editor");
    clock.advance(3600);
    rig.wm->noteLearned(LearnedKind::width, "com.example.editor");
    rig.wm->noteLearned(LearnedKind::ownSize, "com.example.editor");

    // The second note replaces the first under the same key, 700000000 + 3600 = 700003600, while
    // ownSize gets its own entry because the kind is part of the key.
    EXPECT_EQ(stored(*rig.defaults, "learnedOn"), json::Value({{"width com.example.editor", 700003600.0},
                                                               {"ownSize com.example.editor", 700003600.0}}));
    EXPECT_EQ(rig.wm->learnedDates().size(), 2u);
}

TEST(LearnedDates, ForgettingDropsOnlyTheMatchingKeys) {
    struct Case {
        const char* name;
        LearnedKind kind;
        std::optional<std::string> app;
        std::vector<std::string> left;
    };
    // Near misses are included on purpose: "com.ab" begins with "com.a" and "slowToActivateX"
    // begins with a real kind, so matching by bare prefix would drop too much. "notes" has no app
    // part at all.
    const std::vector<std::string> every{
        "width com.a",          "width com.ab",          "ownSize com.a", "slowToActivate com.a",
        "slowToActivate com.b", "slowToActivateX com.c", "notes"};
    const std::vector<Case> cases{
        {"one app's width",
         LearnedKind::width,
         "com.a",
         {"width com.ab", "ownSize com.a", "slowToActivate com.a", "slowToActivate com.b",
          "slowToActivateX com.c", "notes"}},
        {"every app's slowness",
         LearnedKind::slowToActivate,
         std::nullopt,
         {"width com.a", "width com.ab", "ownSize com.a", "slowToActivateX com.c", "notes"}},
        {"an app never noted", LearnedKind::floatPlace, "com.a", every},
    };
    for (const auto& c : cases) {
        Rig rig;
        json::Value dates = json::Value::object();
        for (const auto& key : every)
            dates[key] = 12.5;
        rig.defaults->setValue("learnedOn", dates);

        rig.wm->forgetWhenLearned(c.kind, c.app);

        json::Value expected = json::Value::object();
        for (const auto& key : c.left)
            expected[key] = 12.5;
        EXPECT_EQ(stored(*rig.defaults, "learnedOn"), expected) << c.name;
    }
}

TEST(LearnedDates, DamagedEntriesAreSkippedAndTheRestSurviveTheNextWrite) {
    FixedWallClock clock(800);
    Rig rig;
    // A string and an array stand where a number of seconds belongs; one sound entry sits between
    // them.
    rig.defaults->setValue("learnedOn", json::Value({{"width com.a", "yesterday"},
                                                     {"width com.b", 55.0},
                                                     {"ownSize com.b", json::Value::array({1, 2})}}));
    EXPECT_EQ(rig.wm->learnedDates(), (learned::Dates{{"width com.b", 55.0}}));

    // Noting writes back the dates as they were parsed, so the damaged entries also disappear from
    // the store.
    rig.wm->noteLearned(LearnedKind::floatPlace, "com.c");
    EXPECT_EQ(stored(*rig.defaults, "learnedOn"),
              json::Value({{"width com.b", 55.0}, {"floatPlace com.c", 800.0}}));

    // A value that is no dictionary at all reads as empty and is replaced whole.
    rig.defaults->setValue("learnedOn", json::Value::array({"width com.b"}));
    EXPECT_TRUE(rig.wm->learnedDates().empty());
    rig.wm->noteLearned(LearnedKind::width, "com.d");
    EXPECT_EQ(stored(*rig.defaults, "learnedOn"), json::Value({{"width com.d", 800.0}}));
}

TEST(LearnedDates, StandInIdentifiersAreNeverNoted) {
    FixedWallClock clock(900);
    Rig rig;
    for (const char* standIn : {"pid.812", "pid.-4"})
        rig.wm->noteLearned(LearnedKind::width, standIn);
    // Nothing is written at all, not even an empty dictionary.
    EXPECT_FALSE(rig.defaults->value("learnedOn"));
    // Identifiers that merely start alike are real apps.
    for (const char* real : {"pid.tools", "pid.", "pid.12a"})
        rig.wm->noteLearned(LearnedKind::width, real);
    EXPECT_EQ(rig.wm->learnedDates().size(), 3u);
}

} // namespace
} // namespace learned_dates_tests
} // namespace varandel
