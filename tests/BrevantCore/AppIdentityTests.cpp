/*
 * Exercises where the app's name, bundle ID and version come from and how an explicitly set
 * identity takes over. Bundle contents are overridden case by case to reach the fallbacks, and one
 * test compares the built-in bundle with the build's macros. The current identity is shared by the
 * whole process, which the threaded test relies on.
 */
#include "BrevantTestSupport.h"

#include <string>
#include <thread>
#include <vector>

namespace app_identity_tests {
namespace {

using brevant::AppIdentity;

class AppIdentityTest : public BrevantTest {};

TEST_F(AppIdentityTest, FallbackNameAndVersionFollowTheBundle) {
    struct Case {
        const char* what;
        std::optional<json::Value> dictionary;
        std::optional<std::string> bundleID;
        std::string name;
        std::string version;
        std::string expectedBundleID;
    };
    // A value of the wrong type, such as the number 3 for the name, is treated like a missing key
    // and gives the same fallback.
    const std::vector<Case> cases = {
        {"no dictionary", std::nullopt, std::nullopt, "App", "?", BREVANT_FALLBACK_BUNDLE_ID},
        {"empty dictionary", json::Value::object(), "a.b", "App", "?", "a.b"},
        {"keys of other types",
         json::Value{{"CFBundleName", 3}, {"CFBundleShortVersionString", json::Value::array({"1"})}}, "a.b",
         "App", "?", "a.b"},
        {"both strings", json::Value{{"CFBundleName", "Tool"}, {"CFBundleShortVersionString", "2.3"}}, "x.y",
         "Tool", "2.3", "x.y"},
    };
    for (const auto& c : cases) {
        host::MainBundle::overrideForTesting(host::BundleInfo{c.dictionary, c.bundleID});
        // Comes after the override, so that current() is worked out from the bundle just installed
        // and not from an earlier identity.
        AppIdentity::resetForTesting();
        AppIdentity current = AppIdentity::current();
        EXPECT_EQ(current.name, c.name) << c.what;
        EXPECT_EQ(current.bundleID, c.expectedBundleID) << c.what;
        EXPECT_EQ(current.repository, "") << c.what;
        EXPECT_EQ(current.version(), c.version) << c.what;
        // The version is the running bundle's, whatever identity asks.
        EXPECT_EQ(AppIdentity("Other", "o.p", "me/other").version(), c.version) << c.what;
    }
}

TEST_F(AppIdentityTest, BuiltInBundleCarriesTheBuildSettings) {
    AppIdentity current = AppIdentity::current();
    EXPECT_EQ(current.name, VARANDEL_BUNDLE_NAME);
    EXPECT_EQ(current.bundleID, VARANDEL_BUNDLE_IDENTIFIER);
    EXPECT_EQ(current.version(), VARANDEL_BUNDLE_VERSION);
}

TEST_F(AppIdentityTest, SettingReplacesAllFieldsAndIsSeenEverywhere) {
    AppIdentity product("Varandel", "org.example.varandel", "example/varandel");
    AppIdentity::setCurrent(product);
    EXPECT_EQ(AppIdentity::current(), product);
    std::vector<std::thread> readers;
    // Each thread writes its own int. A vector<bool> would pack the flags into shared storage, and
    // the writes would race.
    std::vector<int> ok(8, 0);
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&, i] { ok[i] = AppIdentity::current() == product; });
    // All threads must have finished before the results are read.
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(ok, std::vector<int>(8, 1));
}

TEST_F(AppIdentityTest, NewIssueURL) {
    EXPECT_EQ(AppIdentity("A", "a", "owner/name").newIssueURL(),
              std::string(BREVANT_ISSUE_BASE_URL) + "owner/name/issues/new");
    // An empty repository adds nothing between the base and "/issues/new".
    EXPECT_EQ(AppIdentity("A", "a", "").newIssueURL(), std::string(BREVANT_ISSUE_BASE_URL) + "/issues/new");
}

} // namespace
} // namespace app_identity_tests
