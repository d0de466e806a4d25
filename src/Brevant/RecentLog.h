#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Host/Foundation/LogSink.h"

namespace brevant {

// The app's own recent log as plain text: for the diagnostics report and the `log` command. Only
// what this process logged under the app's subsystem appears, oldest first, one line each:
// "HH:mm:ss.SSS [category] message" in the local time zone.
//
// Reads the process's recent-log store; safe from any thread, and meant for a background one.
class RecentLog {
  public:
    // The last `minutes` minutes of the shared store, or the sentence saying nothing was logged.
    static std::string text(double minutes);
    static std::string text(double minutes, const host::RecentLogStore& store);

    // Writes text(minutes) to <Caches>/<App>/<app>.log (private, replaced whole) and gives the file;
    // nothing when it can't be written.
    static std::optional<std::filesystem::path> write(double minutes);
    // Where write() puts the log; nothing without a Caches folder.
    static std::optional<std::filesystem::path> file();

    static std::string line(const host::LogRecord& record);
    // "Nothing logged in the last 10 minutes.", with the hint about detailed logging unless it's on.
    static std::string emptyText(double minutes, bool detailed);
};

} // namespace brevant
