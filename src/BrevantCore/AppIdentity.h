#pragma once

#include <string>

namespace brevant {

// Who the app-support code works for. Every product-specific name it uses (log subsystem,
// crash-report prefix, settings-file owner, folders, queue labels, issue link) comes from the
// identity in force, so the same code can serve any app.
struct AppIdentity {
    std::string name;
    std::string bundleID;
    std::string repository; // owner/name on the code host; empty in the fallback identity

    AppIdentity(std::string name, std::string bundleID, std::string repository)
        : name(std::move(name)), bundleID(std::move(bundleID)), repository(std::move(repository)) {}

    bool operator==(const AppIdentity&) const = default;

    // The identity in force: on first use the fallback built from the main bundle, until the app
    // installs its own. Thread-safe; setting replaces all three fields at once.
    static AppIdentity current();
    static void setCurrent(AppIdentity identity);

    // The running bundle's short version, "?" when it has none; the same for every identity.
    std::string version() const;
    // The code host's page for a new issue in `repository`.
    std::string newIssueURL() const;

    // The fallback, read from the main bundle now.
    static AppIdentity fallback();
    // Forgets the identity in force, so the next read builds the fallback again.
    static void resetForTesting();
};

} // namespace brevant
