// A settings file offered for import: this app's envelope, a bare settings object, or anything.
#include "BrevantCore/SettingsFile.h"
#include "ConfigDecoding.h"
#include "FuzzCheck.h"
#include "VarandelEngine/Config.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using File = brevant::SettingsFile<varandel::Config>;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzcheck::quietLog();
    fuzzcheck::noThrow("settings file", [&] {
        // The result holds either an error or a whole Config, and both outcomes are accepted.
        // Refused bytes only need an error that describes itself.
        auto result = File::settingsFrom(bytes);
        if (auto error = std::get_if<brevant::SettingsFileError>(&result)) {
            FUZZ_CHECK(!brevant::describe(*error).empty(), "an import error without a message");
            return;
        }
        const auto& settings = std::get<varandel::Config>(result);
        // This looks at the imported values themselves. The round trip below would not notice a
        // bad value that survives it unchanged.
        fuzzcheck::checkConfig(settings);
        // Imported settings exported again import as the same settings.
        auto encoded = File(settings, "1.0", 0).encoded();
        // An encoding that gives no text is passed over here, not reported.
        if (auto text = std::get_if<std::string>(&encoded)) {
            auto again = File::settingsFrom(*text);
            // The alternative is checked before the std::get below, which throws when the variant
            // holds something else.
            FUZZ_CHECK(std::holds_alternative<varandel::Config>(again), "exported settings do not import");
            FUZZ_CHECK(std::get<varandel::Config>(again) == settings, "settings change on export and import");
        }
    });
    return 0;
}
