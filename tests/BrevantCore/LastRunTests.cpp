/*
 * Checks the record an app keeps of its current run, so that the next launch can tell whether the
 * last one quit normally, crashed or was killed while hung. Beginning a run reads the stored
 * record as the previous one and then stores a fresh, unclean one; a normal end marks it clean. A
 * hang is written into the record as soon as it begins and moves to a short archive when it ends.
 * In-memory defaults and a settable clock stand in for storage and time, and clearing the static
 * state plays the part of a new process.
 */
#include "BrevantTestSupport.h"

#include "BrevantCore/LastRun.h"
#include "Host/Foundation/UserDefaults.h"
#include "Host/Foundation/WallClock.h"

#include <thread>

namespace last_run_tests {
namespace {

using brevant::AppIdentity;
using brevant::LastRun;
using Hang = LastRun::Hang;
using Record = LastRun::Record;

class LastRunTest : public BrevantTest {
  protected:
    void SetUp() override {
        BrevantTest::SetUp();
        // Supplies the version "2.0" expected in the records. It has to follow the base SetUp,
        // which removes bundle overrides.
        host::MainBundle::overrideForTesting(
            host::BundleInfo{json::Value{{"CFBundleShortVersionString", "2.0"}}, "org.example.app"});
        host::UserDefaults::setStandardForTesting(defaults);
        // The clock reads the member at each call, so a test moves time by assigning to now.
        host::WallClock::setSourceForTesting([this] { return now; });
        LastRun::resetForTesting();
    }
    void TearDown() override {
        LastRun::resetForTesting();
        // The clock's function holds a pointer to this fixture, so it must be gone before the
        // fixture is destroyed.
        host::WallClock::setSourceForTesting(nullptr);
        host::UserDefaults::setStandardForTesting(nullptr);
        BrevantTest::TearDown();
    }
    // What the next launch of the app would find: a fresh process reads the stored record.
    void relaunch() {
        LastRun::resetForTesting();
        LastRun::begin();
    }
    // Gives nothing both when no data is stored under the key and when the bytes don't parse.
    std::optional<json::Value> stored(const char* key) const {
        auto bytes = defaults->data(key);
        return bytes ? json::parse(*bytes) : std::nullopt;
    }

    double now = 1000.5;
    // Outlives resetForTesting, as stored settings outlive a process, which is what makes relaunch
    // meaningful.
    std::shared_ptr<host::InMemoryDefaults> defaults = std::make_shared<host::InMemoryDefaults>();
};

TEST_F(LastRunTest, HowTheLastRunEndedIsKnownAtTheNextLaunch) {
    LastRun::begin();
    EXPECT_FALSE(LastRun::previous());
    EXPECT_FALSE(LastRun::endedBadly());
    EXPECT_EQ(LastRun::current(), (Record{"2.0", 1000.5, false, std::nullopt}));
    EXPECT_EQ(*stored("lastRun"), json::parse(R"({"version":"2.0","started":1000.5,"clean":false})"));

    LastRun::end(); // a normal quit
    now = 2000;
    relaunch();
    ASSERT_TRUE(LastRun::previous());
    EXPECT_TRUE(LastRun::previous()->clean);
    EXPECT_FALSE(LastRun::endedBadly());

    now = 3000;
    relaunch(); // the run begun at 2000 crashed
    // Nothing called end after the launch at 2000, so its record still says clean is false.
    EXPECT_EQ(LastRun::previous(), (Record{"2.0", 2000, false, std::nullopt}));
    EXPECT_TRUE(LastRun::endedBadly());

    // Stored at once and not at the end, because a process killed during the hang gets no later
    // chance to write.
    LastRun::hangBegan(3001, {"frame 0", "frame 1"});
    EXPECT_EQ(*stored("lastRun"), json::parse(R"({"version":"2.0","started":3000,"clean":false,
                                                  "hang":{"since":3001,"stack":["frame 0","frame 1"]}})"));
    relaunch(); // killed while hung
    ASSERT_TRUE(LastRun::previous());
    // The missing duration shows that the hang never ended. For the same reason it isn't in the
    // archive.
    EXPECT_EQ(LastRun::previous()->hang, (Hang{3001, std::nullopt, {"frame 0", "frame 1"}}));
    EXPECT_TRUE(LastRun::endedBadly());
    EXPECT_TRUE(LastRun::recentHangs().empty());
}

TEST_F(LastRunTest, EndingDuringAHangKeepsTheHangInTheCleanRecord) {
    LastRun::begin();
    LastRun::hangBegan(1001, {"a"});
    // Ending the run marks it clean but doesn't close the hang, which stays without a duration.
    LastRun::end();
    auto record = Record::fromJson(*stored("lastRun"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->clean);
    EXPECT_EQ(record->hang, (Hang{1001, std::nullopt, {"a"}}));
}

TEST_F(LastRunTest, EndedHangsAreArchivedNewestFirstFiveAtMost) {
    LastRun::begin();
    // Six hangs begin at 100 to 105 and last 2.5 to 7.5 seconds. The archive holds five, so the
    // one from 100 drops out and the one from 105 comes first.
    for (int i = 0; i < 6; ++i) {
        LastRun::hangBegan(100.0 + i, {"f" + std::to_string(i)});
        LastRun::hangEnded(2.5 + i);
        EXPECT_FALSE(LastRun::current()->hang);
    }
    auto hangs = LastRun::recentHangs();
    ASSERT_EQ(hangs.size(), 5u);
    EXPECT_EQ(hangs.front(), (Hang{105, 7.5, {"f5"}}));
    EXPECT_EQ(hangs.back(), (Hang{101, 3.5, {"f1"}}));
    EXPECT_EQ((*stored("recentHangs"))[0], json::parse(R"({"since":105,"seconds":7.5,"stack":["f5"]})"));
}

TEST_F(LastRunTest, EndingWithoutAHangStoresTheRecordAndArchivesNothing) {
    LastRun::begin();
    LastRun::hangBegan(1, {});
    LastRun::hangEnded(1);
    // With the record removed, finding it again proves that the next call wrote it, although no
    // hang was in progress.
    defaults->remove("lastRun");
    LastRun::hangEnded(9);
    EXPECT_TRUE(stored("lastRun").has_value());
    EXPECT_EQ(LastRun::recentHangs().size(), 1u);
}

TEST_F(LastRunTest, UnreadableArchiveCountsAsEmptyAndIsReplaced) {
    // In the second entry one bad element makes the whole list unreadable, including the good hang
    // before it.
    const std::vector<std::function<void()>> damage = {
        [&] { defaults->setData("recentHangs", "not json"); },
        [&] { defaults->setData("recentHangs", R"([{"since":1,"stack":[]},{"since":"x","stack":[]}])"); },
        [&] { defaults->setString("recentHangs", "[]"); }, // not data at all
    };
    for (const auto& spoil : damage) {
        LastRun::resetForTesting();
        LastRun::begin();
        spoil();
        EXPECT_TRUE(LastRun::recentHangs().empty());
        LastRun::hangBegan(5, {"x"});
        LastRun::hangEnded(1);
        // Exactly one hang is left: the new one replaces the damaged data and isn't added to it.
        EXPECT_EQ(LastRun::recentHangs(), (std::vector<Hang>{Hang{5, 1.0, {"x"}}}));
    }
}

TEST_F(LastRunTest, UpdatesBeforeBeginStoreNothingAndKeepThePreviousRunsRecord) {
    // The previous run's record has to survive until begin has read it; a write before that would
    // erase the evidence of a crash.
    defaults->setData("lastRun", R"({"version":"1.0","started":5,"clean":false})");
    LastRun::end();
    LastRun::hangBegan(6, {"x"});
    LastRun::hangEnded(1);
    EXPECT_EQ(defaults->data("lastRun"), R"({"version":"1.0","started":5,"clean":false})");
    EXPECT_FALSE(defaults->data("recentHangs"));
    LastRun::begin();
    EXPECT_EQ(LastRun::previous(), (Record{"1.0", 5, false, std::nullopt}));
    EXPECT_TRUE(LastRun::endedBadly());
}

TEST_F(LastRunTest, UnreadableStoredRecordMeansNoPreviousRun) {
    // A required member that is missing or of the wrong type rejects the record, and so does a
    // malformed hang inside an otherwise good one.
    const std::vector<std::string> damaged = {
        "null",
        "{}",
        R"({"version":"1","started":5})",
        R"({"version":1,"started":5,"clean":true})",
        R"({"version":"1","started":"5","clean":true})",
        R"({"version":"1","started":5,"clean":true,"hang":{"since":1}})",
        R"({"version":"1","started":5,"clean":true,"hang":{"since":1,"stack":[1]}})",
        R"({"version":"1","started":5,"clean":true,"hang":{"since":1,"seconds":"2","stack":[]}})",
    };
    for (const auto& text : damaged) {
        defaults->setData("lastRun", text);
        // Beginning a run overwrites the stored record, so each case has to store its text anew.
        relaunch();
        EXPECT_FALSE(LastRun::previous()) << text;
        EXPECT_FALSE(LastRun::endedBadly()) << text;
    }
    // Optional members may be null; unknown members are ignored.
    defaults->setData(
        "lastRun",
        R"({"version":"1","started":5,"clean":true,"x":0,"hang":{"since":1,"seconds":null,"stack":[]}})");
    relaunch();
    EXPECT_EQ(LastRun::previous(), (Record{"1", 5, true, Hang{1, std::nullopt, {}}}));
    defaults->setData("lastRun", R"({"version":"1","started":5,"clean":true,"hang":null})");
    relaunch();
    EXPECT_EQ(LastRun::previous(), (Record{"1", 5, true, std::nullopt}));
}

TEST_F(LastRunTest, HangWatchAndMainThreadCanUpdateTogether) {
    LastRun::begin();
    // The outcome doesn't depend on how the threads interleave: each hang is ended by the thread
    // that began it, and hang updates don't undo the clean mark.
    std::thread watch([] {
        for (int i = 0; i < 200; ++i) {
            LastRun::hangBegan(i, {"f"});
            LastRun::hangEnded(0.5);
        }
    });
    for (int i = 0; i < 200; ++i)
        LastRun::end();
    // Needed before the record is read, and because destroying a thread that is still joinable
    // terminates the program.
    watch.join();
    auto record = Record::fromJson(*stored("lastRun"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->clean);
    EXPECT_FALSE(record->hang);
    EXPECT_EQ(LastRun::recentHangs().size(), 5u);
}

} // namespace
} // namespace last_run_tests
