#pragma once

#include "Json/Json.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace varandel {

struct StateValue;

// The state dump's dictionaries: keys in byte order, the order the sorted JSON writer uses too.
using StateDictionary = std::map<std::string, StateValue>;

// One value of the state dump: the few kinds it is made of. Integers, unsigned 64-bit numbers and
// doubles stay apart so a Space id keeps every bit and a width keeps its fraction.
struct StateValue {
    using Strings = std::vector<std::string>;
    using Dictionaries = std::vector<StateDictionary>;
    std::variant<bool, std::string, std::int64_t, double, std::uint64_t, Strings, Dictionaries> value;

    StateValue(bool v) : value(v) {}
    StateValue(std::string v) : value(std::move(v)) {}
    StateValue(const char* v) : value(std::string(v)) {}
    StateValue(int v) : value(static_cast<std::int64_t>(v)) {}
    StateValue(std::int64_t v) : value(v) {}
    StateValue(double v) : value(v) {}
    StateValue(std::uint64_t v) : value(v) {}
    StateValue(Strings v) : value(std::move(v)) {}
    StateValue(Dictionaries v) : value(std::move(v)) {}

    bool operator==(const StateValue&) const = default;
};

// The dump as a JSON value for the project's writer (json::write with sorted keys). A double that
// is not finite becomes null, so one bad number cannot make the whole dump unwritable.
json::Value toJson(const StateValue& value);
json::Value toJson(const StateDictionary& dictionary);

} // namespace varandel
