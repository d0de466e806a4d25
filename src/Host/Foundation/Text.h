#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace host {

// ASCII letters made lower case, every other byte kept: command words, link hosts and key names
// are compared this way, the same on every machine whatever its locale.
inline std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

} // namespace host
