#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The per-user folders the app keeps its files in, after the XDG base-directory rules: a variable
// counts only when it holds an absolute path. Read from the environment on every call.
class Folders {
  public:
    // $HOME, else the password database's entry, else nothing.
    static std::optional<std::filesystem::path> home();
    // Application Support: $XDG_DATA_HOME, else ~/.local/share.
    static std::optional<std::filesystem::path> applicationSupport();
    // Caches: $XDG_CACHE_HOME, else ~/.cache.
    static std::optional<std::filesystem::path> caches();
    // Preferences (user defaults): $XDG_CONFIG_HOME, else ~/.config.
    static std::optional<std::filesystem::path> config();

    // Makes the folder and any missing parents; folders made here are private (0700), existing
    // ones are left as they are. True when the path is a folder afterwards.
    static bool ensureFolder(const std::filesystem::path& folder);
};

} // namespace host
