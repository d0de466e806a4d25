/*
 * Answers questions about the running program's name, identifier and version. The facts are
 * assembled from build settings on each request, unless an override is stored, which then replaces
 * them whole. One mutex guards that override, and readers get a copy, so a later change cannot
 * disturb facts already handed out.
 */
#include "Host/Foundation/MainBundle.h"

#include <mutex>

namespace host {
namespace {

std::mutex overrideMutex;
// Call with overrideMutex held, since the reference leads to the shared value itself.
std::optional<BundleInfo>& overridden() {
    static std::optional<BundleInfo> info;
    return info;
}

} // namespace

BundleInfo MainBundle::builtIn() {
    BundleInfo info;
    info.infoDictionary = json::Value::object({
        {"CFBundleName", VARANDEL_BUNDLE_NAME},
        {"CFBundleIdentifier", VARANDEL_BUNDLE_IDENTIFIER},
        {"CFBundleShortVersionString", VARANDEL_BUNDLE_VERSION},
    });
    info.bundleIdentifier = VARANDEL_BUNDLE_IDENTIFIER;
    return info;
}

BundleInfo MainBundle::info() {
    std::lock_guard lock(overrideMutex);
    if (overridden()) return *overridden();
    return builtIn();
}

std::optional<std::string> MainBundle::infoString(const std::string& key) {
    BundleInfo bundle = info();
    if (!bundle.infoDictionary) return std::nullopt;
    const json::Value* value = json::member(*bundle.infoDictionary, key);
    if (!value) return std::nullopt;
    return json::readString(*value);
}

void MainBundle::overrideForTesting(std::optional<BundleInfo> info) {
    std::lock_guard lock(overrideMutex);
    overridden() = std::move(info);
}

} // namespace host
