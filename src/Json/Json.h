#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json {

// Values with keys in byte order (std::map) and values that keep the order keys were added in.
using Value = nlohmann::json;
using Ordered = nlohmann::ordered_json;

// Deep enough for every file we write, shallow enough that nothing recursive can run out of stack.
inline constexpr int defaultMaxDepth = 256;

// Text is "not JSON" (nullopt) when it fails to parse or nests deeper than maxDepth arrays and
// objects. Invalid UTF-8 is replaced by U+FFFD before parsing instead of failing the whole
// document; a leading UTF-8 byte-order mark is skipped.
std::optional<Value> parse(std::string_view text, int maxDepth = defaultMaxDepth);
std::optional<Ordered> parseOrdered(std::string_view text, int maxDepth = defaultMaxDepth);

// The deepest nesting of arrays and objects in text (strings are skipped), counting no further
// than limit + 1. Unbalanced text still gives an answer; parsing decides validity.
int nestingDepth(std::string_view text, int limit);

// UTF-8 handling shared by the parser and the writer.
bool isValidUtf8(std::string_view text);
// Each maximal invalid subsequence becomes one U+FFFD, as the Unicode standard recommends.
std::string sanitizeUtf8(std::string_view text);

struct WriteOptions {
    bool pretty = false;     // two-space indentation, one member or element per line
    bool sortKeys = false;   // object keys in byte order at every level
    bool escapeSlash = true; // "/" written as "\/"
    bool operator==(const WriteOptions&) const = default;
};

// The exact text of a value. nullopt when a number is not finite or the value nests deeper than
// defaultMaxDepth, so a caller never persists something it could not read back. Strings that are
// not valid UTF-8 are written with U+FFFD in place of the bad bytes.
std::optional<std::string> write(const Value& value, WriteOptions options = {});
std::optional<std::string> write(const Ordered& value, WriteOptions options = {});

// The shortest text that reads back to exactly this double ("1", "0.1", "1e+21"). Finite only.
std::string formatDouble(double value);

// Checked readers. A number reads into an integer type only when it is integral and in range;
// doubles such as 3.0 count as integral, 3.5, 1e300 and non-numbers do not.
template <class Int, class J> std::optional<Int> readInteger(const J& value) {
    static_assert(std::numeric_limits<Int>::is_integer);
    using Limits = std::numeric_limits<Int>;
    if (value.is_number_unsigned()) {
        auto v = value.template get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
        return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        auto v = value.template get<std::int64_t>();
        if constexpr (Limits::is_signed) {
            if (v < static_cast<std::int64_t>(Limits::min()) || v > static_cast<std::int64_t>(Limits::max()))
                return std::nullopt;
        } else {
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(Limits::max()))
                return std::nullopt;
        }
        return static_cast<Int>(v);
    }
    if (value.is_number_float()) {
        double d = value.template get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
        // Bounds as exact powers of two: [min, 2^digits), so max() rounding up cannot slip through.
        double upper = std::ldexp(1.0, Limits::digits);
        double lower = Limits::is_signed ? -upper : 0.0;
        if (d < lower || d >= upper) return std::nullopt;
        return static_cast<Int>(d);
    }
    return std::nullopt;
}

template <class J> std::optional<double> readDouble(const J& value) {
    if (!value.is_number()) return std::nullopt;
    return value.template get<double>();
}

template <class J> std::optional<std::string> readString(const J& value) {
    if (!value.is_string()) return std::nullopt;
    return value.template get<std::string>();
}

template <class J> std::optional<bool> readBool(const J& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.template get<bool>();
}

// The member of an object, or nullptr when value is not an object or lacks the key.
template <class J> const J* member(const J& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// The member of an object when it is there and not null: an optional member left out or written
// as null reads the same.
template <class J> const J* optionalMember(const J& value, std::string_view key) {
    const J* m = member(value, key);
    return m && !m->is_null() ? m : nullptr;
}

} // namespace json
