/*
 * Turns columns, strips and centre modes into JSON values and back. Encoding copies the fields as
 * they stand, while decoding fills a local object and gives up at the first value it refuses. The
 * order of decoding matters: windows come before weights and the active row, and columns before
 * the focused and previous index, because the later checks count what was already read. Column
 * decoding shares the strip decoder's error pointer, so a column's message reaches the caller
 * unchanged.
 */
#include "VarandelCore/StripCoding.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace varandel {

namespace {

// The message is written only on failure, so a successful decode leaves the caller's string as it
// was.
template <class T> std::optional<T> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

// Both ends belong to the range, so 0.1 and 1.0 pass while 1.01, NaN and infinity do not.
bool widthInRange(double width) {
    return std::isfinite(width) && width >= kMinColumnWidth && width <= kMaxColumnWidth;
}

using json::optionalMember;

} // namespace

json::Value encode(CenterMode mode) {
    return std::string(toString(mode));
}

json::Value encode(const Column& column) {
    json::Value out = json::Value::object();
    out["windows"] = column.windows;
    out["weights"] = column.weights;
    out["width"] = column.width;
    out["active"] = column.active;
    out["tabbed"] = column.tabbed;
    if (column.savedWidth) out["savedWidth"] = *column.savedWidth;
    return out;
}

json::Value encode(const Strip& strip) {
    json::Value out = json::Value::object();
    json::Value columns = json::Value::array();
    // List order is the only record of a column's index, and `focused` and `previous` are such
    // indexes.
    for (const auto& column : strip.columns)
        columns.push_back(encode(column));
    out["columns"] = std::move(columns);
    out["focused"] = strip.focused;
    if (strip.previous) out["previous"] = *strip.previous;
    out["scroll"] = strip.scroll;
    if (strip.name) out["name"] = *strip.name;
    return out;
}

std::optional<CenterMode> decodeCenterMode(const json::Value& value, std::string* error) {
    const auto text = json::readString(value);
    if (!text) return fail<CenterMode>(error, "centre mode is not text");
    const auto mode = centerModeFromString(*text);
    if (!mode) return fail<CenterMode>(error, "unknown centre mode \"" + *text + "\"");
    return mode;
}

std::optional<Column> decodeColumn(const json::Value& value, std::string* error) {
    if (!value.is_object()) return fail<Column>(error, "column is not an object");
    Column column;

    const json::Value* windows = json::member(value, "windows");
    if (!windows || !windows->is_array())
        return fail<Column>(error, "column \"windows\" is missing or not a list");
    std::unordered_set<WindowID> seen;
    for (const auto& w : *windows) {
        const auto id = json::readInteger<WindowID>(w);
        if (!id) return fail<Column>(error, "column window is not a window number");
        if (!seen.insert(*id).second)
            return fail<Column>(error, "window " + std::to_string(*id) + " appears twice");
        column.windows.push_back(*id);
    }
    if (column.windows.empty()) return fail<Column>(error, "column has no windows");

    const json::Value* weights = json::member(value, "weights");
    if (!weights || !weights->is_array())
        return fail<Column>(error, "column \"weights\" is missing or not a list");
    // Sign and size are not checked. A weight of 0 or -1 passes, and heightShares makes the rows
    // of such a column equal.
    for (const auto& w : *weights) {
        const auto weight = json::readDouble(w);
        if (!weight) return fail<Column>(error, "column weight is not a number");
        column.weights.push_back(*weight);
    }
    // The fields are filled directly, so the Column constructor's fallback to equal weights does
    // not apply and a mismatch has to be refused here.
    if (column.weights.size() != column.windows.size())
        return fail<Column>(error, "column has " + std::to_string(column.weights.size()) + " weights for " +
                                       std::to_string(column.windows.size()) + " windows");

    const json::Value* width = json::member(value, "width");
    // A missing key and a value of the wrong type both end as nullopt, so the one test below
    // catches either.
    const auto widthValue = width ? json::readDouble(*width) : std::nullopt;
    if (!widthValue || !widthInRange(*widthValue))
        return fail<Column>(error, "column \"width\" is missing or outside 0.1...1.0");
    column.width = *widthValue;

    const json::Value* active = json::member(value, "active");
    const auto activeValue = active ? json::readInteger<int>(*active) : std::nullopt;
    // With two windows only rows 0 and 1 pass.
    if (!activeValue || *activeValue < 0 || *activeValue >= static_cast<int>(column.windows.size()))
        return fail<Column>(error, "column \"active\" is missing or not one of its rows");
    column.active = *activeValue;

    const json::Value* tabbed = json::member(value, "tabbed");
    const auto tabbedValue = tabbed ? json::readBool(*tabbed) : std::nullopt;
    if (!tabbedValue) return fail<Column>(error, "column \"tabbed\" is missing or not true or false");
    column.tabbed = *tabbedValue;

    // An absent key leaves savedWidth unset, but one that is present with a bad value fails the
    // whole column.
    if (const json::Value* saved = optionalMember(value, "savedWidth")) {
        const auto savedValue = json::readDouble(*saved);
        if (!savedValue || !widthInRange(*savedValue))
            return fail<Column>(error, "column \"savedWidth\" is outside 0.1...1.0");
        column.savedWidth = *savedValue;
    }
    return column;
}

std::optional<Strip> decodeStrip(const json::Value& value, std::string* error) {
    if (!value.is_object()) return fail<Strip>(error, "strip is not an object");
    Strip strip;

    const json::Value* columns = json::member(value, "columns");
    if (!columns || !columns->is_array())
        return fail<Strip>(error, "strip \"columns\" is missing or not a list");
    // Spans all columns, since decodeColumn sees only its own: columns holding 1, 2 and 2, 3 are
    // each valid but fail together on window 2.
    std::unordered_set<WindowID> seen;
    for (const auto& c : *columns) {
        auto column = decodeColumn(c, error);
        // decodeColumn has already written the message; calling fail here would replace the
        // precise one.
        if (!column) return std::nullopt;
        for (WindowID w : column->windows)
            if (!seen.insert(w).second)
                return fail<Strip>(error, "window " + std::to_string(w) + " appears twice");
        strip.columns.push_back(std::move(*column));
    }

    const json::Value* focused = json::member(value, "focused");
    const auto focusedValue = focused ? json::readInteger<int>(*focused) : std::nullopt;
    // Without columns this is max(-1, 0) = 0, so an empty strip must still carry focus 0. Three
    // columns allow 0 to 2.
    const int maxIndex = std::max(strip.count() - 1, 0);
    if (!focusedValue || *focusedValue < 0 || *focusedValue > maxIndex)
        return fail<Strip>(error, "strip \"focused\" is missing or not one of its columns");
    strip.focused = *focusedValue;

    if (const json::Value* previous = optionalMember(value, "previous")) {
        const auto previousValue = json::readInteger<int>(*previous);
        // Compared with the count and not with maxIndex, so an empty strip accepts no previous
        // column at all.
        if (!previousValue || *previousValue < 0 || *previousValue >= strip.count())
            return fail<Strip>(error, "strip \"previous\" is not one of its columns");
        strip.previous = *previousValue;
    }

    const json::Value* scroll = json::member(value, "scroll");
    const auto scrollValue = scroll ? json::readDouble(*scroll) : std::nullopt;
    // Any finite position passes, negative ones included; it is not checked against the columns'
    // widths.
    if (!scrollValue || !std::isfinite(*scrollValue))
        return fail<Strip>(error, "strip \"scroll\" is missing or not a number");
    strip.scroll = *scrollValue;

    if (const json::Value* name = optionalMember(value, "name")) {
        auto nameValue = json::readString(*name);
        if (!nameValue) return fail<Strip>(error, "strip \"name\" is not text");
        strip.name = std::move(*nameValue);
    }
    return strip;
}

} // namespace varandel
