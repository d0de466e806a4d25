/*
 * Converts four per-app tables between C++ maps and JSON dictionaries in the user defaults, one
 * key per table. A read fetches its dictionary through storedObject and copies over the entries
 * that pass the checks; a write builds a new object and hands it to store, which sets it as the
 * key's whole value. Changing one entry therefore means reading the map, editing it and writing it
 * all back, since entries absent from the map are gone afterwards. isStandIn works on the
 * identifier alone and touches no store.
 */
#include "VarandelEngine/LearnedData.h"

#include "Host/Foundation/UserDefaults.h"
#include "Json/Json.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace varandel::learned {

namespace {

// A null store, an absent key and a value of another type all give none, which the readers turn
// into an empty map.
std::optional<json::Value> storedObject(const host::UserDefaults* defaults, const char* key) {
    if (!defaults) return std::nullopt;
    auto value = defaults->value(key);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::optional<double> finiteNumber(const json::Value& value) {
    auto number = json::readDouble(value);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// A list of finite numbers, or none when the value is anything else.
std::optional<std::vector<double>> finiteNumbers(const json::Value& value) {
    // One bad element rejects the whole list, because skipping it would shift later numbers into
    // the wrong positions: [0.1, "x", 0.5] gives none, not [0.1, 0.5].
    if (!value.is_array()) return std::nullopt;
    std::vector<double> out;
    out.reserve(value.size());
    for (const auto& element : value) {
        auto number = finiteNumber(element);
        if (!number) return std::nullopt;
        out.push_back(*number);
    }
    return out;
}

// True for an empty list, so writeFloatPlaces stores one as it is.
bool allFinite(const std::vector<double>& numbers) {
    return std::all_of(numbers.begin(), numbers.end(), [](double v) { return std::isfinite(v); });
}

// Without a store the value is dropped silently.
void store(host::UserDefaults* defaults, const char* key, json::Value value) {
    if (defaults) defaults->setValue(key, std::move(value));
}

template <class Map> Map readNumbers(const host::UserDefaults* defaults, const char* key) {
    Map out;
    auto stored = storedObject(defaults, key);
    if (!stored) return out;
    for (const auto& [name, value] : stored->items())
        if (auto number = finiteNumber(value)) out[name] = *number;
    return out;
}

// A number that is not finite is left out, and that also removes the name's earlier entry from the
// store.
template <class Map> void writeNumbers(host::UserDefaults* defaults, const char* key, const Map& values) {
    json::Value object = json::Value::object();
    for (const auto& [name, number] : values)
        if (std::isfinite(number)) object[name] = number;
    store(defaults, key, std::move(object));
}

} // namespace

// At least one digit must remain after the prefix and one optional minus: "pid.412" and "pid.-1"
// match, "pid.", "pid.-" and "pid.4a" do not.
bool isStandIn(std::string_view bundleID) {
    constexpr std::string_view prefix = "pid.";
    if (!bundleID.starts_with(prefix)) return false;
    std::string_view number = bundleID.substr(prefix.size());
    if (number.starts_with('-')) number.remove_prefix(1);
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

OwnSizes readOwnSizes(const host::UserDefaults* defaults) {
    OwnSizes out;
    auto stored = storedObject(defaults, ownSizesKey);
    if (!stored) return out;
    for (const auto& [name, value] : stored->items()) {
        if (!value.is_array()) continue;
        std::vector<Size> sizes;
        for (const auto& pair : value) {
            auto numbers = finiteNumbers(pair);
            // The length check also guards the two index reads below.
            if (!numbers || numbers->size() != 2) continue;
            sizes.push_back({(*numbers)[0], (*numbers)[1]});
        }
        // A list whose pairs were all skipped still gets its name with no sizes, so finding a name
        // does not promise a size.
        out[name] = std::move(sizes);
    }
    return out;
}

Widths readWidths(const host::UserDefaults* defaults) {
    return readNumbers<Widths>(defaults, widthsKey);
}

FloatPlaces readFloatPlaces(const host::UserDefaults* defaults) {
    FloatPlaces out;
    auto stored = storedObject(defaults, floatPlacesKey);
    if (!stored) return out;
    for (const auto& [name, value] : stored->items())
        if (auto numbers = finiteNumbers(value)) out[name] = std::move(*numbers);
    return out;
}

Dates readDates(const host::UserDefaults* defaults) {
    return readNumbers<Dates>(defaults, datesKey);
}

void writeOwnSizes(host::UserDefaults* defaults, const OwnSizes& sizes) {
    json::Value object = json::Value::object();
    for (const auto& [name, list] : sizes) {
        json::Value pairs = json::Value::array();
        for (const auto& size : list)
            if (std::isfinite(size.width) && std::isfinite(size.height))
                pairs.push_back(json::Value::array({size.width, size.height}));
        object[name] = std::move(pairs);
    }
    store(defaults, ownSizesKey, std::move(object));
}

void writeWidths(host::UserDefaults* defaults, const Widths& widths) {
    writeNumbers(defaults, widthsKey, widths);
}

void writeFloatPlaces(host::UserDefaults* defaults, const FloatPlaces& places) {
    json::Value object = json::Value::object();
    // Unlike a bad pair in writeOwnSizes, one bad number here drops the app's whole entry.
    for (const auto& [name, numbers] : places)
        if (allFinite(numbers)) object[name] = numbers;
    store(defaults, floatPlacesKey, std::move(object));
}

void writeDates(host::UserDefaults* defaults, const Dates& dates) {
    writeNumbers(defaults, datesKey, dates);
}

} // namespace varandel::learned
