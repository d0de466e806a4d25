#pragma once

#include "Brevant/SettingsStore.h"
#include "Brevant/SettingsTransfer.h"
#include "VarandelEngine/Config.h"

#include <memory>

// The store learns from the configuration's own decoding which stored values could not be read,
// so it keeps the original aside before writing the configuration back.
template <> struct brevant::SettingsStoreTraits<varandel::Config> {
    static std::optional<SettingsDecoding<varandel::Config>> decode(const json::Value& value) {
        auto decoded = varandel::Config::decode(value);
        if (!decoded) return std::nullopt;
        return SettingsDecoding<varandel::Config>{std::move(decoded->config), !decoded->fellBack.empty()};
    }
};

namespace varandel {

// The app's one settings store: the configuration, kept in the user defaults under "config".
// Everything reads it from Settings::shared().config() and changes it by assigning; an assignment
// that changes it is saved (in the process that writes settings) and handed to every subscriber.
// Main thread only.
class Settings final : public brevant::SettingsStore<Config> {
  public:
    static constexpr const char* defaultsKey = "config";
    static constexpr const char* transferContents = "the settings, shortcuts and app rules";

    Settings(std::shared_ptr<host::UserDefaults> defaults, brevant::SettingsAccess access)
        : SettingsStore(defaultsKey, std::move(defaults), access) {}

    // The process's store. Until the app makes it as the settings' writer, it is made on first use
    // over the standard user defaults, read-only: a process that only answers a command line
    // never writes settings.
    static Settings& shared();
    // Makes the process's store anew over the given defaults (the app at launch, with readWrite).
    static Settings& makeShared(std::shared_ptr<host::UserDefaults> defaults, brevant::SettingsAccess access);

    // Export and import of the configuration. An import keeps the onboarding state in force.
    static brevant::SettingsTransfer<Config> transfer();
};

} // namespace varandel
