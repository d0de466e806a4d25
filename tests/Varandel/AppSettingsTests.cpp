#include "AppCoreTestSupport.h"
#include "Host/Foundation/Files.h"
#include "Varandel/Settings.h"

#include <filesystem>
#include <unistd.h>

namespace {

using varandel::Config;
using varandel::Settings;

class SettingsStoreConfig : public AppCoreTest {};

TEST_F(SettingsStoreConfig, TheConfigurationLivesUnderConfig) {
    EXPECT_EQ(settings().key(), "config");
    EXPECT_EQ(settings().config(), Config{});
    EXPECT_EQ(defaults->writes, 0);
    settings().modify([](Config& c) { c.gap = 14; });
    EXPECT_EQ(defaults->writes, 1);
    EXPECT_EQ(stored()->gap, 14);
}

TEST_F(SettingsStoreConfig, AProcessThatDoesNotWriteSettingsKeepsThemAsStored) {
    auto shared = std::make_shared<CountedDefaults>();
    shared->inner.setData("config", R"({"gap":3,"appRules":"not a list","futureSetting":true})");
    auto& reader = Settings::makeShared(shared, brevant::SettingsAccess::readOnly);
    EXPECT_EQ(reader.config().gap, 3);
    reader.modify([](Config& c) { c.gap = 20; });
    EXPECT_EQ(shared->writes, 0);
    EXPECT_EQ(shared->data("config"), R"({"gap":3,"appRules":"not a list","futureSetting":true})");
}

TEST_F(SettingsStoreConfig, AValueThatFellBackIsKeptAsideBeforeTheRewrite) {
    auto shared = std::make_shared<CountedDefaults>();
    const std::string original = R"({"gap":3,"appRules":"not a list"})";
    shared->inner.setData("config", original);
    auto& writer = Settings::makeShared(shared, brevant::SettingsAccess::readWrite);
    EXPECT_EQ(writer.config().gap, 3);
    EXPECT_EQ(shared->data("config.unreadable"), original);
    auto rewritten = Config::decode(std::string_view(*shared->data("config")));
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->config.gap, 3);
    EXPECT_TRUE(rewritten->fellBack.empty());
}

class SettingsTransferConfig : public AppCoreTest {
  protected:
    void SetUp() override {
        AppCoreTest::SetUp();
        char pattern[] = "/tmp/varandel-settings-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        AppCoreTest::TearDown();
    }
    std::filesystem::path folder;
};

TEST_F(SettingsTransferConfig, ExportGivesExactlyTheSettingsInForce) {
    settings().modify([](Config& c) {
        c.gap = 6;
        c.appRules.emplace_back("com.example.app", "Inbox", true);
    });
    auto path = folder / Settings::transfer().defaultFileName();
    EXPECT_EQ(path.filename(), "Varandel Settings.json");
    ASSERT_EQ(Settings::transfer().exportTo(path), std::nullopt);
    auto file = json::parse(*host::readFile(path));
    ASSERT_TRUE(file);
    EXPECT_EQ(Config::fromJson((*file)["settings"]), settings().config());
    EXPECT_EQ((*file)["app"], "Varandel");
}

TEST_F(SettingsTransferConfig, ImportKeepsTheOnboardingStateInForce) {
    for (bool onboardedHere : {true, false}) {
        Config other;
        other.gap = 22;
        other.hasCompletedOnboarding = !onboardedHere;
        auto path = folder / "Other.json";
        ASSERT_TRUE(host::writeFileAtomically(path, json::write(json::Value(other.toJson())).value()));
        settings().modify([&](Config& c) { c.hasCompletedOnboarding = onboardedHere; });

        EXPECT_EQ(Settings::transfer().importSettings(path), std::nullopt);
        EXPECT_EQ(settings().config().gap, 22);
        EXPECT_EQ(settings().config().hasCompletedOnboarding, onboardedHere);
        EXPECT_EQ(stored()->hasCompletedOnboarding, onboardedHere);
    }
}

TEST_F(SettingsTransferConfig, AFileOfForeignKeysChangesNothing) {
    auto path = folder / "Foreign.json";
    ASSERT_TRUE(host::writeFileAtomically(path, R"({"theme":"dark","fontSize":12})"));
    EXPECT_EQ(Settings::transfer().importSettings(path), "This file doesn't have Varandel settings in it.");
    EXPECT_EQ(defaults->writes, 0);
    EXPECT_EQ(Settings::transfer().contents, "the settings, shortcuts and app rules");
}

} // namespace
