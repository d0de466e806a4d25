/*
 * Checks how recent log records become text, a file and the answer to the log command. Tests put
 * records with chosen times straight into the shared log while the wall clock is held at a fixed
 * moment, so window edges and printed times are exact.
 */
#include "ReportTestSupport.h"

#include "Brevant/RecentLog.h"
#include "Brevant/ReportCommands.h"
#include "Host/Foundation/Files.h"

namespace recent_log_tests {

using brevant::RecentLog;

namespace {
// Seconds since 2001-01-01 UTC: 8825 days * 86400 + 34200 for half past nine.
constexpr double march1 = 762514200; // 2025-03-01 09:30:00 UTC
}

class RecentLogTest : public ReportTest {
  protected:
    // The clock source reads the member on each call, so a test that changes it moves the window.
    // It holds a pointer to the fixture and is valid only as long as the fixture lives.
    void SetUp() override {
        ReportTest::SetUp();
        host::WallClock::setSourceForTesting([this] { return now; });
    }
    // The default subsystem is evaluated at each call, so it follows the identity set by then.
    void log(double at, const std::string& category, const std::string& message,
             const std::string& subsystem = brevant::Log::subsystem()) {
        host::LogSink::shared().recent().add({at, host::LogLevel::info, subsystem, category, message});
    }
    double now = march1;
};

TEST_F(RecentLogTest, EmptyTextWithAndWithoutDetailedLogging) {
    struct Case {
        bool detailed;
        const char* text;
    };
    for (const Case& c : {
             Case{false,
                  "Nothing logged in the last 10 minutes. Turn on Detailed logging in Settings › About to "
                  "record more."},
             Case{true, "Nothing logged in the last 10 minutes."},
         }) {
        // The hint to turn on detailed logging appears only while it is off.
        brevant::Log::setDetailed(c.detailed);
        EXPECT_EQ(RecentLog::text(10), c.text);
    }
}

// Eleven minutes ago is outside a ten-minute window; other subsystems never appear; every category
// of the app does, each in brackets, oldest first.
TEST_F(RecentLogTest, TheLastMinutesOfTheAppsOwnLog) {
    log(march1 - 11 * 60, "lifecycle", "too old");
    // Exactly 600 seconds old and still kept: the window includes its oldest edge.
    log(march1 - 10 * 60, "lifecycle", "started");
    log(march1 - 59.5, "focus", "focused 0x400001");
    log(march1 - 30, "layout", "someone else's", "org.example.Other");
    // The nearest double lies just below .999, so milliseconds must be rounded; cutting them off
    // would print .998.
    log(march1 - 0.001, "layout", "relaid strip 1");
    EXPECT_EQ(RecentLog::text(10), "09:20:00.000 [lifecycle] started\n"
                                   "09:29:00.500 [focus] focused 0x400001\n"
                                   "09:29:59.999 [layout] relaid strip 1");
}

TEST_F(RecentLogTest, LinesInTheLocalTimeZone) {
    // POSIX TZ offsets count westward, so "CET-1" is one hour ahead of UTC and 09:30 prints as
    // 10:30. The C library takes up the change through tzset.
    environment.set("TZ", "CET-1");
    ::tzset();
    // Level and subsystem are left out of the line.
    EXPECT_EQ(RecentLog::line({march1 + 0.25, host::LogLevel::error, "s", "drag", "dropped"}),
              "10:30:00.250 [drag] dropped");
}

TEST_F(RecentLogTest, WritingReplacesTheWholeFile) {
    log(march1 - 5, "lifecycle", "a long first line that the second write must not leave behind");
    auto first = RecentLog::write(10);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, folder.path() / "cache" / "Varandel" / "varandel.log");
    EXPECT_EQ(modeOf(*first), 0600u);

    // Without this the long record, still inside the window, would be written again and hide
    // whether old bytes were left over.
    host::LogSink::shared().recent().clear();
    log(march1 - 1, "focus", "short");
    auto second = RecentLog::write(10);
    ASSERT_TRUE(second);
    EXPECT_EQ(host::readFile(*second), "09:29:59.000 [focus] short");
}

TEST_F(RecentLogTest, HomeFolderIsScrubbedFromTheFile) {
    // Only the home folder's part of the path turns into "~"; the rest stays readable.
    log(march1 - 1, "sessions",
        "saved " + (folder.path() / "home" / ".local/share/Varandel/session.json").string());
    auto file = RecentLog::write(10);
    ASSERT_TRUE(file);
    EXPECT_EQ(host::readFile(*file), "09:29:59.000 [sessions] saved ~/.local/share/Varandel/session.json");
}

// What `varandel log` answers: the file it wrote, or the failure when it can't write one.
TEST_F(RecentLogTest, TheLogCommandAnswersWithTheFile) {
    log(march1 - 1, "lifecycle", "started");
    std::optional<brevant::Commands::Reply> reply;
    brevant::ReportCommands::log([&](brevant::Commands::Reply r) { reply = std::move(r); });
    // The reply comes through a callback and may arrive later, so the test pumps until it is
    // filled.
    ASSERT_TRUE(pumpUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, brevant::Commands::Reply(
                          brevant::Commands::File{folder.path() / "cache" / "Varandel" / "varandel.log"}));

    // A plain file where the cache folder belongs makes creating anything beneath it fail, even
    // for root, whom permissions wouldn't stop.
    std::filesystem::remove_all(folder.path() / "cache");
    ASSERT_TRUE(host::writeFileAtomically(folder.path() / "cache", "not a folder"));
    // Otherwise the first reply would end the next wait at once.
    reply.reset();
    brevant::ReportCommands::log([&](brevant::Commands::Reply r) { reply = std::move(r); });
    ASSERT_TRUE(pumpUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, brevant::Commands::Reply(brevant::Commands::Failure{"Couldn't write the log."}));
}

} // namespace recent_log_tests
