#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevant {

// Finds this app's newest crash report and turns it into a short plain-text summary that a user
// can paste into an issue. Reads files only; never changes or deletes them.
//
// A report is a header line of JSON and a JSON body after it, as the crash handler that
// installHandler() arms writes them into folder().
class CrashReport {
  public:
    struct Summary {
        std::filesystem::path url;
        double date = 0; // the file's modification date, seconds since 2001
        std::string text;
        bool operator==(const Summary&) const = default;
    };

    static constexpr std::size_t maxReportSize = 8u << 20;
    static constexpr int maxFrameLines = 40;

    // The reports' folder: "DiagnosticReports" in the app's folder under Application Support.
    static std::optional<std::filesystem::path> folder();
    // Arms the fatal-signal handler that writes reports there for the identity in force.
    static bool installHandler();

    // The newest report of this app modified at or after one second before `since` that can be
    // summarised.
    static std::optional<Summary> latest(double since);
    static std::optional<Summary> latest(double since, const std::filesystem::path& inFolder);

    // The summary of one report; nothing when it is not a regular file of at most maxReportSize
    // bytes of UTF-8 holding a report of this app.
    static std::optional<std::string> summary(const std::filesystem::path& file);
    // The same for a report's text; `home` is replaced by "~" unless it is empty or "/".
    static std::optional<std::string> summaryOfText(std::string_view text, std::string_view home);
};

} // namespace brevant
