// JSON text from files we did not write: parsing with the depth limit, invalid UTF-8 replaced,
// and the writer's exact forms reading back to the same value.
#include "FuzzCheck.h"
#include "Json/Json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {

// Every string and key of a parsed value is valid UTF-8, however bad the input was.
template <class J> void checkStrings(const J& value) {
    if (value.is_string()) {
        FUZZ_CHECK(json::isValidUtf8(value.template get_ref<const std::string&>()),
                   "a string kept bad UTF-8");
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            FUZZ_CHECK(json::isValidUtf8(it.key()), "a key kept bad UTF-8");
            checkStrings(it.value());
        }
    } else if (value.is_array()) {
        for (const auto& element : value)
            checkStrings(element);
    }
}

template <class J> void checkParsed(const J& value, int maxDepth) {
    checkStrings(value);
    for (json::WriteOptions options :
         {json::WriteOptions{}, json::WriteOptions{.pretty = true, .sortKeys = true, .escapeSlash = false}}) {
        // Sorting keys reorders an ordered value, so it reads back as another one.
        if (std::is_same_v<J, json::Ordered> && options.sortKeys) continue;
        auto text = json::write(value, options);
        if (!text) continue; // a number too large to be finite, or nesting past the writer's limit
        FUZZ_CHECK(json::isValidUtf8(*text), "the writer made bad UTF-8");
        FUZZ_CHECK(json::nestingDepth(*text, maxDepth) <= maxDepth, "a parse went past its depth limit");
        std::optional<J> again;
        if constexpr (std::is_same_v<J, json::Ordered>)
            again = json::parseOrdered(*text);
        else
            again = json::parse(*text);
        FUZZ_CHECK(again.has_value(), "written JSON does not parse");
        FUZZ_CHECK(*again == value, "written JSON reads back as another value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzcheck::noThrow("json", [&] {
        const std::string clean = json::sanitizeUtf8(text);
        FUZZ_CHECK(json::isValidUtf8(clean), "sanitizing left bad UTF-8");
        if (json::isValidUtf8(text)) FUZZ_CHECK(clean == text, "sanitizing changed valid UTF-8");
        for (int maxDepth : {json::defaultMaxDepth, 3}) {
            if (auto value = json::parse(text, maxDepth)) checkParsed(*value, maxDepth);
            if (auto ordered = json::parseOrdered(text, maxDepth)) checkParsed(*ordered, maxDepth);
        }
    });
    return 0;
}
