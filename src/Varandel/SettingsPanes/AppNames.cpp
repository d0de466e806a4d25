/*
 * Resolves bundle identifiers to desktop entries and builds the app lists that the settings offer.
 * The name and icon lookups go through entry(), so they agree on which app an identifier means.
 * The lists fall back to the identifier where a name is empty and share one sort.
 */
#include "Varandel/SettingsPanes/AppNames.h"

#include "Host/Foundation/Text.h"
#include "Varandel/SettingsPanes/ValueText.h"

#include <algorithm>
#include <unistd.h>

namespace varandel {

namespace {

void sortByName(std::vector<AppNames::Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const AppNames::Entry& a, const AppNames::Entry& b) {
        return nameLess(a.name, b.name);
    });
}

} // namespace

AppNames::AppNames(std::shared_ptr<const host::DesktopEntries> entries, int ownPid)
    : entries_(std::move(entries)), ownPid_(ownPid) {}

AppNames& AppNames::shared() {
    static AppNames names(std::make_shared<host::DesktopEntries>(), static_cast<int>(::getpid()));
    return names;
}

// Tries the strictest match first: the exact id, then the id with case ignored, then the window
// class. An app whose id matches therefore wins over another that merely claims the same class.
std::optional<host::DesktopEntry> AppNames::entry(const std::string& bundleID) const {
    if (!entries_ || bundleID.empty()) return std::nullopt;
    if (auto found = entries_->byId(bundleID)) return found;
    // Entry ids are file names, whose case apps do not always keep in their GTK ids.
    const std::string wanted = host::lowered(bundleID);
    // A scan of all entries, reached only when the exact lookup fails. "org.example.app" finds
    // "Org.Example.App" here, and the first match wins.
    for (const auto& each : entries_->all())
        if (host::lowered(each.id) == wanted) return each;
    return entries_->byWMClass(bundleID);
}

std::string AppNames::displayName(const std::string& bundleID) const {
    auto found = entry(bundleID);
    // An entry without a name is treated like a missing one, so the result is empty only if the
    // identifier is.
    if (!found || found->name.empty()) return bundleID;
    return found->name;
}

std::optional<std::string> AppNames::icon(const std::string& bundleID) const {
    auto found = entry(bundleID);
    if (!found || found->icon.empty()) return std::nullopt;
    return found->icon;
}

std::vector<AppNames::Entry> AppNames::runningApps(const std::vector<RunningApp>& running,
                                                   const std::vector<std::string>& excluding) const {
    std::vector<Entry> out;
    for (const auto& app : running) {
        // An app without an identifier is left out, since the identifier is what a choice would be
        // stored and looked up by.
        if (!app.regular || app.pid == ownPid_ || app.bundleID.empty()) continue;
        // Compared exactly, case included, unlike the lookup in entry().
        if (std::find(excluding.begin(), excluding.end(), app.bundleID) != excluding.end()) continue;
        out.push_back({app.bundleID, app.name.empty() ? app.bundleID : app.name});
    }
    sortByName(out);
    return out;
}

std::vector<AppNames::Entry> AppNames::installedApps() const {
    std::vector<Entry> out;
    // Without desktop entries the list is empty, just as entry() finds nothing.
    if (!entries_) return out;
    for (const auto& each : entries_->all())
        if (!each.hidden) out.push_back({each.id, each.name.empty() ? each.id : each.name});
    sortByName(out);
    return out;
}

} // namespace varandel
