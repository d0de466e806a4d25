/*
 * Checks how settings are loaded from and saved to a defaults store, and how they pass through
 * JSON files. The first group watches the text under one key and counts writes, which tells a
 * plain read from a save. The second group works in a temporary folder, runs files through
 * Settings::transfer() and compares the result with the settings in force. Tests that need stored
 * text put it in place before calling Settings::makeShared, so the first load meets it.
 */
#include "AppCoreTestSupport.h"
#include "Host/Foundation/Files.h"
#include "Varandel/Settings.h"

#include <filesystem>
#include <unistd.h>

namespace app_settings_tests {
namespace {

using varandel::AppRule;
using varandel::Config;
using varandel::Settings;

class SettingsStoreConfig : public AppCoreTest {};

TEST_F(SettingsStoreConfig, TheConfigurationLivesUnderConfig) {
    EXPECT_EQ(settings().key(), "config");
    // Reading an empty store gives the defaults without saving them: the count is still 0 here,
    // and the one modify below brings it to 1.
    EXPECT_EQ(settings().config(), Config{});
    EXPECT_EQ(defaults->writes, 0);
    settings().modify([](Config& c) { c.gap = 14; });
    EXPECT_EQ(defaults->writes, 1);
    EXPECT_EQ(stored()->gap, 14);
}

TEST_F(SettingsStoreConfig, AProcessThatDoesNotWriteSettingsKeepsThemAsStored) {
    auto shared = std::make_shared<CountedDefaults>();
    // Seeding through inner leaves the write count at 0. The text mixes a good value, a wrong type
    // and an unknown key, so a rewrite could lose the last two.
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
    // No modify is called here: loading alone sets the whole original text aside, including the
    // gap that was readable, and rewrites config.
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
        // mkdtemp replaces the X characters in place, so this must be a writable array, and folder
        // is taken from it only afterwards.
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
    // The file always carries the opposite flag, so an import that copied it, or forced one fixed
    // value, would fail in at least one round.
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
    // importSettings answers with a message when it refuses a file and with nullopt when it
    // succeeds.
    EXPECT_EQ(Settings::transfer().importSettings(path), "This file doesn't have Varandel settings in it.");
    EXPECT_EQ(defaults->writes, 0);
    EXPECT_EQ(Settings::transfer().contents, "the settings, shortcuts and app rules");
}

// Settings whose every value has the wrong type are none: refused like a foreign file, and the
// user's rules and settings stay; one readable value among wrong ones is imported.
TEST_F(SettingsTransferConfig, AFileWithNoReadableValueIsRefusedAndChangesNothing) {
    settings().modify([](Config& c) {
        c.appRules = {AppRule("org.example.mail", std::nullopt, true)};
        c.gap = 14;
    });
    // Taken after the modify above, which saves too, so later differences come from imports alone.
    const int writes = defaults->writes;
    struct Case {
        const char* text;
        std::optional<std::string> answer;
        double gap;
        std::size_t rules;
    };
    // The accepted case must stay last, because it replaces the gap of 14 and the single rule that
    // both refusals expect to find. In it gap becomes 6, while the unreadable appRules falls back
    // to an empty list, taking the rules from 1 to 0.
    const Case cases[] = {
        {R"({"appRules": 7, "gap": "wide", "bindings": [1], "animate": "yes"})",
         "This file doesn't have Varandel settings in it.", 14, 1},
        {R"({"app": "Varandel", "version": "0.7.4", "exported": "2025-03-01T09:30:00Z",
             "settings": {"appRules": {}, "gap": null, "focusBorder": 3}})",
         "This file doesn't have Varandel settings in it.", 14, 1},
        {R"({"appRules": 7, "gap": 6})", std::nullopt, 6, 0},
    };
    for (const auto& c : cases) {
        auto path = folder / "In.json";
        ASSERT_TRUE(host::writeFileAtomically(path, c.text));
        EXPECT_EQ(Settings::transfer().importSettings(path), c.answer) << c.text;
        EXPECT_EQ(settings().config().gap, c.gap) << c.text;
        EXPECT_EQ(settings().config().appRules.size(), c.rules) << c.text;
        if (c.answer) {
            EXPECT_EQ(defaults->writes, writes) << c.text;
        }
    }
}

} // namespace
} // namespace app_settings_tests
