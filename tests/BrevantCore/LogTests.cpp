/*
 * Checks when a log channel builds its message, at which level the message is recorded, and which
 * subsystem it belongs to. A message given as a function is run only if it will be written, so
 * costly text is skipped when nobody would see it. The detailed switch is shared by the channels,
 * while each test has its own sink to read the records back from.
 */
#include "BrevantTestSupport.h"

#include "BrevantCore/Log.h"

#include <string>
#include <vector>

namespace log_tests {
namespace {

using brevant::AppIdentity;
using brevant::Log;
using host::LogLevel;

class LogTest : public BrevantTest {
  protected:
    void SetUp() override {
        BrevantTest::SetUp();
        Log::setDetailed(false);
        sink.setStderrLevel(std::nullopt);
    }
    void TearDown() override {
        // The switch is static and outlives the fixture, so leaving it on would change what later
        // tests record.
        Log::setDetailed(false);
        BrevantTest::TearDown();
    }
    // The start time lies before any real one, so the sink returns all the records it still holds.
    std::vector<host::LogRecord> records() const { return sink.recent().since(-1e300); }

    host::LogSink sink;
};

TEST_F(LogTest, MessagesAreBuiltOnlyWhenTheyWillBeWritten) {
    struct Case {
        bool detailed;
        bool debugEnabled;
        int built; // times the message was built
        std::optional<LogLevel> recordedAs;
    };
    // Detailed logging raises a message from debug to info, so it is recorded even when the sink
    // has debug turned off.
    const std::vector<Case> cases = {
        {false, false, 0, std::nullopt},
        {false, true, 1, LogLevel::debug},
        {true, false, 1, LogLevel::info},
        {true, true, 1, LogLevel::info},
    };
    Log channel("layout", sink);
    for (const auto& c : cases) {
        sink.recent().clear();
        Log::setDetailed(c.detailed);
        sink.setDebugEnabled(c.debugEnabled);
        int built = 0;
        channel([&] {
            ++built;
            return std::string("moved {window}");
        });
        EXPECT_EQ(built, c.built);
        auto logged = records();
        ASSERT_EQ(logged.size(), c.recordedAs ? 1u : 0u);
        if (c.recordedAs) {
            EXPECT_EQ(logged[0].level, *c.recordedAs);
            EXPECT_EQ(logged[0].category, "layout");
            EXPECT_EQ(logged[0].message, "moved {window}");
        }
    }
}

TEST_F(LogTest, ErrorsAreAlwaysBuiltAndWrittenAtErrorLevel) {
    Log channel("focus", sink);
    for (bool detailed : {false, true}) {
        sink.recent().clear();
        Log::setDetailed(detailed);
        int built = 0;
        // Errors skip the level question: the function runs exactly once whether or not detailed
        // logging is on, and ready-made text is accepted too.
        channel.error([&] {
            ++built;
            return std::string("no window");
        });
        channel.error("plain text");
        EXPECT_EQ(built, 1);
        auto logged = records();
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_EQ(logged[0].level, LogLevel::error);
        EXPECT_EQ(logged[1].message, "plain text");
    }
}

TEST_F(LogTest, ChannelKeepsTheSubsystemItWasMadeWith) {
    // A channel takes its subsystem from the identity current at its construction, whereas
    // Log::subsystem() follows later changes. A channel made before the identity is set therefore
    // keeps the earlier one.
    AppIdentity::setCurrent(AppIdentity("First", "org.example.first", ""));
    Log early("input", sink);
    AppIdentity::setCurrent(AppIdentity("Second", "org.example.second", ""));
    Log late("input", sink);
    EXPECT_EQ(Log::subsystem(), "org.example.second");
    EXPECT_EQ(early.logSubsystem(), "org.example.first");
    EXPECT_EQ(late.logSubsystem(), "org.example.second");
    early.error("a");
    late.error("b");
    EXPECT_EQ(sink.recent().since(-1e300, "org.example.first").size(), 1u);
    EXPECT_EQ(sink.recent().since(-1e300, "org.example.second").at(0).message, "b");
}

TEST_F(LogTest, LifecycleChannel) {
    EXPECT_EQ(Log::lifecycle().category(), "lifecycle");
    // Repeated calls must return the same object, not equal copies.
    EXPECT_EQ(&Log::lifecycle(), &Log::lifecycle());
}

} // namespace
} // namespace log_tests
