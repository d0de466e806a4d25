/*
 * Exercises exporting settings to a JSON file and bringing them back. An import first checks the
 * file, which yields either an error text or a checked value, and then applies that value;
 * importSettings does this in one call, while other tests take the steps apart. The transfer
 * objects are short-lived and reach the settings through two callbacks, so the state lives in the
 * fixture, where a counter tells how often the settings were replaced. Files are real ones in a
 * temporary folder, and the clock and version are fixed so that the exported text is exact.
 */
#include "Brevant/SettingsTransfer.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/WallClock.h"
#include "KitTestSupport.h"
#include "SettingsSamples.h"

#include <filesystem>
#include <unistd.h>

namespace settings_transfer_tests {
namespace {

using Transfer = brevant::SettingsTransfer<SampleSettings>;

class SettingsTransferTest : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/varandel-transfer-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
        // The value counts seconds from 2001-01-01 UTC: 9112 days of 86400 seconds are 787276800,
        // and 43200 more reach noon.
        host::WallClock::setSourceForTesting([] { return 787320000.0; }); // 2025-12-13T12:00:00Z
        // The dictionary is swapped for one holding just the version, so the export shows "0.7.4"
        // whatever version the build has.
        host::BundleInfo bundle = host::MainBundle::builtIn();
        bundle.infoDictionary = json::Value::object();
        (*bundle.infoDictionary)["CFBundleShortVersionString"] = "0.7.4";
        host::MainBundle::overrideForTesting(bundle);
    }
    void TearDown() override {
        // The clock source is shared by the whole process, so it is put back before other tests
        // run.
        host::WallClock::setSourceForTesting(nullptr);
        std::filesystem::remove_all(folder);
        KitTest::TearDown();
    }

    // Builds a new transfer on each call. Both callbacks capture the fixture, so separate calls
    // still work on the same settings and counter. The last argument is the phrase that appears in
    // the confirmation text.
    Transfer transfer() {
        return Transfer{[this] { return settings; },
                        [this](SampleSettings s) {
                            settings = std::move(s);
                            ++replaced;
                        },
                        "the settings and shortcuts"};
    }
    // Writing the same name again replaces the earlier content, which lets a test change a file
    // between two steps.
    std::filesystem::path file(const std::string& name, const std::string& text) {
        auto path = folder / name;
        EXPECT_TRUE(host::writeFileAtomically(path, text));
        return path;
    }

    std::filesystem::path folder;
    SampleSettings settings;
    int replaced = 0;
};

TEST_F(SettingsTransferTest, ExportWritesThePrettySortedEnvelope) {
    settings.size = 4;
    settings.name = "a/b";
    EXPECT_EQ(Transfer::defaultFileName(), "Varandel Settings.json");
    auto path = folder / Transfer::defaultFileName();
    EXPECT_EQ(transfer().exportTo(path), std::nullopt);
    // Keys are sorted at both levels, "/" is escaped as "\/", and there is no newline after the
    // last brace. The comparison is byte for byte, so a change in spacing fails it.
    EXPECT_EQ(host::readFile(path), "{\n"
                                    "  \"app\" : \"Varandel\",\n"
                                    "  \"exported\" : \"2025-12-13T12:00:00Z\",\n"
                                    "  \"settings\" : {\n"
                                    "    \"name\" : \"a\\/b\",\n"
                                    "    \"onboarded\" : false,\n"
                                    "    \"scale\" : 1,\n"
                                    "    \"size\" : 4\n"
                                    "  },\n"
                                    "  \"version\" : \"0.7.4\"\n"
                                    "}");
}

TEST_F(SettingsTransferTest, ExportThenImportLeavesTheSettingsAsTheyWere) {
    settings.size = 4;
    settings.name = "mine";
    const SampleSettings before = settings;
    auto path = folder / "Backup.json";
    ASSERT_EQ(transfer().exportTo(path), std::nullopt);
    // Puts the defaults back so that the comparison below can succeed only if the import restored
    // the values.
    settings = SampleSettings{};
    EXPECT_EQ(transfer().importSettings(path), std::nullopt);
    EXPECT_EQ(settings, before);
    EXPECT_EQ(replaced, 1);
}

TEST_F(SettingsTransferTest, ImportAcceptsEnvelopesAndBareSettingsOnly) {
    struct Case {
        const char* text;
        std::optional<std::string> error;
        int size; // the size in force afterwards
    };
    // SampleSettings::fromJson accepts any object and would turn the "theme" case into plain
    // defaults, so a successful decode is not enough to accept a file. An envelope from another
    // app is refused even though its settings are readable.
    const Case cases[] = {
        {R"({"app":"Varandel","version":"1","exported":"2025-01-01T00:00:00Z","settings":{"size":5}})",
         std::nullopt, 5},
        {R"({"size":6,"name":"bare"})", std::nullopt, 6},
        {R"({"theme":"dark","volume":3})", "This file doesn't have Varandel settings in it.", 1},
        {R"({"app":"Other","version":"1","exported":"2025-01-01T00:00:00Z","settings":{"size":5}})",
         "This file doesn't have Varandel settings in it.", 1},
        {"[1,2,3]", "This file doesn't have Varandel settings in it.", 1},
        {"not json", "This file doesn't have Varandel settings in it.", 1},
    };
    for (const auto& c : cases) {
        // Without this reset, the size 6 from the bare case would carry over into the refused
        // ones, which expect the default of 1 to be untouched.
        settings = SampleSettings{};
        EXPECT_EQ(transfer().importSettings(file("In.json", c.text)), c.error) << c.text;
        EXPECT_EQ(settings.size, c.size) << c.text;
    }
}

TEST_F(SettingsTransferTest, AMissingFileIsRefusedBeforeAnyConfirmation) {
    auto path = folder / "Missing.json";
    auto checked = transfer().check(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(checked));
    EXPECT_EQ(std::get<std::string>(checked),
              "Couldn't read " + path.string() + ": No such file or directory.");
    EXPECT_EQ(replaced, 0);
}

// What can't be read says why, in the system's words.
TEST_F(SettingsTransferTest, AFileThatCantBeReadIsRefusedWithTheReason) {
    std::filesystem::create_directories(folder / "Folder.json");
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    // The folder exists but cannot be read as a file, so its reason differs from the missing ones.
    // In the last case the parent folder is missing too.
    const Case cases[] = {
        {folder / "Missing.json", "No such file or directory"},
        {folder / "Folder.json", "Is a directory"},
        {folder / "Missing" / "In.json", "No such file or directory"},
    };
    for (const auto& c : cases) {
        auto checked = transfer().check(c.path);
        ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << c.path;
        EXPECT_EQ(std::get<std::string>(checked), "Couldn't read " + c.path.string() + ": " + c.reason + ".");
    }
    EXPECT_EQ(replaced, 0);
}

TEST_F(SettingsTransferTest, ImportPutsInForceExactlyWhatWasChecked) {
    auto path = file("Backup.json", R"({"size":8})");
    auto checked = transfer().check(path);
    ASSERT_TRUE(std::holds_alternative<Transfer::Checked>(checked));
    const auto& ready = std::get<Transfer::Checked>(checked);
    EXPECT_EQ(
        transfer().confirmation(ready),
        "Varandel will use the settings and shortcuts in \u201CBackup.json\u201D. Your current ones are "
        "replaced; export them first to keep a copy.");
    EXPECT_EQ(replaced, 0); // nothing changes before it is confirmed

    // The file is replaced between check and apply. Applying must use the value read earlier: the
    // new content has no known key, so reading it again could not give size 8.
    file("Backup.json", R"({"theme":"changed meanwhile"})");
    transfer().apply(std::get<Transfer::Checked>(std::move(checked)));
    EXPECT_EQ(settings.size, 8);
    EXPECT_EQ(replaced, 1);
}

TEST_F(SettingsTransferTest, AFailedExportLeavesTheEarlierFile) {
    auto path = file("Kept.json", "earlier");
    // NaN has no JSON form, so the export fails before the existing file is touched.
    settings.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(transfer().exportTo(path), "These Varandel settings can't be written to a file.");
    EXPECT_EQ(host::readFile(path), "earlier");
    // Makes the settings encodable again, so the next failure comes from the missing folder alone.
    settings.scale = 1;
    EXPECT_EQ(transfer().exportTo(folder / "no-such-folder" / "x.json"),
              "Couldn't write " + (folder / "no-such-folder" / "x.json").string() +
                  ": No such file or directory.");
}

} // namespace
} // namespace settings_transfer_tests
