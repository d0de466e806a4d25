#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "BrevantCore/AppIdentity.h"
#include "BrevantCore/Log.h"
#include "BrevantCore/SettingsFile.h"
#include "Host/Foundation/Files.h"
#include "Host/Foundation/WallClock.h"

namespace brevant {

// Exports an app's settings to a JSON file and imports them back. The app hands in where the
// settings come from and how they are put in force; the windows that ask for files and confirm
// call the functions here.
template <SettingsModel S> struct SettingsTransfer {
    std::function<S()> current;
    std::function<void(S)> replace;
    std::string contents; // what a settings file holds, for the confirmation

    // Titles and buttons of the windows around the transfer.
    static constexpr const char* exportFailedTitle = "Couldn't export your settings";
    static constexpr const char* importFailedTitle = "Couldn't import these settings";
    static constexpr const char* confirmTitle = "Replace your settings?";
    static constexpr const char* replaceButton = "Replace";
    static constexpr const char* cancelButton = "Cancel";
    // Settings files are small; anything far larger is no settings file.
    static constexpr std::size_t readLimit = 16u << 20;

    // A file's settings, read and recognised, waiting for confirmation. Importing puts in force
    // exactly these, without reading the file again.
    struct Checked {
        S settings;
        std::string fileName;
    };

    static std::string defaultFileName() { return AppIdentity::current().name + " Settings.json"; }

    // Writes the settings in force, wrapped with this app's name, version and the date, replacing
    // any file there atomically. Nothing on success, else the sentence that says why not, with the
    // system's reason ("Couldn't write /x/s.json: No such file or directory.").
    std::optional<std::string> exportTo(const std::filesystem::path& file) const {
        SettingsFile<S> envelope(current(), AppIdentity::current().version(), host::WallClock::now());
        auto encoded = envelope.encoded();
        if (auto* error = std::get_if<SettingsFileError>(&encoded)) return describe(*error);
        std::error_code error;
        if (!host::writeFileAtomically(file, std::get<std::string>(encoded), 0644, &error))
            return "Couldn't write " + file.string() + ": " + error.message() + ".";
        return std::nullopt;
    }

    // Reads the file and takes the settings out of it: this app's envelope or a bare settings
    // object; anything else is refused with the sentence that says why.
    std::variant<Checked, std::string> check(const std::filesystem::path& file) const {
        std::error_code error;
        auto bytes = host::readFile(file, readLimit, &error);
        if (!bytes) return "Couldn't read " + file.string() + ": " + error.message() + ".";
        auto settings = SettingsFile<S>::settingsFrom(*bytes);
        if (auto* error = std::get_if<SettingsFileError>(&settings)) return describe(*error);
        return Checked{std::move(std::get<S>(settings)), file.filename().string()};
    }

    // Puts checked settings in force.
    void apply(Checked checked) const {
        replace(std::move(checked.settings));
        Log::lifecycle()("settings imported from a file");
    }

    // Checks and applies at once, for the command line. Nothing on success.
    std::optional<std::string> importSettings(const std::filesystem::path& file) const {
        auto checked = check(file);
        if (auto* error = std::get_if<std::string>(&checked)) return *error;
        apply(std::move(std::get<Checked>(checked)));
        return std::nullopt;
    }

    // The confirmation's informative text for a checked file.
    std::string confirmation(const Checked& checked) const {
        return AppIdentity::current().name + " will use " + contents + " in \u201C" + checked.fileName +
               "\u201D. Your current ones are replaced; export them first to keep a copy.";
    }
};

} // namespace brevant
