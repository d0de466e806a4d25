/*
 * Checks that bundle information comes from the build settings until an override replaces it. The
 * override outlives a single call, so the test clears it both before its first check and at the
 * end.
 */
#include "Host/Foundation/MainBundle.h"

#include <gtest/gtest.h>

namespace main_bundle_tests {
namespace {

using host::BundleInfo;
using host::MainBundle;

TEST(MainBundle, BuildSettingsUnlessOverridden) {
    MainBundle::overrideForTesting(std::nullopt);
    EXPECT_EQ(MainBundle::infoString("CFBundleName"), VARANDEL_BUNDLE_NAME);
    EXPECT_EQ(MainBundle::infoString("CFBundleIdentifier"), VARANDEL_BUNDLE_IDENTIFIER);
    EXPECT_EQ(MainBundle::infoString("CFBundleShortVersionString"), VARANDEL_BUNDLE_VERSION);
    EXPECT_EQ(MainBundle::info().bundleIdentifier, VARANDEL_BUNDLE_IDENTIFIER);

    // An override replaces everything: the missing identifier does not fall back to the built-in
    // one.
    MainBundle::overrideForTesting(
        BundleInfo{json::Value{{"CFBundleName", 7}, {"Other", "x"}}, std::nullopt});
    EXPECT_EQ(MainBundle::infoString("CFBundleName"), std::nullopt); // present, but not a string
    EXPECT_EQ(MainBundle::infoString("Other"), "x");
    EXPECT_EQ(MainBundle::info().bundleIdentifier, std::nullopt);
    // A second override does not merge with the first, so "Other" is gone.
    MainBundle::overrideForTesting(BundleInfo{});
    EXPECT_EQ(MainBundle::infoString("Other"), std::nullopt);
    MainBundle::overrideForTesting(std::nullopt);
    EXPECT_EQ(MainBundle::info(), MainBundle::builtIn());
}

} // namespace
} // namespace main_bundle_tests
