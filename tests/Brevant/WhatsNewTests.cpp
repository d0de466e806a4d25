/*
 * Exercises how release notes are chosen and presented after an update. Versions are compared
 * piece by piece, and the releases newer than the one last seen, up to the running one, go to a
 * presenter callback. The configuration, the running version and the defaults in use are static
 * state of WhatsNew, so the fixture resets it around each test. It supplies defaults held in
 * memory and a presenter that records version strings, and the tests compare that record and the
 * stored seen version.
 */
#include "Brevant/WhatsNew.h"
#include "KitTestSupport.h"

namespace whats_new_tests {
namespace {

using brevant::WhatsNew;

TEST(WhatsNewVersions, IsNewerComparesDottedWholeNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Missing pieces count as 0, so "1.0" equals "1". Empty pieces are dropped: if "1..2" were
    // read as 1.0.2, "1.2" would be newer than it. A piece that is not a whole number counts as 0,
    // so "0.7.4-beta" reads as 0.7.0 and is not newer than 0.7.3. Signs are accepted, and the two
    // longest cases sit at the limits of a signed 64-bit integer.
    const Case cases[] = {
        {"0.7.10", "0.7.9", true},
        {"0.7.9", "0.7.10", false},
        {"1.0", "1", false},
        {"1", "1.0", false},
        {"1.0.1", "1", true},
        {"0.7.4-beta", "0.7.3", false},
        {"2", "", true},
        {"", "", false},
        {"1..2", "1.2", false},
        {"1.2", "1..2", false},
        {"0.-1", "0.0", false},
        {"0.0", "0.-1", true},
        {"+3", "2", true},
        {"?", "0", false},
        {"0.1", "?", true},
        {"99999999999999999999", "1", false}, // overflow counts as 0
        {"9223372036854775807", "9223372036854775806", true},
        {"-9223372036854775808", "-9223372036854775807", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhatsNew::isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// Makes one feature per id, in order, with texts derived from it: "a" gets the title "a title".
// Without ids the release has no features, which is enough where only versions matter.
WhatsNew::Release release(const std::string& version, std::vector<std::string> ids = {}) {
    WhatsNew::Release r{version, {}};
    for (auto& id : ids)
        r.features.push_back({id, "star", id + " title", id + " detail", nullptr, std::nullopt});
    return r;
}

class WhatsNewShow : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        WhatsNew::resetForTesting();
        WhatsNew::setDefaultsForTesting(defaults);
    }
    void TearDown() override {
        WhatsNew::resetForTesting();
        KitTest::TearDown();
    }

    // Lists the releases newest first, the order in which they are expected to be shown.
    // assumedSeen takes the place of the seen version when none is stored. The onboarded flag is
    // captured by value because the callback runs after this method has returned.
    void configure(std::optional<std::string> assumedSeen, bool onboarded) {
        WhatsNew::configure(
            {release("0.7.4"), release("0.7.3"), release("0.7.2"), release("0.7.0"), release("0.6.0"),
             release("0.5.0")},
            std::move(assumedSeen), [onboarded] { return onboarded; },
            [this](const std::vector<WhatsNew::Release>& shown) {
                std::vector<std::string> versions;
                for (const auto& r : shown)
                    versions.push_back(r.version);
                // Adds one inner list per call, so the outer size also counts how often something
                // was presented.
                presented.push_back(versions);
            });
    }

    std::shared_ptr<host::InMemoryDefaults> defaults = std::make_shared<host::InMemoryDefaults>();
    std::vector<std::vector<std::string>> presented;
};

TEST_F(WhatsNewShow, ShowsTheReleasesSinceTheSeenVersionUpToTheRunningOne) {
    struct Case {
        const char* name;
        std::optional<std::string> seen;
        std::optional<std::string> assumedSeen;
        bool onboarded;
        std::string running;
        std::vector<std::vector<std::string>> presented;
        std::optional<std::string> storedAfter;
    };
    // In "update", 0.7.4 is newer than the running 0.7.3 and 0.6.0 was already seen, which leaves
    // three releases. An older build shows nothing but still lowers the stored version to 0.7.0.
    // The pre-release reads as 0.7.0, so just that release falls in range; there, as with "?", the
    // stored version stays at 0.6.0.
    const Case cases[] = {
        {"update", "0.6.0", "0.4.4", true, "0.7.3", {{"0.7.3", "0.7.2", "0.7.0"}}, "0.7.3"},
        {"never stored",
         std::nullopt,
         "0.4.4",
         true,
         "0.7.4",
         {{"0.7.4", "0.7.3", "0.7.2", "0.7.0", "0.6.0", "0.5.0"}},
         "0.7.4"},
        {"never stored, nothing assumed", std::nullopt, std::nullopt, true, "0.7.4", {}, "0.7.4"},
        {"fresh install", std::nullopt, "0.4.4", false, "0.7.4", {}, "0.7.4"},
        {"not onboarded", "0.6.0", "0.4.4", false, "0.7.4", {}, "0.7.4"},
        {"relaunch", "0.7.4", "0.4.4", true, "0.7.4", {}, "0.7.4"},
        {"older build", "0.7.4", "0.4.4", true, "0.7.0", {}, "0.7.0"},
        {"from 0.7.0", "0.7.0", "0.4.4", true, "0.7.4", {{"0.7.4", "0.7.3", "0.7.2"}}, "0.7.4"},
        {"unknown running version", "0.6.0", "0.4.4", true, "?", {}, "0.6.0"},
        {"pre-release build", "0.6.0", "0.4.4", true, "0.7.4-beta", {{"0.7.0"}}, "0.6.0"},
    };
    for (const auto& c : cases) {
        // Clears what the previous case stored; a case without a seen version then runs with the
        // key absent.
        defaults->remove(WhatsNew::seenVersionKey);
        if (c.seen) defaults->setString(WhatsNew::seenVersionKey, *c.seen);
        presented.clear();
        configure(c.assumedSeen, c.onboarded);
        WhatsNew::setRunningVersionForTesting(c.running);
        WhatsNew::showIfUpdated();
        EXPECT_EQ(presented, c.presented) << c.name;
        EXPECT_EQ(defaults->string(WhatsNew::seenVersionKey), c.storedAfter) << c.name;
    }
}

TEST_F(WhatsNewShow, AfterOnboardingTheSameVersionShowsNothing) {
    WhatsNew::setRunningVersionForTesting("0.7.4");
    configure("0.4.4", false);
    // Shows nothing before onboarding but stores 0.7.4. Otherwise the second call would start from
    // the assumed 0.4.4 and present all six releases.
    WhatsNew::showIfUpdated();
    configure("0.4.4", true);
    WhatsNew::showIfUpdated();
    EXPECT_TRUE(presented.empty());
}

TEST_F(WhatsNewShow, BeforeConfigureNothingIsShownButTheVersionIsStored) {
    WhatsNew::setRunningVersionForTesting("0.7.4");
    // No release list or presenter has been set at this point, so both calls must cope without
    // them.
    WhatsNew::showIfUpdated();
    WhatsNew::showLatest();
    EXPECT_EQ(defaults->string(WhatsNew::seenVersionKey), "0.7.4");
}

TEST_F(WhatsNewShow, ShowLatestPresentsTheFirstReleaseAlone) {
    defaults->setString(WhatsNew::seenVersionKey, "0.7.4");
    WhatsNew::setRunningVersionForTesting("0.7.4");
    configure("0.4.4", false);
    // Neither the unfinished onboarding nor the already seen version holds this back, unlike
    // showIfUpdated.
    WhatsNew::showLatest();
    EXPECT_EQ(presented, (std::vector<std::vector<std::string>>{{"0.7.4"}}));
    EXPECT_EQ(defaults->string(WhatsNew::seenVersionKey), "0.7.4");
    WhatsNew::configure({}, std::nullopt, nullptr, [this](const auto&) { presented.push_back({"empty"}); });
    WhatsNew::showLatest();
    // With an empty list the new presenter is not called, so the count stays at 1.
    EXPECT_EQ(presented.size(), 1u);
}

TEST_F(WhatsNewShow, TheHeadingTakesTwoPiecesOfTheFirstVersion) {
    WhatsNew::setRunningVersionForTesting("1.2.3");
    struct Case {
        std::vector<WhatsNew::Release> releases;
        const char* heading;
    };
    // "2..5.1" gives 2.5 because the empty piece is dropped before two are taken. With no releases
    // the running version is used, so 1.2.3 gives 1.2.
    const Case cases[] = {
        {{release("0.7.4"), release("0.7.3")}, "What's new in Varandel 0.7"},
        {{release("1")}, "What's new in Varandel 1"},
        {{release("2..5.1")}, "What's new in Varandel 2.5"},
        {{}, "What's new in Varandel 1.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhatsNew::heading(c.releases), c.heading);
    // Features are joined in release order and keep their order within each release: a, then b and
    // c.
    auto features = WhatsNew::features({release("0.7.4", {"a"}), release("0.7.3", {"b", "c"})});
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0].id, "a");
    EXPECT_EQ(features[2].id, "c");
}

} // namespace
} // namespace whats_new_tests
