/*
 * Exercises how a settings store loads, saves and announces the value it keeps under one key of a
 * defaults object that counts writes. The tests seed raw bytes or JSON, build a store on the same
 * object, and then compare the value in force with the saved bytes and with the number and order
 * of writes. Loading, and any repair it leads to, happens while the store is constructed, so
 * seeding has to come first. Seeding does not add to the write count.
 */
#include "Brevant/SettingsStore.h"
#include "KitTestSupport.h"
#include "SettingsSamples.h"

#include <limits>

namespace settings_store_tests {
namespace {

using brevant::SettingsAccess;
using brevant::SettingsStore;

class SettingsStoreTest : public KitTest {
  protected:
    std::shared_ptr<CountingDefaults> defaults = std::make_shared<CountingDefaults>();

    // Decodes the saved bytes afresh instead of asking a store, so a test can tell what was saved
    // from what is in force. A missing key, malformed JSON and JSON that is not an object all give
    // nullopt.
    std::optional<SampleSettings> stored() const {
        auto bytes = defaults->data("config");
        if (!bytes) return std::nullopt;
        auto value = json::parse(*bytes);
        return value ? SampleSettings::fromJson(*value) : std::nullopt;
    }
};

TEST_F(SettingsStoreTest, FirstStartHasTheDefaultsAndWritesNothing) {
    SettingsStore<SampleSettings> store("config", defaults);
    EXPECT_EQ(store.config(), SampleSettings{});
    EXPECT_EQ(defaults->writes, 0);
    EXPECT_FALSE(defaults->object("config"));
}

TEST_F(SettingsStoreTest, WritesOnlyChangesAndNotifiesEveryAssignment) {
    SettingsStore<SampleSettings> store("config", defaults);
    std::vector<int> before, after;
    auto willChange = store.willChange([&](const SampleSettings& s) { before.push_back(s.size); });
    auto published = store.subscribe([&](const SampleSettings& s) { after.push_back(s.size); });

    store.setConfig(SampleSettings{}); // the same value
    EXPECT_EQ(defaults->writes, 0);
    store.modify([](SampleSettings& s) { s.size = 4; }); // one field in place
    EXPECT_EQ(defaults->writes, 1);
    EXPECT_EQ(stored(), store.config());
    // Assigning an equal value still calls both observers, but the write count stays at 1.
    store.modify([](SampleSettings& s) { s.size = 4; });
    EXPECT_EQ(defaults->writes, 1);
    published.cancel();
    store.modify([](SampleSettings& s) { s.size = 5; });
    EXPECT_EQ(defaults->writes, 2);

    // The willChange observer gets the value being replaced and the subscriber gets the new one.
    // The four assignments take size 1→1, 1→4, 4→4 and 4→5, so the old sizes are 1, 1, 4, 4. The
    // subscriber was cancelled before the last one and saw 1, 4, 4; subscribing made no call of
    // its own.
    EXPECT_EQ(before, (std::vector<int>{1, 1, 4, 4}));
    EXPECT_EQ(after, (std::vector<int>{1, 4, 4}));
}

TEST_F(SettingsStoreTest, AnOlderFormIsRewrittenOnceWhenLoaded) {
    defaults->seedData("config", R"({"size":3,"title":"old"})");
    {
        SettingsStore<SampleSettings> store("config", defaults);
        EXPECT_EQ(store.config().size, 3);
        EXPECT_EQ(store.config().name, "old");
    }
    EXPECT_EQ(defaults->writes, 1);
    EXPECT_EQ(defaults->data("config"), R"({"name":"old","onboarded":false,"scale":1,"size":3})");
    // The bytes now match what the store itself would encode, so this second load has nothing to
    // rewrite and the count stays at 1.
    SettingsStore<SampleSettings> again("config", defaults);
    EXPECT_EQ(defaults->writes, 1);
    EXPECT_EQ(again.config().name, "old");
}

TEST_F(SettingsStoreTest, APlainJsonValueUnderTheKeyIsReadToo) {
    // Seeds a JSON value in place of encoded bytes. Loading turns it into the byte form, with the
    // defaults filled in for the absent keys.
    defaults->seedValue("config", json::Value::parse(R"({"size":7})"));
    SettingsStore<SampleSettings> store("config", defaults);
    EXPECT_EQ(store.config().size, 7);
    EXPECT_EQ(defaults->data("config"), R"({"name":"plain","onboarded":false,"scale":1,"size":7})");
}

TEST_F(SettingsStoreTest, UnreadableDataIsSetAsideBeforeAnythingOverwritesIt) {
    const std::string damaged = R"({"size":3,"name":)";
    defaults->seedData("config", damaged);
    SettingsStore<SampleSettings> store("config", defaults);
    EXPECT_EQ(store.config(), SampleSettings{});
    EXPECT_EQ(defaults->data("config.unreadable"), damaged);
    EXPECT_EQ(defaults->data("config"), damaged); // nothing written over it yet
    // The copy is the one write so far: loading falls back to defaults without saving them over
    // the damaged bytes.
    EXPECT_EQ(defaults->writtenKeys, (std::vector<std::string>{"config.unreadable"}));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("config.unreadable"), std::string::npos);

    store.modify([](SampleSettings& s) { s.size = 2; });
    EXPECT_EQ(stored()->size, 2);
    EXPECT_EQ(defaults->data("config.unreadable"), damaged);

    // A later, different damage keeps the first copy.
    defaults->seedData("config", "[1,2");
    // The name "config.unreadable" is already taken by different bytes, so the new copy gets the
    // suffix "-2".
    SettingsStore<SampleSettings> later("config", defaults);
    EXPECT_EQ(defaults->data("config.unreadable"), damaged);
    EXPECT_EQ(defaults->data("config.unreadable-2"), "[1,2");
}

TEST_F(SettingsStoreTest, DataThatLosesValuesIsSetAsideThenRewritten) {
    const std::string original = R"({"size":"big","name":"mine"})";
    defaults->seedData("config", original);
    // The traits for CarefulSettings report a loss here, because "size" is present but "big"
    // cannot be read as an integer. Size therefore keeps its default of 1 while the name survives.
    SettingsStore<CarefulSettings> store("config", defaults);
    EXPECT_EQ(store.config().name, "mine");
    EXPECT_EQ(store.config().size, 1);
    // The order matters: the copy is written before the key is overwritten, so the original bytes
    // exist somewhere at each point.
    EXPECT_EQ(defaults->writtenKeys, (std::vector<std::string>{"config.unreadable", "config"}));
    EXPECT_EQ(defaults->data("config.unreadable"), original);
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(SettingsStoreTest, AReadOnlyProcessNeverWrites) {
    defaults->seedData("config", R"({"size":3,"title":"old"})");
    SettingsStore<SampleSettings> reader("config", defaults, SettingsAccess::readOnly);
    EXPECT_EQ(reader.config().name, "old");
    reader.modify([](SampleSettings& s) { s.size = 9; });
    EXPECT_EQ(reader.config().size, 9);

    defaults->seedData("other", "not json");
    SettingsStore<SampleSettings> damaged("other", defaults, SettingsAccess::readOnly);
    EXPECT_EQ(damaged.config(), SampleSettings{});
    // Covers both stores: neither the older form, nor the changed size, nor the damaged bytes led
    // to a write, though modify still took effect in memory.
    EXPECT_EQ(defaults->writes, 0);
}

TEST_F(SettingsStoreTest, AValueThatCannotBeEncodedIsLoggedAndTheStoredOneStays) {
    SettingsStore<SampleSettings> store("config", defaults);
    store.modify([](SampleSettings& s) { s.size = 2; });
    ASSERT_EQ(defaults->writes, 1);
    // Infinity has no JSON form, so encoding fails and the bytes from the previous write, with
    // size 2 and scale 1, stay in place.
    store.modify([](SampleSettings& s) { s.scale = std::numeric_limits<double>::infinity(); });
    EXPECT_EQ(defaults->writes, 1);
    EXPECT_EQ(stored()->size, 2);
    EXPECT_EQ(stored()->scale, 1);
    EXPECT_TRUE(std::isinf(store.config().scale)); // still in force in this run
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("couldn't be encoded"), std::string::npos);
}

} // namespace
} // namespace settings_store_tests
