#pragma once

#include <filesystem>
#include <string>

namespace host {

// What a crash report says about the app, fixed when the handler is installed.
struct CrashReportSetup {
    std::filesystem::path folder; // made (0700) if missing; one report file per crash goes here
    std::string filePrefix;       // report files are "<prefix>-<UTC date and time>-<pid>.ips"
    std::string appName;
    std::string bundleID;
    std::string appVersion;
    std::string buildVersion;
};

// Writes a report when the process dies of a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT, SIGTRAP), then lets the signal take its default course, so the process still ends as
// it would have. A report is two lines of JSON: a header object, then a body with the exception,
// the crashed thread's frames (image index and offset) and the loaded images.
//
// Everything that needs memory or locks happens at install time; the handler itself only formats
// into fixed buffers and calls write(2).
class CrashHandler {
  public:
    static bool install(const CrashReportSetup& setup);
    static bool installed();
    // "Linux <release> (<distribution>)", as reports name the system.
    static std::string osVersion();
};

} // namespace host
