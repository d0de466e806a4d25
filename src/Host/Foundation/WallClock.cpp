/*
 * Supplies the current time in seconds since 2001 and converts such times to and from ISO 8601
 * text. Both directions go through Unix time: formatting splits it into days and a rest, then
 * turns the days into a calendar date; parsing checks the fields, turns the date into days, adds
 * the time of day and takes off the zone offset. The replaceable time source is shared state
 * guarded by a mutex.
 */
#include "Host/Foundation/WallClock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace host {
namespace {

std::mutex sourceMutex;
std::function<double()>& source() {
    static std::function<double()> s;
    return s;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years run from March, so the leap day comes last. 2001-01-01 counts in year 2000: era 5, yoe
    // 0, doy 306, giving 5 * 146097 + 306 - 719468 = 11323 days, and 11323 * 86400 is
    // unixTimeOf2001.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing. On an era's last day, 146096 - 100 + 4 - 1 = 145999
    // gives year 399; 146096 / 365 alone would give 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool digits(std::string_view text, size_t at, size_t count, int& out) {
    // Checked before indexing, so short text is refused rather than read past its end.
    if (at + count > text.size()) return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

double WallClock::now() {
    {
        std::lock_guard lock(sourceMutex);
        // The source runs with the mutex held, so it must not call now() or setSourceForTesting()
        // itself.
        if (source()) return source()();
    }
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromUnix(std::chrono::duration<double>(since).count());
}

void WallClock::setSourceForTesting(std::function<double()> s) {
    std::lock_guard lock(sourceMutex);
    source() = std::move(s);
}

std::optional<std::string> iso8601(double since2001) {
    if (!std::isfinite(since2001)) return std::nullopt;
    double unix = std::floor(WallClock::toUnix(since2001));
    // Years 0001 to 9999 only, so the text always has the fixed width readers expect.
    if (unix < -62135596800.0 || unix > 253402300799.0) return std::nullopt;
    auto seconds = static_cast<long long>(unix);
    // Rounds down before 1970 as well: -1 gives day -1 and rest 86399, which is 23:59:59 on
    // 1969-12-31.
    long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    long long rest = seconds - days * 86400;
    long long y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(y), m, d,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return std::string(buf);
}

std::optional<double> parseIso8601(std::string_view t, bool allowFraction) {
    int y, mo, d, h, mi, s;
    // The length test comes before the first direct index, so the separators are in range.
    if (!digits(t, 0, 4, y) || t.size() < 19 || t[4] != '-' || !digits(t, 5, 2, mo) || t[7] != '-' ||
        !digits(t, 8, 2, d) || (t[10] != 'T' && t[10] != 't') || !digits(t, 11, 2, h) || t[13] != ':' ||
        !digits(t, 14, 2, mi) || t[16] != ':' || !digits(t, 17, 2, s))
        return std::nullopt;
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Second 60 is accepted for leap seconds and counts as the first second of the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return std::nullopt;
    size_t i = 19;
    double fraction = 0;
    if (i < t.size() && t[i] == '.') {
        if (!allowFraction) return std::nullopt;
        ++i;
        double scale = 0.1;
        size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            fraction += (t[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        // A point needs at least one digit after it.
        if (i == start) return std::nullopt;
    }
    long long offset = 0;
    if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) {
        ++i;
    } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        int oh, om;
        if (!digits(t, i + 1, 2, oh) || i + 3 >= t.size() || t[i + 3] != ':' || !digits(t, i + 4, 2, om) ||
            oh > 23 || om > 59)
            return std::nullopt;
        // Local time is ahead of UTC by a positive offset, which is subtracted below:
        // 09:30:00+01:00 becomes 08:30:00 UTC.
        offset = (t[i] == '+' ? 1 : -1) * (oh * 3600LL + om * 60LL);
        i += 6;
    } else {
        return std::nullopt;
    }
    // Text after the zone makes the whole date invalid.
    if (i != t.size()) return std::nullopt;
    long long unix = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                     h * 3600LL + mi * 60LL + s - offset;
    return WallClock::fromUnix(static_cast<double>(unix) + fraction);
}

} // namespace host
