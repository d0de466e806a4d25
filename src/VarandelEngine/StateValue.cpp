/*
 * Turns the state dump's value tree into JSON by mutual recursion: one overload converts whichever
 * kind a value holds, the other converts a dictionary entry by entry through the first.
 */
#include "VarandelEngine/StateValue.h"

#include <cmath>

namespace varandel {

json::Value toJson(const StateValue& value) {
    return std::visit(
        [](const auto& v) -> json::Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(v)) return json::Value();
                return json::Value(v);
            } else if constexpr (std::is_same_v<T, StateValue::Strings>) {
                // The array is made before the loop, so an empty list is written as [] and not as
                // null.
                json::Value out = json::Value::array();
                for (const auto& s : v)
                    out.push_back(s);
                return out;
            } else if constexpr (std::is_same_v<T, StateValue::Dictionaries>) {
                json::Value out = json::Value::array();
                for (const auto& d : v)
                    out.push_back(toJson(d));
                return out;
            } else {
                // Booleans, strings and both integer kinds arrive here with their own type, not by
                // way of double.
                return json::Value(v);
            }
        },
        value.value);
}

json::Value toJson(const StateDictionary& dictionary) {
    json::Value out = json::Value::object();
    for (const auto& [key, value] : dictionary)
        out[key] = toJson(value);
    return out;
}

} // namespace varandel
