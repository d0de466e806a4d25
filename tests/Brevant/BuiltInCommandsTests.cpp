/*
 * Checks the commands registered by addBuiltInCommands and the export and import pair that
 * addSettingsTransfer puts after them. The tests look commands up and run them by name through the
 * static Commands interface, then compare the whole reply or the registry's entries. The registry
 * and the environment belong to the process and not to a test, so the fixture empties the one and
 * restores the other around every test. The transfer's closures work on the fixture's own
 * settings, so a test can change them, run a command and see the effect directly.
 */
#include "Brevant/BuiltInCommands.h"
#include "Host/Foundation/Files.h"
#include "KitTestSupport.h"
#include "SettingsSamples.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace brevant {
namespace built_in_commands_tests {
namespace {

namespace fs = std::filesystem;

class BuiltInCommandsTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // The registry is static and keeps what an earlier test in this process added, which would
        // upset the checks on count and order.
        Commands::resetForTesting();
        char pattern[] = "/tmp/varandel-builtins-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
        const char* before = std::getenv("XDG_CACHE_HOME");
        // Copied at once, because setenv may invalidate the pointer getenv gave. An empty optional
        // records that the variable was unset, which TearDown restores differently from an empty
        // value.
        savedCaches = before ? std::optional<std::string>(before) : std::nullopt;
        // Sends the file that export writes when it is given no path into the private folder
        // instead of the user's real cache.
        setenv("XDG_CACHE_HOME", (folder / "caches").c_str(), 1);
        addBuiltInCommands();
    }
    void TearDown() override {
        if (savedCaches)
            setenv("XDG_CACHE_HOME", savedCaches->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        // The transfer's closures hold this fixture's address, so the registry is emptied while
        // the fixture still exists.
        Commands::resetForTesting();
        fs::remove_all(folder);
        KitTest::TearDown();
    }

    static Commands::Reply run(const std::string& name, std::vector<std::string> arguments = {}) {
        // The callback writes to this local, so the helper suits commands that reply before
        // Commands::run returns. One that doesn't fails the expectation, and value_or then
        // supplies a Failure instead of reading an empty optional.
        std::optional<Commands::Reply> got;
        Commands::run(name, std::move(arguments), Commands::Caller{},
                      [&](Commands::Reply r) { got = std::move(r); });
        EXPECT_TRUE(got) << name << " answered nothing at once";
        return got.value_or(Commands::Failure{"no answer"});
    }

    // Both closures capture the fixture and not a copy, so export reads the settings as they are
    // when it runs, and import replaces them in place.
    void addTransfer() {
        addSettingsTransfer(SettingsTransfer<SampleSettings>{
            [this] { return settings; }, [this](SampleSettings s) { settings = std::move(s); },
            "the settings"});
    }

    fs::path folder;
    std::optional<std::string> savedCaches;
    SampleSettings settings;
};

TEST_F(BuiltInCommandsTest, BuiltInCommandsAreTheSixInOrderWithTheirFlags) {
    struct Row {
        const char* name;
        const char* summary;
        bool links, launches;
        double timeout;
    };
    // Rows stand in the order of registration, since the loop compares them with Commands::all()
    // index by index.
    const Row rows[] = {
        {"state", "Print the app's state as JSON", false, false, 5},
        {"log", "Print the last 10 minutes of the log", false, false, 15},
        {"diagnostics", "Print the report for a bug report", false, false, 15},
        {"update", "Check for updates", true, true, 5},
        {"whats-new", "Show what's new in this version", true, true, 5},
        {"crash-note", "Show the note about the last crash or hang", true, true, 5},
    };
    const auto all = Commands::all();
    ASSERT_EQ(all.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i].name, rows[i].name);
        EXPECT_EQ(all[i].summary, rows[i].summary);
        EXPECT_EQ(all[i].arguments, "");
        EXPECT_EQ(all[i].fromLinks, rows[i].links) << rows[i].name;
        EXPECT_EQ(all[i].launches, rows[i].launches) << rows[i].name;
        EXPECT_FALSE(all[i].fileArgument);
        EXPECT_TRUE(all[i].listed);
        EXPECT_EQ(all[i].timeout, rows[i].timeout) << rows[i].name;
    }
}

TEST_F(BuiltInCommandsTest, BuiltInCommandsStateIsTheAppAndVersionOverTheHostsState) {
    auto reply = run("state");
    ASSERT_TRUE(std::holds_alternative<Commands::Ok>(reply));
    auto value = json::parse(std::get<Commands::Ok>(reply).text);
    ASSERT_TRUE(value);
    // With no state set by the host the object holds just the app and the version.
    ASSERT_EQ(value->size(), 2u);
    EXPECT_EQ((*value)["app"], "Varandel");
    EXPECT_TRUE((*value)["version"].is_string());

    // The host's object is merged with the built-in keys, and the built-in ones win: its "app" is
    // overwritten while "zeta" comes through.
    Commands::setState([] { return json::Value{{"app", "someone else"}, {"zeta", 1}}; });
    value = json::parse(std::get<Commands::Ok>(run("state")).text);
    EXPECT_EQ((*value)["app"], "Varandel");
    EXPECT_EQ((*value)["zeta"], 1);

    // A state that isn't an object gets the same failure as one holding NaN, for which JSON has no
    // notation.
    Commands::setState([] { return json::Value::array(); });
    EXPECT_EQ(run("state"),
              Commands::Reply(Commands::Failure{"The state has something in it that isn't JSON."}));
    Commands::setState([] { return json::Value{{"bad", std::nan("")}}; });
    EXPECT_EQ(run("state"),
              Commands::Reply(Commands::Failure{"The state has something in it that isn't JSON."}));
}

TEST_F(BuiltInCommandsTest, BuiltInCommandsUpdateSaysThisBuildDoesNotCheck) {
    EXPECT_EQ(run("update"), Commands::Reply(Commands::Failure{"This build doesn't check for updates."}));
    EXPECT_EQ(run("crash-note"), Commands::Reply(Commands::Ok{}));
}

TEST_F(BuiltInCommandsTest, BuiltInCommandsExportAndImportRoundTripThroughFiles) {
    addTransfer();
    auto all = Commands::all();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[6].name, "export");
    EXPECT_EQ(all[6].arguments, "[file]");
    EXPECT_EQ(all[6].summary, "Save the settings to a file, or print them");
    EXPECT_EQ(all[7].name, "import");
    EXPECT_EQ(all[7].arguments, "<file>");
    EXPECT_EQ(all[7].summary, "Replace the settings with the ones in a file");
    for (const auto& c : {all[6], all[7]}) {
        EXPECT_TRUE(c.fileArgument);
        EXPECT_FALSE(c.fromLinks);
        EXPECT_FALSE(c.launches);
        EXPECT_EQ(c.timeout, 5);
    }

    settings.size = 7;
    settings.name = "wide";
    const std::string path = (folder / "mine.json").string();
    EXPECT_EQ(run("export", {path}), Commands::Reply(Commands::Ok{"Saved the settings to " + path}));
    // Overwritten between the two commands, so the 7 and "wide" seen below must have come back out
    // of the file.
    settings = SampleSettings{};
    EXPECT_EQ(run("import", {path}), Commands::Reply(Commands::Ok{"Imported the settings from " + path}));
    EXPECT_EQ(settings.size, 7);
    EXPECT_EQ(settings.name, "wide");

    // Without a path, export writes settings.json under the cache folder and replies with File,
    // naming where it is, instead of an Ok text.
    EXPECT_EQ(run("export"),
              Commands::Reply(Commands::File{folder / "caches" / "Varandel" / "settings.json"}));
    EXPECT_TRUE(host::readFile(folder / "caches" / "Varandel" / "settings.json"));

    EXPECT_EQ(run("import"),
              Commands::Reply(Commands::Failure{"Say which file to import: varandel import <file>"}));
    const std::string missing = (folder / "missing.json").string();
    EXPECT_EQ(run("import", {missing}), Commands::Reply(Commands::Failure{"Couldn't read " + missing +
                                                                          ": No such file or directory."}));
    EXPECT_EQ(settings.size, 7) << "a failed import changes nothing";
}

} // namespace
} // namespace built_in_commands_tests
} // namespace brevant
