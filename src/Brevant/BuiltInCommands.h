#pragma once

#include "Brevant/Commands.h"
#include "Brevant/SettingsTransfer.h"

namespace brevant {

// The commands every app on the kit has: state, log, diagnostics, update, whats-new, crash-note,
// in that order, each replacing a command of the same name.
void addBuiltInCommands();

// Shared by the export and import handlers of any settings model.
namespace builtin {
using ExportTo = std::function<std::optional<std::string>(const std::filesystem::path&)>;
using ImportFrom = std::function<std::optional<std::string>(const std::filesystem::path&)>;
void addSettingsCommands(ExportTo exportTo, ImportFrom importFrom);
} // namespace builtin

// Registers export (first) and import with handlers over the given transfer.
template <SettingsModel S> void addSettingsTransfer(SettingsTransfer<S> transfer) {
    auto shared = std::make_shared<SettingsTransfer<S>>(std::move(transfer));
    builtin::addSettingsCommands(
        [shared](const std::filesystem::path& file) { return shared->exportTo(file); },
        [shared](const std::filesystem::path& file) { return shared->importSettings(file); });
}

} // namespace brevant
