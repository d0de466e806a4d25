/*
 * Tests the bounded store of recent log records on its own, then the sink that stamps records and
 * passes them to that store and to standard error. Store tests give record times by hand, so what
 * is evicted can be worked out exactly. The stamping test replaces the process's wall clock
 * instead, and the fixture takes that replacement away after each test.
 */
#include "Host/Foundation/LogSink.h"

#include "Host/Foundation/WallClock.h"

#include <gtest/gtest.h>

namespace log_sink_tests {
namespace {

using host::LogLevel;
using host::LogRecord;
using host::LogSink;
using host::RecentLogStore;

class LogSinkTest : public ::testing::Test {
  protected:
    // The clock source captures this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { host::WallClock::setSourceForTesting(nullptr); }
    double clock = 1000;
    // The source reads the member at every call, so assigning to clock moves the time for later
    // writes.
    void useClock() {
        host::WallClock::setSourceForTesting([this] { return clock; });
    }
};

TEST_F(LogSinkTest, RecentStoreKeepsTheNewestAndFiltersByTimeAndSubsystem) {
    RecentLogStore store(3);
    // Times run from 100 to 104 with subsystems a, b, a, b, a. Room for three leaves m2, m3 and
    // m4, of which m2 and m4 belong to "a".
    for (int i = 0; i < 5; ++i)
        store.add(LogRecord{100.0 + i, LogLevel::info, i % 2 ? "b" : "a", "layout", "m" + std::to_string(i)});
    EXPECT_EQ(store.size(), 3u);
    auto all = store.since(0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.front().message, "m2");
    EXPECT_EQ(all.back().message, "m4");
    // The start time is inclusive: the record stamped exactly 103 is returned.
    auto late = store.since(103);
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].message, "m3");
    auto a = store.since(0, "a");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1].message, "m4");
    store.clear();
    EXPECT_TRUE(store.since(0).empty());
}

// However many lines, however long and however long the run, the store stays within its bounds;
// the newest record is always kept.
TEST_F(LogSinkTest, RecentStoreIsBoundedByTimeAndBySize) {
    // The size is measured rather than written as a number, so the byte bound fits exactly four
    // such records however sizeOf counts them.
    const std::size_t one =
        RecentLogStore::sizeOf(LogRecord{0, LogLevel::info, "s", "c", std::string(100, 'x')});
    RecentLogStore store(1000, one * 4, 62);
    for (int i = 0; i < 10; ++i)
        store.add(LogRecord{100.0 + i, LogLevel::info, "s", "c", std::string(100, 'x')});
    EXPECT_EQ(store.size(), 4u) << "four records fill the bytes";
    EXPECT_EQ(store.bytes(), one * 4);
    EXPECT_EQ(store.since(0).front().time, 106);

    // The cutoff becomes 170 - 62 = 108. Records 106 and 107 go, while 108, exactly 62 s old,
    // stays along with 109 and the new one.
    store.add(LogRecord{170.0, LogLevel::info, "s", "c", "late"});
    auto kept = store.since(0);
    ASSERT_EQ(kept.size(), 3u) << "records more than 62 s older than the newest go";
    EXPECT_EQ(kept[0].time, 108);
    EXPECT_EQ(kept.back().message, "late");

    store.add(LogRecord{171.0, LogLevel::info, "s", "c", std::string(one * 10, 'y')});
    ASSERT_EQ(store.size(), 1u) << "a record larger than the bound pushes out all the rest";
    EXPECT_EQ(store.since(0).front().time, 171);
}

TEST_F(LogSinkTest, WritesStampedRecordsAndSkipsDebugUntilEnabled) {
    useClock();
    LogSink sink;
    sink.setStderrLevel(std::nullopt);
    // Dropped at the time of writing, not held back: enabling debug later does not bring it out,
    // so only two records are found below.
    sink.write(LogLevel::debug, "org.x", "focus", "hidden");
    EXPECT_FALSE(sink.isEnabled(LogLevel::debug));
    EXPECT_TRUE(sink.isEnabled(LogLevel::info));
    sink.setDebugEnabled(true);
    clock = 1001.5;
    sink.write(LogLevel::debug, "org.x", "focus", "shown");
    sink.write(LogLevel::error, "org.x", "layout", "bad");
    auto records = sink.recent().since(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (LogRecord{1001.5, LogLevel::debug, "org.x", "focus", "shown"}));
    EXPECT_EQ(records[1].level, LogLevel::error);
}

TEST_F(LogSinkTest, StandardErrorGetsLevelsAtOrAboveItsThresholdVerbatim) {
    struct Case {
        std::optional<LogLevel> threshold;
        bool infoShown;
        bool errorShown;
    };
    // The threshold itself is included, and no threshold silences standard error altogether. The
    // messages carry {} and %s because text treated as a format string would come out changed.
    const std::vector<Case> cases = {{LogLevel::debug, true, true},
                                     {LogLevel::info, true, true},
                                     {LogLevel::error, false, true},
                                     {std::nullopt, false, false}};
    for (const auto& c : cases) {
        LogSink sink;
        sink.setStderrLevel(c.threshold);
        EXPECT_EQ(sink.stderrLevel(), c.threshold);
        ::testing::internal::CaptureStderr();
        sink.write(LogLevel::info, "org.x", "layout", "info {} %s");
        sink.write(LogLevel::error, "org.x", "focus", "error {0}");
        std::string text = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(text.find("org.x [layout] info {} %s") != std::string::npos, c.infoShown) << text;
        EXPECT_EQ(text.find("org.x [focus] error {0}") != std::string::npos, c.errorShown) << text;
    }
}

} // namespace
} // namespace log_sink_tests
