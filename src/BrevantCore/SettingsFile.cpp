/*
 * Words the settings-file errors for the user and tests whether two JSON objects have a top-level
 * key in common.
 */
#include "BrevantCore/SettingsFile.h"

namespace brevant {

std::string describe(SettingsFileError error) {
    const std::string name = AppIdentity::current().name;
    switch (error) {
    case SettingsFileError::notSettings:
        return "This file doesn't have " + name + " settings in it.";
    case SettingsFileError::unwritable:
        return "These " + name + " settings can't be written to a file.";
    }
    return "This file doesn't have " + name + " settings in it.";
}

bool sharesAKey(const json::Value& object, const json::Value& everySetting) {
    // Only keys are compared, not their values; a non-object or an empty object on either side
    // gives false.
    if (!object.is_object() || !everySetting.is_object()) return false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (everySetting.contains(it.key())) return true;
    }
    return false;
}

} // namespace brevant
