#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Persisted dates are seconds since 2001-01-01 00:00:00 UTC, with fraction.
inline constexpr double unixTimeOf2001 = 978307200.0;

class WallClock {
  public:
    // Now, in seconds since 2001. Tests may replace the source; passing an empty function restores
    // the system clock.
    static double now();
    static void setSourceForTesting(std::function<double()> source);

    static double fromUnix(double unixSeconds) { return unixSeconds - unixTimeOf2001; }
    static double toUnix(double since2001) { return since2001 + unixTimeOf2001; }
};

// "2025-03-01T09:30:00Z": UTC, whole seconds (the fraction is dropped, rounding down). Nothing
// when the date is not finite or falls outside the years 0001-9999.
std::optional<std::string> iso8601(double since2001);
// Reads the internet date-time form: that form, or with a numeric offset ("+01:00"); a fraction of
// a second ("…:00.25Z") only when allowed, and then it is kept.
std::optional<double> parseIso8601(std::string_view text, bool allowFraction = false);

} // namespace host
