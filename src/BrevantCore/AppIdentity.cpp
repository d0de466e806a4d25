/*
 * Keeps one process-wide identity behind a reader-writer lock and derives the bundle version and
 * issue link from it. current() hands out copies, so a later setCurrent() does not alter what a
 * caller already holds.
 */
#include "BrevantCore/AppIdentity.h"

#include "Host/Foundation/MainBundle.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

namespace brevant {
namespace {

std::shared_mutex identityMutex;
// Touch the result only while holding identityMutex.
std::optional<AppIdentity>& stored() {
    static std::optional<AppIdentity> identity;
    return identity;
}

} // namespace

AppIdentity AppIdentity::fallback() {
    auto name = host::MainBundle::infoString("CFBundleName");
    auto bundleID = host::MainBundle::info().bundleIdentifier;
    return AppIdentity(name.value_or("App"), bundleID.value_or(BREVANT_FALLBACK_BUNDLE_ID), "");
}

AppIdentity AppIdentity::current() {
    {
        std::shared_lock lock(identityMutex);
        if (stored()) return *stored();
    }
    // A shared lock cannot be upgraded, so it is released first. Another thread may store an
    // identity in that gap, hence the second test, without which the fallback could overwrite it.
    std::unique_lock lock(identityMutex);
    if (!stored()) stored() = fallback();
    return *stored();
}

void AppIdentity::setCurrent(AppIdentity identity) {
    std::unique_lock lock(identityMutex);
    stored() = std::move(identity);
}

void AppIdentity::resetForTesting() {
    std::unique_lock lock(identityMutex);
    stored().reset();
}

std::string AppIdentity::version() const {
    return host::MainBundle::infoString("CFBundleShortVersionString").value_or("?");
}

std::string AppIdentity::newIssueURL() const {
    return std::string(BREVANT_ISSUE_BASE_URL) + repository + "/issues/new";
}

} // namespace brevant
