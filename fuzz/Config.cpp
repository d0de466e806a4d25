// The configuration as stored: the settings text itself, and the defaults file the settings store
// keeps it in (one JSON object of stored values, the configuration under "config").
#include "VarandelEngine/Config.h"
#include "ConfigDecoding.h"
#include "FuzzCheck.h"
#include "Host/Foundation/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varandel;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzcheck::quietLog();
    fuzzcheck::noThrow("configuration", [&] {
        if (auto decoded = Config::decode(bytes)) {
            fuzzcheck::checkConfig(decoded->config);
            // What was decoded is stored again whole; it must read back as the same record.
            auto text = json::write(decoded->config.toJson());
            if (text) {
                auto again = Config::decode(std::string_view(*text));
                FUZZ_CHECK(again.has_value(), "a stored configuration does not decode");
                FUZZ_CHECK(again->config == decoded->config, "a configuration changes when stored again");
            }
        }

        // The defaults file, read as the file store reads it, and the configuration in it as the app
        // reads it: kept as encoded data, or as a plain JSON object.
        auto file = json::parse(bytes);
        if (!file || !file->is_object()) return;
        host::InMemoryDefaults defaults;
        for (auto it = file->begin(); it != file->end(); ++it)
            if (auto value = host::decodeDefaultsValue(it.value())) defaults.set(it.key(), std::move(*value));
        std::optional<ConfigDecoding> stored;
        if (auto data = defaults.data("config"))
            stored = Config::decode(std::string_view(*data));
        else if (auto value = defaults.value("config"))
            stored = Config::decode(*value);
        if (stored) fuzzcheck::checkConfig(stored->config);
        for (const auto& key : defaults.keys()) {
            auto value = defaults.object(key);
            FUZZ_CHECK(value.has_value(), "a stored key has no value");
            // Every value read from the file can be written back to it.
            FUZZ_CHECK(host::decodeDefaultsValue(host::encodeDefaultsValue(*value)) == value,
                       "a defaults value changes when written back");
        }
    });
    return 0;
}
