/*
 * Saves a copy of settings bytes that couldn't be fully read before the store writes over them,
 * and logs that or a failed encoding.
 */
#include "Brevant/SettingsStore.h"

#include "BrevantCore/Log.h"

namespace brevant::settings_detail {

void setAside(host::UserDefaults& defaults, const std::string& key, const std::string& bytes,
              const std::string& why) {
    // Never over an earlier copy that differs: each unreadable original keeps a key of its own.
    std::string aside = key + ".unreadable";
    for (int n = 2; n <= 100; ++n) {
        auto existing = defaults.data(aside);
        // A value of another type gives no data but still occupies the key, so both lookups must
        // come back empty.
        if (!existing && !defaults.object(aside)) break;
        // The same bytes kept earlier are enough; a read-write process that meets the same bad
        // record at each launch adds no further copies.
        if (existing && *existing == bytes) {
            Log::lifecycle().error("Settings under \"" + key + "\": " + why +
                                   "; the original is kept under \"" + aside + "\"");
            return;
        }
        aside = key + ".unreadable-" + std::to_string(n);
    }
    defaults.setData(aside, bytes);
    Log::lifecycle().error("Settings under \"" + key + "\": " + why + "; the original is kept under \"" +
                           aside + "\"");
}

void logEncodingFailure(const std::string& key) {
    Log::lifecycle().error("Settings under \"" + key +
                           "\" couldn't be encoded and weren't saved; the stored ones stay as they were");
}

} // namespace brevant::settings_detail
