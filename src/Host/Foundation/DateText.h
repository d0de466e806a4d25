#pragma once

#include <optional>
#include <string>

namespace host {

// A date as the user reads it in running text: the abbreviated date style of the user's locale
// ("Mar 1, 2025" in American English, "1 Mar 2025" in British English), without a time of day,
// in the local time zone. The locale comes from LC_ALL, else LC_TIME, else LANG; "C", "POSIX" or
// nothing set reads as plain American English. Empty when the date is not finite or cannot be
// formatted.
std::string abbreviatedDate(double since2001);

// Tests pin the locale (an ICU or POSIX locale name such as "en_GB" or "de_DE.UTF-8") and the time
// zone ("UTC"); none goes back to the environment's.
void setDateLocaleForTesting(std::optional<std::string> locale, std::optional<std::string> timeZone);

} // namespace host
