#pragma once

#include "VarandelCore/Strip.h"
#include "Json/Json.h"

#include <optional>
#include <string>

namespace varandel {

// The coded form of strips and columns, for debugging dumps and tests; the session file has records
// of its own. Absent optionals are left out. Decoding is strict: a missing or mistyped key, or a
// value that breaks the model's invariants (an empty column, weights out of step with windows, an
// index outside its range, a width outside 0.1...1.0, a window twice), gives nullopt and, when
// `error` is given, a message naming what was wrong.
json::Value encode(const Column& column);
json::Value encode(const Strip& strip);
json::Value encode(CenterMode mode);

std::optional<Column> decodeColumn(const json::Value& value, std::string* error = nullptr);
std::optional<Strip> decodeStrip(const json::Value& value, std::string* error = nullptr);
std::optional<CenterMode> decodeCenterMode(const json::Value& value, std::string* error = nullptr);

} // namespace varandel
