#pragma once

#include "VarandelCore/Strip.h"

#include <initializer_list>
#include <optional>
#include <ostream>
#include <type_traits>
#include <vector>

namespace varandel::testing_support {

// A strip written as its windows, column by column: makeStrip({{1}, {2, 3}, {4}}, 1).
inline Strip makeStrip(std::initializer_list<std::vector<WindowID>> columns, int focused = 0,
                       std::optional<int> previous = std::nullopt, double width = 0.5) {
    Strip strip;
    for (const auto& ids : columns)
        strip.columns.emplace_back(ids, width);
    strip.focused = focused;
    strip.previous = previous;
    return strip;
}

// The strip's windows as nested lists, for comparing arrangements at a glance.
inline std::vector<std::vector<WindowID>> arrangement(const Strip& strip) {
    std::vector<std::vector<WindowID>> out;
    for (const auto& column : strip.columns)
        out.push_back(column.windows);
    return out;
}

// Table cases carry a `const char* name`; gtest prints parameters into test names, and the case
// name reads better there than a byte dump. Bring it in with `using testing_support::PrintTo;`.
template <class Case>
requires std::is_convertible_v<decltype(Case::name), const char*>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace varandel::testing_support

namespace varandel {

// Readable failure messages.
inline std::ostream& operator<<(std::ostream& os, const Column& c) {
    os << "[";
    for (std::size_t i = 0; i < c.windows.size(); ++i) {
        if (i) os << ",";
        os << c.windows[i];
        if (i < c.weights.size()) os << "(" << c.weights[i] << ")";
    }
    os << " w=" << c.width << " a=" << c.active << (c.tabbed ? " tabbed" : "");
    if (c.savedWidth) os << " saved=" << *c.savedWidth;
    return os << "]";
}

inline std::ostream& operator<<(std::ostream& os, const Strip& s) {
    os << "Strip{";
    for (const auto& c : s.columns)
        os << c;
    os << " focused=" << s.focused << " previous=";
    if (s.previous)
        os << *s.previous;
    else
        os << "nil";
    return os << " scroll=" << s.scroll << "}";
}

inline std::ostream& operator<<(std::ostream& os, const DropNewColumn& t) {
    return os << "newColumn(" << t.at << ")";
}
inline std::ostream& operator<<(std::ostream& os, const DropStack& t) {
    return os << "stack(" << t.column << "," << t.row << ")";
}

} // namespace varandel
