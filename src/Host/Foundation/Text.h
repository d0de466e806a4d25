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

// The text without the ASCII white space (space, tab, line breaks) at either end.
inline std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

// One letter made lower case, in the scripts names are commonly written in: Latin (with Latin-1
// and Extended-A), Greek and Cyrillic; every other scalar is kept. Names are sorted and matched
// this way, the same on every machine whatever its locale.
constexpr char32_t lowered(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c == 0x130) return 'i';
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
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
