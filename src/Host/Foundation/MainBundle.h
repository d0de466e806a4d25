#pragma once

#include <optional>
#include <string>

#include "Json/Json.h"

namespace host {

// What the running program knows about itself, as a bundle's information dictionary would tell
// it: name, identifier and version come from build settings.
struct BundleInfo {
    // Keys "CFBundleName", "CFBundleIdentifier", "CFBundleShortVersionString"; nothing when the
    // bundle has no dictionary. Values may be of any JSON type, as a real dictionary's can.
    std::optional<json::Value> infoDictionary;
    std::optional<std::string> bundleIdentifier;
    bool operator==(const BundleInfo&) const = default;
};

class MainBundle {
  public:
    static BundleInfo info();
    // The dictionary's value for key when it exists and is a string.
    static std::optional<std::string> infoString(const std::string& key);

    // The built-in facts, whatever a test has put in their place.
    static BundleInfo builtIn();
    // Replaces the main bundle's facts until called again with nothing.
    static void overrideForTesting(std::optional<BundleInfo> info);
};

} // namespace host
