#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Json/Json.h"

namespace brevant {

// A record of the current run kept in the standard user defaults, so the next launch can tell
// whether this one ended normally, crashed, was killed, or was killed while hung; and a short
// archive of main-thread hangs that ended. Dates are wall-clock seconds since 2001.
//
// Updated from the main thread (begin, end) and the hang watch's queue (hangBegan, hangEnded);
// one lock serialises every change together with its storing.
class LastRun {
  public:
    struct Hang {
        double since = 0;
        std::optional<double> seconds; // absent while the hang lasts
        std::vector<std::string> stack;
        bool operator==(const Hang&) const = default;

        json::Ordered toJson() const;
        // "since" and "stack" required; "seconds" optional (null counts as absent).
        static std::optional<Hang> fromJson(const json::Value& value);
    };

    struct Record {
        std::string version;
        double started = 0;
        bool clean = false;
        std::optional<Hang> hang;
        bool operator==(const Record&) const = default;

        json::Ordered toJson() const;
        // "version", "started", "clean" required; "hang" optional (null counts as absent).
        static std::optional<Record> fromJson(const json::Value& value);
    };

    static constexpr const char* recordKey = "lastRun";
    static constexpr const char* hangsKey = "recentHangs";
    static constexpr int keptHangs = 5;

    // At launch: the stored record becomes `previous`, and a fresh one is stored for this run.
    static void begin();
    // At normal termination: the current record is marked clean (a hang in it stays) and stored.
    static void end();
    static void hangBegan(double since, std::vector<std::string> stack);
    // Takes the hang out of the record and archives it with its length, newest first.
    static void hangEnded(double seconds);

    static std::optional<Record> previous();
    static void setPrevious(std::optional<Record> record);
    static bool endedBadly();
    // The archived hangs, newest first; empty when missing or unreadable.
    static std::vector<Hang> recentHangs();

    // The record this run keeps in memory (nothing before begin()).
    static std::optional<Record> current();
    // Forgets the current and the previous record (the stored ones stay).
    static void resetForTesting();
};

} // namespace brevant
