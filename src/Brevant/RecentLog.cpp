/*
 * Turns what the process logged recently into plain text and can save it as a private file.
 * write() settles the path through file() first, then text() takes the window's records from the
 * shared store and has line() format each, with emptyText() standing in for an empty window. The
 * functions keep no state of their own between calls.
 */
#include "Brevant/RecentLog.h"

#include "Brevant/PrivateFile.h"
#include "BrevantCore/AppIdentity.h"
#include "BrevantCore/Log.h"
#include "Host/Foundation/Folders.h"
#include "Host/Foundation/Text.h"
#include "Host/Foundation/WallClock.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace brevant {

std::string RecentLog::line(const host::LogRecord& record) {
    double unix = host::WallClock::toUnix(record.time);
    // Casting NaN or infinity to time_t is undefined, so such a time is shown as the epoch.
    if (!std::isfinite(unix)) unix = 0;
    // Rounding down, not toward zero, keeps the fraction non-negative before 1970: -0.25 gives
    // whole -1 and 750 milliseconds.
    double whole = std::floor(unix);
    auto seconds = static_cast<time_t>(whole);
    int millis = static_cast<int>((unix - whole) * 1000);
    // A time a hair below zero, such as -1e-20, has a fraction that rounds to 1.0 and so 1000; the
    // cap keeps three digits.
    if (millis > 999) millis = 999;
    struct tm local {};
    ::localtime_r(&seconds, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  millis);
    return std::string(stamp) + " [" + record.category + "] " + record.message;
}

std::string RecentLog::emptyText(double minutes, bool detailed) {
    // Whole minutes, as the sentence is spoken; a window that is no number says 0.
    long long whole = std::isfinite(minutes) ? std::llround(minutes) : 0;
    std::string text = "Nothing logged in the last " + std::to_string(whole) + " minutes.";
    if (!detailed) text += " Turn on Detailed logging in Settings › About to record more.";
    return text;
}

std::string RecentLog::text(double minutes) {
    return text(minutes, host::LogSink::shared().recent());
}

std::string RecentLog::text(double minutes, const host::RecentLogStore& store) {
    double start = host::WallClock::now() - 60 * minutes;
    auto records = store.since(start, Log::subsystem());
    if (records.empty()) return emptyText(minutes, Log::detailed());
    std::string out;
    for (const auto& record : records) {
        // Separators go between lines only, so the text has no trailing newline.
        if (!out.empty()) out.push_back('\n');
        out += line(record);
    }
    return out;
}

std::optional<std::filesystem::path> RecentLog::file() {
    auto caches = host::Folders::caches();
    if (!caches) return std::nullopt;
    std::string name = AppIdentity::current().name;
    return *caches / name / (host::lowered(name) + ".log");
}

std::optional<std::filesystem::path> RecentLog::write(double minutes) {
    auto where = file();
    if (!where) return std::nullopt;
    return writePrivateFile(*where, text(minutes));
}

} // namespace brevant
