/*
 * Checks a clock that counts seconds from the start of 2001, and the writing and reading of its
 * values as ISO 8601 text. The source of the current time is shared by the process, so the test
 * that replaces it also puts it back.
 */
#include "Host/Foundation/WallClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace wall_clock_tests {
namespace {

using host::WallClock;

TEST(WallClock, CountsFrom2001AndCanBeReplaced) {
    auto unixNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // 978307200 seconds lie between the starts of 1970 and 2001; the tolerance covers the time
    // between the two readings.
    EXPECT_NEAR(WallClock::now(), unixNow - 978307200.0, 5.0);
    WallClock::setSourceForTesting([] { return 42.5; });
    EXPECT_EQ(WallClock::now(), 42.5);
    WallClock::setSourceForTesting(nullptr);
    // 7e8 seconds after 2001 falls in 2023, so a leftover 42.5 would fail here.
    EXPECT_GT(WallClock::now(), 7e8);
    EXPECT_EQ(WallClock::fromUnix(978307200.0), 0.0);
    EXPECT_EQ(WallClock::toUnix(1.5), 978307201.5);
}

TEST(WallClock, Iso8601Writing) {
    struct Case {
        double since2001;
        std::optional<std::string> text;
    };
    // Fractions round down, not towards zero, so -0.5 belongs to the last second of 2000. The
    // first second of year 1 is still written; one second less gives nothing.
    const std::vector<Case> cases = {
        {0, "2001-01-01T00:00:00Z"},
        {0.999, "2001-01-01T00:00:00Z"},
        {-0.5, "2000-12-31T23:59:59Z"},
        {762514200, "2025-03-01T09:30:00Z"},
        {-978307200.0, "1970-01-01T00:00:00Z"},
        {-978307200.0 - 62135596800.0 - 1, std::nullopt},
        {-978307200.0 - 62135596800.0, "0001-01-01T00:00:00Z"}, // before the year 1
        {NAN, std::nullopt},
        {INFINITY, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::iso8601(c.since2001), c.text) << c.since2001;
}

TEST(WallClock, Iso8601Reading) {
    struct Case {
        std::string text;
        std::optional<double> since2001;
    };
    // An offset is subtracted: 10:30 at +01:00 is 09:30 UTC. Impossible dates, a missing zone and
    // trailing text are refused.
    const std::vector<Case> cases = {
        {"2001-01-01T00:00:00Z", 0},
        {"2025-03-01T09:30:00Z", 762514200},
        {"2025-03-01T10:30:00+01:00", 762514200},
        {"2025-03-01T09:30:00.25Z", 762514200.25},
        {"2024-02-29T00:00:00Z", 730857600},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2025-03-01 09:30:00Z", std::nullopt},
        {"2025-03-01T09:30:00", std::nullopt},
        {"2025-13-01T09:30:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T09:30:00Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::parseIso8601(c.text, true), c.since2001) << c.text;
    // Without fractions allowed, only whole seconds read.
    EXPECT_EQ(host::parseIso8601("2025-03-01T09:30:00.25Z"), std::nullopt);
    EXPECT_EQ(host::parseIso8601("2025-03-01T09:30:00Z"), 762514200);
    // Whole seconds only, because writing drops fractions.
    for (double d : {0.0, 1e9, -1e9, 123456789.0})
        EXPECT_EQ(host::parseIso8601(*host::iso8601(d)), d);
}

} // namespace
} // namespace wall_clock_tests
