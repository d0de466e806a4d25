/*
 * Turns a time counted from 2001 into a short localized date through ICU. The locale and zone come
 * from values pinned under a mutex, else from the environment and ICU's default zone. The text is
 * formatted as UTF-16 and then converted to UTF-8, and a failure at any stage yields an empty
 * string.
 */
#include "Host/Foundation/DateText.h"

#include "Host/Foundation/WallClock.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace host {
namespace {

std::mutex pinnedMutex;
std::optional<std::string> pinnedLocale;
std::optional<std::string> pinnedTimeZone;

// "de_DE.UTF-8@euro" names the locale "de_DE" for ICU; the C locale reads as American English, the
// language of the system's own texts.
std::string icuLocale(const std::string& posix) {
    // Cutting at the first '.' or '@' comes before the comparison, so "C.UTF-8" becomes "C" and
    // maps to en_US_POSIX as well.
    std::string name = posix.substr(0, posix.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
    return name;
}

std::string environmentLocale() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset, so the search moves on to the next
        // one.
        if (value && *value) return value;
    }
    return "C";
}

std::u16string utf16(const std::string& text) {
    return std::u16string(text.begin(), text.end()); // zone names are ASCII
}

} // namespace

std::string abbreviatedDate(double since2001) {
    if (!std::isfinite(since2001)) return {};
    std::optional<std::string> locale, zone;
    {
        // Both settings are copied under one lock, so a concurrent change cannot mix an old locale
        // with a new zone, and ICU runs unlocked.
        std::lock_guard lock(pinnedMutex);
        locale = pinnedLocale;
        zone = pinnedTimeZone;
    }
    const std::string localeID = icuLocale(locale.value_or(environmentLocale()));
    const std::u16string zoneID = zone ? utf16(*zone) : std::u16string();

    UErrorCode status = U_ZERO_ERROR;
    // The first style is for time, the second for the date. A null zone selects ICU's default.
    UDateFormat* format = udat_open(UDAT_NONE, UDAT_MEDIUM, localeID.c_str(), zone ? zoneID.c_str() : nullptr,
                                    zone ? static_cast<int32_t>(zoneID.size()) : -1, nullptr, -1, &status);
    if (U_FAILURE(status) || !format) return {};

    const UDate millis = WallClock::toUnix(since2001) * 1000.0;
    std::vector<UChar> buffer(64);
    int32_t length =
        udat_format(format, millis, buffer.data(), static_cast<int32_t>(buffer.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // ICU calls return at once when handed a failed status, so it must be reset before the
        // retry. The first call's length leaves out the terminator, hence the extra unit.
        status = U_ZERO_ERROR;
        buffer.resize(static_cast<std::size_t>(length) + 1);
        length =
            udat_format(format, millis, buffer.data(), static_cast<int32_t>(buffer.size()), nullptr, &status);
    }
    udat_close(format);
    if (U_FAILURE(status) || length < 0) return {};

    int32_t bytes = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &bytes, buffer.data(), length, &status);
    // This pass only measures: with no room given, overflow is the expected result and `bytes`
    // still receives the needed size.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, nullptr, buffer.data(), length, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
    return out;
}

void setDateLocaleForTesting(std::optional<std::string> locale, std::optional<std::string> timeZone) {
    std::lock_guard lock(pinnedMutex);
    pinnedLocale = std::move(locale);
    pinnedTimeZone = std::move(timeZone);
}

} // namespace host
