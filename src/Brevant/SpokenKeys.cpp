#include "Brevant/SpokenKeys.h"

#include <array>
#include <vector>

namespace brevant {

namespace {

struct Word {
    char32_t symbol;
    const char* word;
};

constexpr std::array<Word, 17> kWords{{
    {U'\u2303', "Control"},
    {U'\u2325', "Alt"},
    {U'\u21E7', "Shift"},
    {U'\u2318', "Super"},
    {U'\u2190', "Left Arrow"},
    {U'\u2192', "Right Arrow"},
    {U'\u2191', "Up Arrow"},
    {U'\u2193', "Down Arrow"},
    {U'\u21A9', "Return"},
    {U'\u21E5', "Tab"},
    {U'\u232B', "Delete"},
    {U'\u2326', "Forward Delete"},
    {U'\u238B', "Escape"},
    {U'\u21DE', "Page Up"},
    {U'\u21DF', "Page Down"},
    {U'\u2196', "Home"},
    {U'\u2198', "End"},
}};

// Code points that attach to the character before them rather than standing alone: combining
// marks, variation selectors and the joiner (with what it joins).
bool extends(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0xE0100 && c <= 0xE01EF) || c == 0x200D;
}

bool isWhitespace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// One character: its bytes and, when it is a single code point, that code point.
struct Character {
    std::string_view bytes;
    char32_t single = 0;
    bool isSingle = false;
};

// Splits text into characters: a code point with the ones that extend it. Bytes that are not
// UTF-8 stand alone, one each.
std::vector<Character> characters(std::string_view text) {
    std::vector<Character> out;
    std::size_t i = 0;
    auto next = [&](std::size_t at, char32_t& c) -> std::size_t {
        unsigned char b = static_cast<unsigned char>(text[at]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || at + len > text.size()) {
            c = 0xFFFD;
            return 1;
        }
        c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cont = static_cast<unsigned char>(text[at + k]);
            if ((cont & 0xC0) != 0x80) {
                c = 0xFFFD;
                return 1;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        return len;
    };
    while (i < text.size()) {
        char32_t first = 0;
        std::size_t start = i;
        i += next(i, first);
        std::size_t count = 1;
        bool joined = false;
        while (i < text.size()) {
            char32_t c = 0;
            std::size_t len = next(i, c);
            if (!extends(c) && !joined) break;
            joined = c == 0x200D;
            i += len;
            ++count;
        }
        out.push_back({text.substr(start, i - start), first, count == 1});
    }
    return out;
}

const char* wordFor(const Character& c) {
    if (!c.isSingle) return nullptr;
    for (const auto& w : kWords)
        if (w.symbol == c.single) return w.word;
    return nullptr;
}

} // namespace

std::string SpokenKeys::text(std::string_view input) {
    std::string result;
    char32_t last = 0; // the last code point appended (0: none)
    for (const auto& c : characters(input)) {
        if (const char* word = wordFor(c)) {
            if (!result.empty() && !isWhitespace(last) && last != U'(') result += ' ';
            result += word;
            result += ' ';
            last = ' ';
            continue;
        }
        if (c.isSingle && c.single == U' ' && !result.empty() && result.back() == ' ') continue;
        result += c.bytes;
        // A character of several code points is neither whitespace nor "(".
        last = c.isSingle ? c.single : U'\u0001';
    }
    // Punctuation follows the word before it without a space.
    for (char mark : {'.', ',', ';', ':', ')', '?', '!'}) {
        const std::string pair = std::string(" ") + mark;
        std::string out;
        std::size_t at = 0;
        for (std::size_t found; (found = result.find(pair, at)) != std::string::npos; at = found + 2) {
            out.append(result, at, found - at);
            out += mark;
        }
        out.append(result, at, std::string::npos);
        result = std::move(out);
    }
    auto isBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
    std::size_t begin = 0, end = result.size();
    while (begin < end && isBlank(result[begin]))
        ++begin;
    while (end > begin && isBlank(result[end - 1]))
        --end;
    return result.substr(begin, end - begin);
}

} // namespace brevant
