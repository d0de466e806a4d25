#pragma once

#include "Host/Desktop/DesktopEntries.h"
#include "Varandel/SettingsPanes/PaneServices.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varandel {

// Installed apps by bundle identifier, from the desktop entries: their names for people, their
// icons and whether they are installed at all. A bundle identifier here is a desktop-entry id (or
// the GTK application id, which names the entry), else a WM_CLASS class that an entry's
// StartupWMClass names.
class AppNames {
  public:
    struct Entry {
        std::string id;   // bundle identifier
        std::string name; // the name people know it by, or the identifier without one
        bool operator==(const Entry&) const = default;
    };

    explicit AppNames(std::shared_ptr<const host::DesktopEntries> entries, int ownPid);
    // The desktop's entries, read once, and this process.
    static AppNames& shared();

    // The installed app's entry for a bundle identifier.
    std::optional<host::DesktopEntry> entry(const std::string& bundleID) const;
    bool isInstalled(const std::string& bundleID) const { return entry(bundleID).has_value(); }
    // The entry's name (plain text, never markup), else the bundle identifier itself.
    std::string displayName(const std::string& bundleID) const;
    // The entry's icon (a theme name or a file), none when it has none or is not installed.
    std::optional<std::string> icon(const std::string& bundleID) const;

    // The running apps to offer: ordinary apps other than this one, with a bundle identifier not
    // in `excluding`, one entry per process, sorted by name with letter case ignored (a stable
    // sort: equal names keep the desktop's order).
    std::vector<Entry> runningApps(const std::vector<RunningApp>& running,
                                   const std::vector<std::string>& excluding) const;
    // Every installed app a person could choose (entries not hidden), sorted by name: the app
    // chooser's list.
    std::vector<Entry> installedApps() const;

  private:
    std::shared_ptr<const host::DesktopEntries> entries_;
    int ownPid_;
};

} // namespace varandel
