/*
 * Registers the commands an app answers from the command line or from links. Each handler gets its
 * arguments and a reply callback, and answers through it with a failure, a text or a file. Some
 * handlers answer before they return, while others hand the callback on to the report code. The
 * settings commands know nothing of the settings model: they work through two functions given by
 * the caller, whose returned string is an error message and whose empty optional means success.
 */
#include "Brevant/BuiltInCommands.h"

#include "Brevant/ReportCommands.h"
#include "Brevant/WhatsNew.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/Text.h"
#include "Host/Foundation/WallClock.h"
#include "Json/Json.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

namespace brevant {

namespace {

using host::lowered;

// Fills in a command that takes no arguments; `arguments` and `fileArgument` keep their defaults.
// The two flags stand side by side at the calls: the first is for links, the second for launching
// the app.
Commands::Command entry(std::string name, std::string summary, bool links, bool launches, double timeout,
                        Commands::Handler run) {
    Commands::Command command;
    command.name = std::move(name);
    command.summary = std::move(summary);
    command.fromLinks = links;
    command.launches = launches;
    command.timeout = timeout;
    command.run = std::move(run);
    return command;
}

} // namespace

// The commands that print the app's data (state, log and diagnostics) are closed to links. The
// three open to links only start or show something in the app, and may also launch it.
void addBuiltInCommands() {
    Commands::add(entry("state", "Print the app's state as JSON", false, false, 5,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            json::Value state = Commands::state();
                            // This has to come before the two named entries are set, since they
                            // need an object to go into.
                            if (!state.is_object()) {
                                reply(Commands::Failure{"The state has something in it that isn't JSON."});
                                return;
                            }
                            state["app"] = AppIdentity::current().name;
                            state["version"] = AppIdentity::current().version();
                            // Writing can still fail for an object, when a value inside it cannot
                            // be expressed as JSON, so the result is tested again. Sorted keys
                            // keep the output in a steady order.
                            auto text =
                                json::write(state, {.pretty = true, .sortKeys = true, .escapeSlash = false});
                            if (!text)
                                reply(Commands::Failure{"The state has something in it that isn't JSON."});
                            else
                                reply(Commands::Ok{*text});
                        }));
    Commands::add(entry("log", "Print the last 10 minutes of the log", false, false, 15,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            // The callback is moved on, so the report code has to answer and this
                            // handler must not use it afterwards.
                            ReportCommands::log(std::move(reply));
                        }));
    Commands::add(entry("diagnostics", "Print the report for a bug report", false, false, 15,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            ReportCommands::diagnostics(std::move(reply));
                        }));
    Commands::add(entry("update", "Check for updates", true, true, 5,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            ReportCommands::update(std::move(reply));
                        }));
    Commands::add(entry("whats-new", "Show what's new in this version", true, true, 5,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            // Nothing is printed for this one: the empty Ok only says that the
                            // request was carried out.
                            WhatsNew::showLatest();
                            reply(Commands::Ok{});
                        }));
    Commands::add(entry("crash-note", "Show the note about the last crash or hang", true, true, 5,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            ReportCommands::crashNote(std::move(reply));
                        }));
}

namespace builtin {

// Adds export first and import second. Neither sets a timeout or the link and launch flags, so
// those keep the defaults of Commands::Command.
void addSettingsCommands(ExportTo exportTo, ImportFrom importFrom) {
    Commands::Command exporting;
    exporting.name = "export";
    exporting.arguments = "[file]";
    exporting.summary = "Save the settings to a file, or print them";
    exporting.fileArgument = true;
    // The function is captured by value because the handler stays registered after this call has
    // returned.
    exporting.run = [exportTo](std::vector<std::string> arguments, Commands::ReplyCallback reply) {
        // With a file given, the settings go there and the reply is a sentence. Only the first
        // argument is read.
        if (!arguments.empty()) {
            const std::string& path = arguments[0];
            if (auto error = exportTo(std::filesystem::path(path)))
                reply(Commands::Failure{*error});
            else
                reply(Commands::Ok{"Saved the settings to " + path});
            return;
        }
        // Without a file the settings are written to a cache file and the reply names that file,
        // not a text. Both ways thus share the same export function.
        auto file = Commands::cacheFile("settings.json");
        // The variant holds a failure or a path. Returning here is what makes the std::get below
        // valid.
        if (auto* failure = std::get_if<Commands::Failure>(&file)) {
            reply(*failure);
            return;
        }
        const auto& path = std::get<std::filesystem::path>(file);
        if (auto error = exportTo(path))
            reply(Commands::Failure{*error});
        else
            reply(Commands::File{path});
    };
    Commands::add(std::move(exporting));

    Commands::Command importing;
    importing.name = "import";
    importing.arguments = "<file>";
    importing.summary = "Replace the settings with the ones in a file";
    importing.fileArgument = true;
    importing.run = [importFrom](std::vector<std::string> arguments, Commands::ReplyCallback reply) {
        if (arguments.empty()) {
            reply(Commands::Failure{"Say which file to import: " + lowered(AppIdentity::current().name) +
                                    " import <file>"});
            return;
        }
        const std::string& path = arguments[0];
        // A returned string is the reason the import failed and goes to the user as it is.
        if (auto error = importFrom(std::filesystem::path(path)))
            reply(Commands::Failure{*error});
        else
            reply(Commands::Ok{"Imported the settings from " + path});
    };
    Commands::add(std::move(importing));
}

} // namespace builtin

} // namespace brevant
