/*
 * Checks the key-value settings store, both in memory and in a JSON file. One parameterised
 * fixture runs the common rules on either store; the remaining tests cover what depends on the
 * file or on process state, such as permissions, two instances on one path, the stored form,
 * damaged content and the standard defaults. The log and the standard defaults are shared by the
 * whole process, so tests compare log counts before and after, and put the standard defaults back
 * when they end.
 */
#include "Host/Foundation/UserDefaults.h"

#include "Host/Foundation/Files.h"
#include "Host/Foundation/FoundationTestSupport.h"
#include "Host/Foundation/LogSink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

namespace user_defaults_tests {
namespace {

using host::DefaultsData;
using host::DefaultsValue;
using host::FileDefaults;
using host::InMemoryDefaults;
using host::UserDefaults;

// A file that cannot be read gives a marker text, so the comparison fails with a visible reason
// instead of dereferencing an empty optional.
std::string slurp(const std::filesystem::path& path) {
    return host::readFile(path).value_or("<missing>");
}

// Every behaviour of the interface holds for both stores.
class UserDefaultsBothStores : public ::testing::TestWithParam<bool> {
  protected:
    // The folder "dom" is not created here, so the file store has to make it when it first writes.
    void SetUp() override {
        if (GetParam())
            defaults = std::make_shared<FileDefaults>(temp.path() / "dom" / "defaults.json");
        else
            defaults = std::make_shared<InMemoryDefaults>();
    }
    // Declared before the store, so it is destroyed after it and the folder outlives its user.
    TempFolder temp;
    std::shared_ptr<UserDefaults> defaults;
};

TEST_P(UserDefaultsBothStores, TypedValuesRoundTripAndMismatchedTypesReadAsNothing) {
    // The explicit length of 4 keeps the leading zero byte. These bytes are not valid UTF-8,
    // whereas the next value is bytes that also happen to be text, and both must come back as
    // data.
    defaults->setData("blob", std::string("\x00\xFF{}", 4));
    defaults->setData("jsonBytes", R"({"clean":true})");
    defaults->setString("name", "a/b");
    defaults->setNumber("width", 0.5);
    defaults->setBoolean("on", true);
    defaults->setValue("dict", json::Value{{"app", json::Value::array({1, 2})}});
    // An ordinary object whose only key equals the tag for stored bytes must come back as an
    // object and not be taken for data.
    defaults->setValue("tricky", json::Value{{"$data", "not bytes"}});

    EXPECT_EQ(defaults->data("blob"), std::string("\x00\xFF{}", 4));
    EXPECT_EQ(defaults->data("jsonBytes"), R"({"clean":true})");
    EXPECT_EQ(defaults->string("name"), "a/b");
    EXPECT_EQ(defaults->number("width"), 0.5);
    EXPECT_EQ(defaults->boolean("on"), true);
    EXPECT_EQ(defaults->value("dict"), (json::Value{{"app", json::Value::array({1, 2})}}));
    EXPECT_EQ(defaults->value("tricky"), (json::Value{{"$data", "not bytes"}}));

    struct Mismatch {
        // A label for the failure message, not the key that is read.
        std::string key;
        std::function<bool()> readsNothing;
    };
    // Nothing is converted between types: bytes that are valid text still do not read as a string,
    // nor 0.5 as a boolean.
    const std::vector<Mismatch> mismatches = {
        {"data as string", [&] { return !defaults->string("jsonBytes"); }},
        {"string as data", [&] { return !defaults->data("name"); }},
        {"number as bool", [&] { return !defaults->boolean("width"); }},
        {"bool as number", [&] { return !defaults->number("on"); }},
        {"dict as string", [&] { return !defaults->string("dict"); }},
        {"missing", [&] { return !defaults->value("missing") && !defaults->data("missing"); }},
    };
    for (const auto& m : mismatches)
        EXPECT_TRUE(m.readsNothing()) << m.key;

    // The keys come back sorted, not in the order they were set. Seven are present here, so
    // removing one of them and one absent key leaves six.
    EXPECT_EQ(defaults->keys(),
              (std::vector<std::string>{"blob", "dict", "jsonBytes", "name", "on", "tricky", "width"}));
    defaults->remove("name");
    defaults->remove("never there");
    EXPECT_FALSE(defaults->object("name"));
    EXPECT_EQ(defaults->keys().size(), 6u);
}

TEST_P(UserDefaultsBothStores, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                defaults->setNumber("k" + std::to_string(t) + "-" + std::to_string(i), i);
        });
    }
    // Destroying a thread that was not joined would end the process, and the count is only settled
    // once the writers are done.
    for (auto& thread : threads)
        thread.join();
    // Four threads with 25 distinct keys each give 100. If two updates of the whole set
    // overlapped, one could overwrite the other's key and the count would fall short.
    EXPECT_EQ(defaults->keys().size(), 100u);
    EXPECT_EQ(defaults->number("k3-24"), 24.0);
}

// The parameter chooses the store in SetUp, and the generator turns it into a readable test name
// suffix.
INSTANTIATE_TEST_SUITE_P(Stores, UserDefaultsBothStores, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "InMemory"; });

class FileDefaultsTest : public ::testing::Test {
  protected:
    TempFolder temp;
    std::filesystem::path file() const { return temp.path() / "org.example.app" / "defaults.json"; }
};

TEST_F(FileDefaultsTest, PersistsPrivatelyAndSeesOtherWritersChanges) {
    FileDefaults first(file());
    first.setString("config", "one");
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);

    // Both instances stay alive on one path, so the later reads through the first must pick up
    // what the second wrote instead of answering from older content.
    FileDefaults second(file()); // another process, in effect
    EXPECT_EQ(second.string("config"), "one");
    second.setString("config", "two");
    second.setBoolean("extra", false);
    EXPECT_EQ(first.string("config"), "two");
    // An empty optional does not equal false, so this also proves that a stored false differs from
    // a missing entry.
    EXPECT_EQ(first.boolean("extra"), false);

    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(file().parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(FileDefaultsTest, StoredFormIsReadableJson) {
    FileDefaults defaults(file());
    defaults.setData("lastRun", R"({"clean":false})");
    defaults.setData("raw", std::string("\xFF\x00", 2));
    defaults.setValue("learnedWidths", json::Value{{"org.example.editor", 0.5}});
    auto stored = json::parse(slurp(file()));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["lastRun"], (json::Value{{"$text", R"({"clean":false})"}}));
    // Bytes that are not UTF-8 are stored as base64: FF 00 splits into the six-bit groups 63, 48
    // and 0, giving "/wA" and one padding sign.
    EXPECT_EQ((*stored)["raw"], (json::Value{{"$data", "/wA="}}));
    EXPECT_EQ((*stored)["learnedWidths"], (json::Value{{"org.example.editor", 0.5}}));
}

TEST_F(FileDefaultsTest, DamagedFileReadsEmptyAndIsKeptAsideBeforeTheNextWrite) {
    std::filesystem::create_directories(file().parent_path());
    // The second text is valid JSON but not an object, so parsing alone is not enough to accept a
    // file.
    for (const std::string& damaged : std::vector<std::string>{"{not json", "[1,2]", std::string(300, '[')}) {
        // The previous round left its copy behind; removing it makes sure the one compared below
        // comes from this round.
        std::filesystem::remove(file().string() + ".unreadable");
        { std::ofstream(file()) << damaged; }
        FileDefaults defaults(file());
        EXPECT_TRUE(defaults.keys().empty());
        EXPECT_FALSE(defaults.string("a"));
        defaults.setString("a", "b");
        EXPECT_EQ(defaults.string("a"), "b");
        EXPECT_EQ(slurp(file().string() + ".unreadable"), damaged);
    }
}

TEST_F(FileDefaultsTest, EntryThatDoesNotDecodeIsSkippedButKept) {
    std::filesystem::create_directories(file().parent_path());
    { std::ofstream(file()) << R"({"bad":{"$data":"***"},"good":1})"; }
    FileDefaults defaults(file());
    // The value under the data tag is not base64, so the entry reads as absent.
    EXPECT_FALSE(defaults.object("bad"));
    // Writing an unrelated key rewrites the file, which must carry the undecodable entry along
    // unchanged.
    defaults.setNumber("other", 2);
    auto stored = json::parse(slurp(file()));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["bad"], (json::Value{{"$data", "***"}}));
    EXPECT_EQ((*stored)["good"], 1);
}

TEST(UserDefaultsDomains, OnlyPlainNamesBecomeFiles) {
    TempFolder temp;
    ScopedEnvironment env;
    // Has to come before the lookups below, which are expected to resolve to "config" inside the
    // temporary folder.
    env.isolate(temp.path());
    struct Case {
        std::string domain;
        bool valid;
    };
    // The last name is built with a length of 3 to keep its zero byte; without it the string would
    // end after "a" and be a plain valid name.
    const std::vector<Case> cases = {
        {"com.apple.spaces", true},
        {"org.varandel.Varandel", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"../etc", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserDefaults::isValidDomain(c.domain), c.valid) << c.domain;
        // The validity check, the path lookup and the suite lookup must agree on each name: a
        // refused one gives no path and a null suite.
        auto file = FileDefaults::fileForDomain(c.domain);
        EXPECT_EQ(file.has_value(), c.valid) << c.domain;
        if (file) {
            EXPECT_EQ(*file, temp.path() / "config" / c.domain / "defaults.json");
        }
        EXPECT_EQ(UserDefaults::suite(c.domain) != nullptr, c.valid) << c.domain;
    }
}

TEST(UserDefaultsStandard, IsTheMainBundleDomainUnlessReplaced) {
    TempFolder temp;
    ScopedEnvironment env;
    env.isolate(temp.path());
    // The standard defaults go back to the bundle's, whatever way the test ends.
    struct Restore {
        // Destroyed before the environment and the folder, which are declared earlier, so the
        // reset still happens inside the isolated setup.
        ~Restore() { UserDefaults::setStandardForTesting(nullptr); }
    } restore;
    // Drops a replacement that an earlier test may have set, so that the write below goes to the
    // bundle's file.
    UserDefaults::setStandardForTesting(nullptr);
    UserDefaults::standard()->setString("k", "v");
    EXPECT_TRUE(
        std::filesystem::exists(temp.path() / "config" / VARANDEL_BUNDLE_IDENTIFIER / "defaults.json"));

    auto memory = std::make_shared<InMemoryDefaults>();
    UserDefaults::setStandardForTesting(memory);
    // Compares pointers, so the very object that was passed in must be handed out.
    EXPECT_EQ(UserDefaults::standard(), memory);
    EXPECT_FALSE(UserDefaults::standard()->string("k"));
}

TEST(UserDefaultsStoredForm, TagsAndBase64) {
    struct Case {
        DefaultsValue value;
        json::Value stored;
    };
    // Bytes get a "$text" or "$data" tag depending on whether they are valid UTF-8. A JSON object
    // is wrapped in "$json" only when its single key is one of the tags; with a second key, or an
    // unknown "$" name, it is stored as it is.
    const std::vector<Case> cases = {
        {DefaultsData{"text"}, json::Value{{"$text", "text"}}},
        {DefaultsData{""}, json::Value{{"$text", ""}}},
        {DefaultsData{std::string("\x80", 1)}, json::Value{{"$data", "gA=="}}},
        {DefaultsData{std::string("\xFF\xFE\xFD", 3)}, json::Value{{"$data", "//79"}}},
        {json::Value{{"$text", "x"}}, json::Value{{"$json", {{"$text", "x"}}}}},
        {json::Value{{"$json", 1}}, json::Value{{"$json", {{"$json", 1}}}}},
        {json::Value{{"$other", 1}}, json::Value{{"$other", 1}}},
        {json::Value{{"$text", "x"}, {"b", 2}}, json::Value{{"$text", "x"}, {"b", 2}}},
        {json::Value("plain"), json::Value("plain")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::encodeDefaultsValue(c.value), c.stored) << c.stored.dump();
        EXPECT_EQ(host::decodeDefaultsValue(c.stored), c.value) << c.stored.dump();
    }
    // In turn: a length that is no multiple of four, padding in the middle, too much padding,
    // signs outside the alphabet, and padding at the start.
    for (const std::string bad : {"abc", "ab=c", "a===", "****", "=AAA"})
        EXPECT_FALSE(host::base64Decode(bad)) << bad;
    // Lengths 0 to 63 cover each remainder modulo 3, and so endings with no, one and two padding
    // signs. The cast keeps the low byte: i = 62 and n = 63 give 2357, stored as 53.
    for (int n = 0; n < 64; ++n) {
        std::string bytes;
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<char>(i * 37 + n));
        EXPECT_EQ(host::base64Decode(host::base64Encode(bytes)), bytes);
    }
}

} // namespace
} // namespace user_defaults_tests

namespace user_defaults_tests {
namespace {

std::vector<std::string> defaultsErrorsMentioning(const std::string& text) {
    std::vector<std::string> out;
    // The bound is so far in the past that no kept record is left out.
    for (const auto& record : host::LogSink::shared().recent().since(-1e300))
        if (record.level == host::LogLevel::error && record.message.find(text) != std::string::npos)
            out.push_back(record.message);
    return out;
}

using UnreadableSettings = FileDefaultsTest;

// A settings file that cannot be read is an error the moment it is read, and its bytes are copied
// aside then (one private copy), while the file itself stays as it is until something is written.
TEST_F(UnreadableSettings, AFileThatIsNoSettingsDocumentIsLoggedAndCopiedAsideWhenRead) {
    std::filesystem::create_directories(file().parent_path());
    const auto aside = std::filesystem::path(file().string() + ".unreadable");
    // Only the first text fails as JSON from its start; the next two are valid but not objects.
    // The length of 8 ends the last one right after the zero byte that follows a complete object.
    for (const std::string& damaged :
         std::vector<std::string>{"garbage", "[1,2]", "\"config\"", std::string("{\"a\":1}\0x", 8)}) {
        SCOPED_TRACE(damaged);
        std::filesystem::remove(aside);
        { std::ofstream(file(), std::ios::binary) << damaged; }
        // Earlier rounds logged errors for the same path, so only the increase counts.
        const auto before = defaultsErrorsMentioning(file().string()).size();
        FileDefaults defaults(file());
        EXPECT_TRUE(defaults.keys().empty());
        EXPECT_EQ(defaultsErrorsMentioning(file().string()).size(), before + 1);
        EXPECT_EQ(slurp(aside), damaged);
        EXPECT_EQ(modeOf(aside), 0600u);
        EXPECT_EQ(slurp(file()), damaged) << "reading changes nothing stored";
        // Read again unchanged: no second line, still one copy.
        EXPECT_FALSE(defaults.string("a"));
        EXPECT_EQ(defaultsErrorsMentioning(file().string()).size(), before + 1);
        defaults.setString("a", "b");
        EXPECT_EQ(slurp(aside), damaged) << "the write keeps the copy";
        EXPECT_EQ(defaults.string("a"), "b");
    }
    // Counts by part of the name, so a second copy under a numbered or otherwise extended name
    // would be noticed too.
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file().parent_path()))
        copies += entry.path().filename().string().find("unreadable") != std::string::npos;
    EXPECT_EQ(copies, 1);
}

// A folder where the file belongs has no bytes to keep, but is logged all the same.
TEST_F(UnreadableSettings, AFolderInPlaceOfTheFileIsLoggedWhenRead) {
    // Creates a folder at the very path of the settings file.
    std::filesystem::create_directories(file());
    const auto before = defaultsErrorsMentioning(file().string()).size();
    FileDefaults defaults(file());
    EXPECT_TRUE(defaults.keys().empty());
    const auto errors = defaultsErrorsMentioning(file().string());
    // Must stop the test on a mismatch, since back() on an empty list is undefined.
    ASSERT_EQ(errors.size(), before + 1);
    EXPECT_NE(errors.back().find("could not be read"), std::string::npos) << errors.back();
}

// A value its reader cannot decode has the whole file copied aside, once, on request.
TEST_F(UnreadableSettings, AValueThatCannotBeDecodedHasTheFileKeptAside) {
    FileDefaults defaults(file());
    defaults.setString("config", "config");
    // This file is perfectly readable, so the copy below is made because it is asked for, not
    // because a read failed.
    const std::string stored = slurp(file());
    defaults.keepUnreadableCopy();
    EXPECT_EQ(slurp(file().string() + ".unreadable"), stored);
    EXPECT_EQ(modeOf(file().string() + ".unreadable"), 0600u);
    InMemoryDefaults memory;
    memory.keepUnreadableCopy(); // nothing to keep, nothing happens
}

} // namespace
} // namespace user_defaults_tests
