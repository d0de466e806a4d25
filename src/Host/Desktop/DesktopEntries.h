#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One application's desktop entry (freedesktop.org): what the system knows about an installed app.
struct DesktopEntry {
    std::string id;             // file name without ".desktop", subfolders joined with "-"
    std::string name;           // Name (the unlocalised one)
    std::string exec;           // Exec
    std::string startupWMClass; // StartupWMClass
    bool hidden = false;        // Hidden or NoDisplay
    std::string icon;           // Icon: a theme icon name or a file path
    bool operator==(const DesktopEntry&) const = default;
};

// Parses the [Desktop Entry] group of one file's text; none when it has no application entry.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& id, const std::string& text);

// Splits an Exec value into arguments by the entry's quoting rules and drops the field codes
// (%f %F %u %U and the rest; "%%" is a percent sign). Gives none for a value that is malformed
// (an unterminated quote, or a NUL byte), so nothing half-understood is ever run.
std::optional<std::vector<std::string>> execArguments(const std::string& exec);

// The folders searched for entries, most important first: $XDG_DATA_HOME/applications, then
// each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with "/applications".
std::vector<std::string> applicationFolders();

// Every entry of the folders; an id found in an earlier folder hides the same id later.
class DesktopEntries {
  public:
    explicit DesktopEntries(std::vector<std::string> folders = applicationFolders());

    const std::vector<DesktopEntry>& all() const { return entries_; }
    std::optional<DesktopEntry> byId(const std::string& id) const;
    // The entry whose StartupWMClass is this WM_CLASS class (or instance), compared without case.
    std::optional<DesktopEntry> byWMClass(const std::string& wmClass) const;

  private:
    std::vector<DesktopEntry> entries_;
};

// What an app is called: the bundle identifier is the GTK application id, else the id of the
// desktop entry whose StartupWMClass matches, else the WM_CLASS class; the name comes from the
// desktop entry, else the WM_CLASS class.
struct AppIdentity {
    std::string bundleID;
    std::string name;
    std::optional<DesktopEntry> entry;
    bool operator==(const AppIdentity&) const = default;
};
AppIdentity identifyApp(const DesktopEntries& entries, const std::string& gtkAppId,
                        const std::string& wmInstance, const std::string& wmClass);

// Starts the program of a desktop entry with posix_spawn (never through a shell), detached from
// us. Gives the process id, or none when the entry has no usable Exec or the program cannot start.
std::optional<int> launchEntry(const DesktopEntry& entry);

} // namespace host
