#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace host {

// ASCII letters made lower case, every other byte kept: command words, link hosts and key names
// are compared this way, the same on every machine whatever its locale.
inline std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

// The same comparison as lowered(a) == lowered(b), without making either copy.
inline bool equalLowered(std::string_view a, std::string_view b) {
    auto low = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return low(static_cast<unsigned char>(x)) == low(static_cast<unsigned char>(y));
           });
}

} // namespace host
