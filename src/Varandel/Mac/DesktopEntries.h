#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// One application's desktop entry: how the desktop names and starts it.
struct DesktopEntry {
    std::string id;   // the file's path under its applications folder, "/" made "-", without ".desktop"
    std::filesystem::path file;
    std::string name;
    std::string exec;
    std::string icon;
    std::string startupWMClass;
    std::string tryExec;
    bool operator==(const DesktopEntry&) const = default;
};

// The applications folders in the order they are searched: $XDG_DATA_HOME (else
// ~/.local/share), then each of $XDG_DATA_DIRS (else /usr/local/share and /usr/share).
std::vector<std::filesystem::path> applicationFolders();

// The [Desktop Entry] group of one file; none when it is not an application entry that may be
// started (wrong type, hidden, no command, unreadable).
std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file, const std::string& id);

// The entry for an app: the one whose id is the bundle identifier, else the first whose
// StartupWMClass is. Entries are found by listing the folders, never by building a path from the
// identifier, so no identifier can reach a file outside them. An entry found earlier in the
// folder order hides a later one with the same id, as the desktop does.
std::optional<DesktopEntry> findDesktopEntry(const std::string& bundleID,
                                             const std::vector<std::filesystem::path>& folders);

// The entry's command as a list of arguments, with the field codes filled for a launch without
// files. None when the command breaks the quoting rules or uses an unknown field code, so a
// malformed entry is never half-run.
std::optional<std::vector<std::string>> execArguments(const DesktopEntry& entry);

} // namespace varandel
