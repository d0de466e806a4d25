/*
 * Checks how settings are exported to a JSON file and read back. Writing wraps them in an envelope
 * with the app's name, version and export date. Reading first looks for such an envelope from the
 * same app, then tries the top level as bare settings, and otherwise reports an error. Because the
 * model fills gaps with defaults, a file must share at least one key with the known settings;
 * without that rule almost any JSON object would load as plain defaults.
 */
#include "BrevantTestSupport.h"

#include "BrevantCore/SettingsFile.h"

#include <cmath>
#include <string>
#include <vector>

namespace settings_file_tests {
namespace {

using brevant::AppIdentity;
using brevant::SettingsFile;
using brevant::SettingsFileError;

// A small settings record: lenient per key like the app's, except "strict", which must be a
// number when present, so the bare-object decoding error can be reached.
struct Sample {
    double gap = 10;
    std::string url = "https://example.org/a";
    std::vector<std::string> apps;
    double strict = 1;
    bool operator==(const Sample&) const = default;

    json::Ordered toJson() const {
        json::Ordered out;
        out["gap"] = gap;
        out["url"] = url;
        out["apps"] = apps;
        out["strict"] = strict;
        return out;
    }
    // A missing key, or one of the wrong type, keeps its default; in apps, elements that aren't
    // strings are skipped. An empty object therefore decodes successfully, so the caller needs its
    // own test for unrelated input.
    static std::optional<Sample> fromJson(const json::Value& v) {
        if (!v.is_object()) return std::nullopt;
        Sample s;
        if (auto gap = json::member(v, "gap"); gap && gap->is_number()) s.gap = gap->get<double>();
        if (auto url = json::member(v, "url"); url && url->is_string()) s.url = url->get<std::string>();
        if (auto apps = json::member(v, "apps"); apps && apps->is_array()) {
            for (const auto& a : *apps)
                if (a.is_string()) s.apps.push_back(a.get<std::string>());
        }
        if (auto strict = json::member(v, "strict")) {
            if (!strict->is_number()) return std::nullopt;
            s.strict = strict->get<double>();
        }
        return s;
    }
};

// Fails at compile time if Sample stops meeting what SettingsFile asks of a model.
static_assert(brevant::SettingsModel<Sample>);

class SettingsFileTest : public BrevantTest {
  protected:
    void SetUp() override {
        BrevantTest::SetUp();
        AppIdentity::setCurrent(AppIdentity("Varandel", "org.example.varandel", "example/varandel"));
    }
};

TEST_F(SettingsFileTest, EncodedFormIsPrettySortedWithAnIsoDate) {
    Sample settings;
    settings.apps = {"b", "a"};
    // The date counts seconds from the start of 2001 in UTC, so 762514200 is 2025-03-01T09:30:00Z.
    SettingsFile<Sample> file(settings, "1.2", 762514200);
    EXPECT_EQ(file.app, "Varandel");
    auto bytes = std::get<std::string>(file.encoded());
    // Keys are sorted but list elements keep their order, so "b" stays before "a". Slashes are
    // escaped, 10.0 is written as 10, and there is no newline at the end.
    EXPECT_EQ(bytes, "{\n"
                     "  \"app\" : \"Varandel\",\n"
                     "  \"exported\" : \"2025-03-01T09:30:00Z\",\n"
                     "  \"settings\" : {\n"
                     "    \"apps\" : [\n"
                     "      \"b\",\n"
                     "      \"a\"\n"
                     "    ],\n"
                     "    \"gap\" : 10,\n"
                     "    \"strict\" : 1,\n"
                     "    \"url\" : \"https:\\/\\/example.org\\/a\"\n"
                     "  },\n"
                     "  \"version\" : \"1.2\"\n"
                     "}");
    auto back = SettingsFile<Sample>::settingsFrom(bytes);
    ASSERT_TRUE(std::holds_alternative<Sample>(back));
    EXPECT_EQ(std::get<Sample>(back), settings);
}

TEST_F(SettingsFileTest, UnwritableSettingsOrDatesAreAnError) {
    // JSON has no form for NaN, and an infinite time has no calendar date, so both must come back
    // as an error value, not as broken text.
    Sample settings;
    settings.gap = NAN;
    EXPECT_EQ(std::get<SettingsFileError>(SettingsFile<Sample>(settings, "1", 0).encoded()),
              SettingsFileError::unwritable);
    EXPECT_EQ(std::get<SettingsFileError>(SettingsFile<Sample>(Sample{}, "1", INFINITY).encoded()),
              SettingsFileError::unwritable);
}

TEST_F(SettingsFileTest, ReadingAcceptsEnvelopesAndBareSettingsAndRejectsTheRest) {
    Sample onlyGap;
    onlyGap.gap = 4;
    Sample envelopeSettings;
    envelopeSettings.gap = 7;
    struct Case {
        const char* what;
        std::string bytes;
        std::variant<Sample, SettingsFileError> expected;
    };
    const auto notSettings = SettingsFileError::notSettings;
    // A rejected envelope gets a second try as bare settings, but its own top-level names aren't
    // settings keys, so it normally ends as notSettings. That is how a wrong app name, a missing
    // version or a date with a fraction is refused. Inside a valid envelope the same key test
    // applies: "zoom" alone isn't enough. The date with an offset is accepted, since 10:30 at
    // +01:00 is 09:30 UTC.
    const std::vector<Case> cases = {
        {"envelope",
         R"({"app":"Varandel","version":"1","exported":"2025-03-01T09:30:00Z","settings":{"gap":7}})",
         envelopeSettings},
        {"envelope with offset date",
         R"({"settings":{"gap":7},"exported":"2025-03-01T10:30:00+01:00","version":"1","app":"Varandel"})",
         envelopeSettings},
        {"bare settings", R"({"gap":4})", onlyGap},
        {"bare settings with unknown keys", R"({"gap":4,"other":true})", onlyGap},
        {"bare settings the model rejects", R"({"gap":4,"strict":"x"})", notSettings},
        {"array", "[1,2]", notSettings},
        {"number", "3", notSettings},
        {"empty object", "{}", notSettings},
        {"not JSON", "gap = 4", notSettings},
        {"empty", "", notSettings},
        {"other app's envelope",
         R"({"app":"Other","version":"1","exported":"2025-03-01T09:30:00Z","settings":{"gap":7}})",
         notSettings},
        {"name differs in case",
         R"({"app":"varandel","version":"1","exported":"2025-03-01T09:30:00Z","settings":{"gap":7}})",
         notSettings},
        {"settings with unknown keys only",
         R"({"app":"Varandel","version":"1","exported":"2025-03-01T09:30:00Z","settings":{"zoom":7}})",
         notSettings},
        {"date with a fraction",
         R"({"app":"Varandel","version":"1","exported":"2025-03-01T09:30:00.5Z","settings":{"gap":7}})",
         notSettings},
        {"version missing", R"({"app":"Varandel","exported":"2025-03-01T09:30:00Z","settings":{"gap":7}})",
         notSettings},
        {"settings the model rejects",
         R"({"app":"Varandel","version":"1","exported":"2025-03-01T09:30:00Z","settings":{"strict":[]}})",
         notSettings},
        // A broken envelope still holding known keys at the top is read as bare settings.
        {"broken envelope with known top keys",
         R"({"app":"Varandel","version":1,"exported":"x","settings":{"gap":7},"gap":4})", onlyGap},
        {"nested too deep", std::string(1000, '[') + std::string(1000, ']'), notSettings},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFile<Sample>::settingsFrom(c.bytes), c.expected) << c.what;
}

TEST_F(SettingsFileTest, MessagesNameTheCurrentApp) {
    EXPECT_EQ(brevant::describe(SettingsFileError::notSettings),
              "This file doesn't have Varandel settings in it.");
    // The name is looked up when the message is made, so changing the identity changes the text
    // for the same error.
    AppIdentity::setCurrent(AppIdentity("Brevant", "b", ""));
    EXPECT_EQ(brevant::describe(SettingsFileError::notSettings),
              "This file doesn't have Brevant settings in it.");
    EXPECT_EQ(brevant::describe(SettingsFileError::unwritable),
              "These Brevant settings can't be written to a file.");
}

TEST_F(SettingsFileTest, KeyOverlapCountsNamesOnly) {
    // Only top-level names count. A value of the wrong type still matches, a "gap" nested deeper
    // doesn't, and an array has no keys even if it contains the word.
    json::Value every = {{"gap", 1}, {"url", "x"}};
    EXPECT_TRUE(brevant::sharesAKey(json::Value{{"gap", "wrong type"}}, every));
    EXPECT_FALSE(brevant::sharesAKey(json::Value{{"nested", {{"gap", 1}}}}, every));
    EXPECT_FALSE(brevant::sharesAKey(json::Value::array({"gap"}), every));
}

} // namespace
} // namespace settings_file_tests
