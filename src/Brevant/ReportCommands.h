#pragma once

#include "Brevant/Commands.h"

namespace brevant {

// The work behind the kit's `log`, `diagnostics`, `update` and `crash-note` commands, as their
// handlers run it on the main thread. Each answers once through `reply`, on the main thread.
class ReportCommands {
  public:
    static constexpr double logMinutes = 10;
    static constexpr const char* logFailure = "Couldn't write the log.";
    static constexpr const char* reportFailure = "Couldn't write the report.";

    // Writes the last 10 minutes of the log on a background queue; the file, or the failure.
    static void log(Commands::ReplyCallback reply);
    // Assembles and writes the diagnostics report; the file, or the failure.
    static void diagnostics(Commands::ReplyCallback reply);
    // A check in a build that has an updater; "This build doesn't check for updates." otherwise.
    static void update(Commands::ReplyCallback reply);
    // Shows the note about the newest crash or hang.
    static void crashNote(Commands::ReplyCallback reply);
};

} // namespace brevant
