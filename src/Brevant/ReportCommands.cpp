/*
 * Runs the report commands and turns each outcome into a reply. The log is written on a global
 * queue, and its answer hops back to the main queue; the diagnostics answer comes from the
 * writer's callback. The update command passes its reply on, while the crash note replies right
 * after its call.
 */
#include "Brevant/ReportCommands.h"

#include "Brevant/CrashNote.h"
#include "Brevant/Diagnostics.h"
#include "Brevant/RecentLog.h"
#include "Brevant/Updates.h"
#include "Host/Foundation/Queues.h"

namespace brevant {

void ReportCommands::log(Commands::ReplyCallback reply) {
    // Reading the log store can take a moment; the main thread goes on meanwhile.
    host::GlobalQueue::async([reply = std::move(reply)] {
        auto file = RecentLog::write(logMinutes);
        // Both are captured by value, since this block can run after the worker's own locals are
        // gone.
        host::MainQueue::shared().async([reply, file] {
            if (file)
                reply(Commands::File{*file});
            else
                reply(Commands::Failure{logFailure});
        });
    });
}

void ReportCommands::diagnostics(Commands::ReplyCallback reply) {
    Diagnostics::write([reply = std::move(reply)](std::optional<std::filesystem::path> file) {
        if (file)
            reply(Commands::File{*file});
        else
            reply(Commands::Failure{reportFailure});
    });
}

void ReportCommands::update(Commands::ReplyCallback reply) {
    Updates::shared().runUpdateCommand(reply);
}

void ReportCommands::crashNote(Commands::ReplyCallback reply) {
    CrashNote::showLatest();
    reply(Commands::Ok{""});
}

} // namespace brevant
