/*
 * Owns the process-wide settings store and hands out the closures that export and import it.
 */
#include "Varandel/Settings.h"

namespace varandel {

namespace {
std::unique_ptr<Settings>& sharedStore() {
    static std::unique_ptr<Settings> store;
    return store;
}
} // namespace

Settings& Settings::shared() {
    auto& store = sharedStore();
    if (!store)
        store = std::make_unique<Settings>(host::UserDefaults::standard(), brevant::SettingsAccess::readOnly);
    return *store;
}

// Destroys the previous store, so references obtained from shared() before this call must not be
// used afterwards.
Settings& Settings::makeShared(std::shared_ptr<host::UserDefaults> defaults, brevant::SettingsAccess access) {
    auto& store = sharedStore();
    store = std::make_unique<Settings>(std::move(defaults), access);
    return *store;
}

brevant::SettingsTransfer<Config> Settings::transfer() {
    // The closures call shared() each time they run, so they reach the current store even if
    // makeShared has replaced it since.
    return brevant::SettingsTransfer<Config>{
        [] { return Settings::shared().config(); },
        [](Config imported) {
            // Must come before setConfig, which replaces the whole configuration, this flag
            // included.
            imported.hasCompletedOnboarding = Settings::shared().config().hasCompletedOnboarding;
            Settings::shared().setConfig(std::move(imported));
        },
        transferContents,
    };
}

} // namespace varandel
