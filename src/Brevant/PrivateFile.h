#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevant {

// The user's home folder replaced by "~" wherever it appears, as crash summaries show it, so a
// pasted report or log does not give away the account name. An empty home, or "/", changes
// nothing; trailing slashes of the home are ignored.
std::string scrubHome(std::string text, std::string_view home);
// The same with the home folder of this process's user.
std::string scrubHome(std::string text);

// Writes a report or log that the user will paste somewhere: home folder scrubbed, into a new file
// beside the target that then takes its place (a reader never sees half of it), readable by the
// owner alone (0600), its folder made private when missing. The file, or nothing on failure.
std::optional<std::filesystem::path> writePrivateFile(const std::filesystem::path& file, std::string text);

} // namespace brevant
