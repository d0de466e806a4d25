#include "Brevant/BuiltInCommands.h"

#include "Brevant/WhatsNew.h"
#include "BrevantCore/AppIdentity.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/LogSink.h"
#include "Host/Foundation/Queues.h"
#include "Host/Foundation/WallClock.h"
#include "Json/Json.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

namespace brevant {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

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

// The recent log of the last minutes as text, one record a line, written to the caches folder.
std::optional<std::filesystem::path> writeRecentLog(int minutes) {
    const double since = host::WallClock::now() - minutes * 60.0;
    std::string text;
    for (const auto& record : host::LogSink::shared().recent().since(since)) {
        const auto unixTime = static_cast<std::time_t>(std::floor(host::WallClock::toUnix(record.time)));
        std::tm parts{};
        gmtime_r(&unixTime, &parts);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%SZ", &parts);
        text += std::string(stamp) + " " + std::string(host::logLevelName(record.level)) + " " +
                record.subsystem + " " + record.category + ": " + record.message + "\n";
    }
    auto file = Commands::cacheFile("log.txt");
    if (!std::holds_alternative<std::filesystem::path>(file)) return std::nullopt;
    const auto& path = std::get<std::filesystem::path>(file);
    if (!host::writeFileAtomically(path, text, 0600)) return std::nullopt;
    return path;
}

} // namespace

void addBuiltInCommands() {
    Commands::add(entry("state", "Print the app's state as JSON", false, false, 5,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            json::Value state = Commands::state();
                            if (!state.is_object()) {
                                reply(Commands::Failure{"The state has something in it that isn't JSON."});
                                return;
                            }
                            state["app"] = AppIdentity::current().name;
                            state["version"] = AppIdentity::current().version();
                            auto text =
                                json::write(state, {.pretty = true, .sortKeys = true, .escapeSlash = false});
                            if (!text)
                                reply(Commands::Failure{"The state has something in it that isn't JSON."});
                            else
                                reply(Commands::Ok{*text});
                        }));
    Commands::add(entry("log", "Print the last 10 minutes of the log", false, false, 15,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            host::GlobalQueue::async([reply] {
                                auto file = writeRecentLog(10);
                                host::MainQueue::shared().async([reply, file] {
                                    if (file)
                                        reply(Commands::File{*file});
                                    else
                                        reply(Commands::Failure{"Couldn't write the log."});
                                });
                            });
                        }));
    // The full report is assembled by the diagnostics part; until the app configures one this
    // answers that nothing could be written.
    Commands::add(entry("diagnostics", "Print the report for a bug report", false, false, 15,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            reply(Commands::Failure{"Couldn't write the report."});
                        }));
    // No software-update service on this platform: packages bring new versions.
    Commands::add(entry("update", "Check for updates", true, true, 5,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            reply(Commands::Failure{"This build doesn't check for updates."});
                        }));
    Commands::add(entry("whats-new", "Show what's new in this version", true, true, 5,
                        [](std::vector<std::string>, Commands::ReplyCallback reply) {
                            WhatsNew::showLatest();
                            reply(Commands::Ok{});
                        }));
    Commands::add(
        entry("crash-note", "Show the note about the last crash or hang", true, true, 5,
              [](std::vector<std::string>, Commands::ReplyCallback reply) { reply(Commands::Ok{}); }));
}

namespace builtin {

void addSettingsCommands(ExportTo exportTo, ImportFrom importFrom) {
    Commands::Command exporting;
    exporting.name = "export";
    exporting.arguments = "[file]";
    exporting.summary = "Save the settings to a file, or print them";
    exporting.fileArgument = true;
    exporting.run = [exportTo](std::vector<std::string> arguments, Commands::ReplyCallback reply) {
        if (!arguments.empty()) {
            const std::string& path = arguments[0];
            if (auto error = exportTo(std::filesystem::path(path)))
                reply(Commands::Failure{*error});
            else
                reply(Commands::Ok{"Saved the settings to " + path});
            return;
        }
        auto file = Commands::cacheFile("settings.json");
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
        if (auto error = importFrom(std::filesystem::path(path)))
            reply(Commands::Failure{*error});
        else
            reply(Commands::Ok{"Imported the settings from " + path});
    };
    Commands::add(std::move(importing));
}

} // namespace builtin

} // namespace brevant
